// A notification service for tests: owns org.freedesktop.Notifications on the
// bus named by DBUS_SESSION_BUS_ADDRESS and prints each Notify call as one
// line, "notify REPLACES_ID TRANSIENT TIMEOUT SUMMARY", answering with the id
// it replaces or a new one. Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>
#include <cstdio>

namespace {

class Service final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QVariantList reply;
        if (message.member() == QLatin1String("Notify") && message.arguments().size() == 8) {
            const QVariantList args = message.arguments();
            const unsigned int replaces = args[1].toUInt();
            const bool transient = qdbus_cast<QVariantMap>(args[6]).value("transient").toBool();
            std::printf("notify %u %d %d %s\n", replaces, transient ? 1 : 0, args[7].toInt(),
                        args[3].toString().toUtf8().constData());
            std::fflush(stdout);
            reply << (replaces != 0 ? replaces : ++lastId_);
        } else if (message.member() == QLatin1String("GetCapabilities")) {
            reply << QStringList{QStringLiteral("body")};
        } else if (message.member() == QLatin1String("GetServerInformation")) {
            reply << QStringLiteral("fake") << QStringLiteral("tests") << QStringLiteral("1")
                  << QStringLiteral("1.2");
        } else {
            return false;
        }
        connection.send(message.createReply(reply));
        return true;
    }

  private:
    unsigned int lastId_ = 40;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Service service;
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot serve notifications on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
