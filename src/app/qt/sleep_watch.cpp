#include "app/qt/sleep_watch.h"

#include <QDBusConnection>
#include <QString>

namespace tarvik {

namespace {

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kBusVariable = "TARVIK_SLEEP_SIGNAL_BUS";
constexpr const char* kConnectionName = "tarvik-sleep-watch";

}  // namespace

SleepWatch::SleepWatch(std::function<void()> resumed, QObject* parent)
    : QObject(parent), resumed_(std::move(resumed)) {
    const QByteArray address = qgetenv(kBusVariable);
    QString service = QString::fromLatin1(kLogindService);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!address.isEmpty()) {
        connectionName_ = QString::fromLatin1(kConnectionName);
        bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(address), connectionName_);
        service.clear();
    }
    if (!bus.isConnected()) {
        return;
    }
    watching_ =
        bus.connect(service, QString::fromLatin1(kLogindPath), QString::fromLatin1(kLogindManager),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

SleepWatch::~SleepWatch() {
    if (!connectionName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

// Signals arrive on the thread this object lives on: the window's.
void SleepWatch::prepareForSleep(bool preparingForSleep) {
    if (sendsConfigurationAfterSleepSignal(preparingForSleep) && resumed_) {
        resumed_();
    }
}

}  // namespace tarvik
