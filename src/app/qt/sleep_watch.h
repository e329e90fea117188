// Sends the configuration again when the computer wakes from sleep: the mouse
// may have lost power while the computer slept. logind announces sleep with
// PrepareForSleep(true) and the return with PrepareForSleep(false) on the
// system bus; only the return is acted upon. Without a system bus (or without
// logind) nothing is watched and nothing is reported.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace tarvik {

// What a PrepareForSleep signal asks of the program: the configuration goes
// to the mouse only after the computer is back.
constexpr bool sendsConfigurationAfterSleepSignal(bool preparingForSleep) {
    return !preparingForSleep;
}

class SleepWatch final : public QObject {
    Q_OBJECT

  public:
    // The environment variable TARVIK_SLEEP_SIGNAL_BUS, when set, names the
    // address of a bus to watch instead of the system bus, where any sender
    // is believed (for tests, with a bus of their own).
    explicit SleepWatch(std::function<void()> resumed, QObject* parent = nullptr);
    ~SleepWatch() override;

    bool watching() const { return watching_; }

  private slots:
    void prepareForSleep(bool preparingForSleep);

  private:
    std::function<void()> resumed_;
    QString connectionName_;
    bool watching_ = false;
};

}  // namespace tarvik
