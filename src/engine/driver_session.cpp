#include "engine/driver_session.h"

namespace tarvik {

namespace {
constexpr std::uint8_t kVkMenu = 18;  // Alt
constexpr int kAltReleases = 8;
}  // namespace

DriverSession::DriverSession(ConfigurationStore& store, const MacroStore& macros, Services services,
                             DriverHooks* hooks)
    : store_(store),
      services_(services),
      hooks_(hooks),
      link_(services.hid),
      sender_(store, link_, driver_, services.desktop, hooks),
      reader_(link_, driver_, latch_,
              InputReader::Hooks{[this] {
                                     auto guard = store_.lock();
                                     return store_.state().settings.macroMode;
                                 },
                                 [this] {
                                     if (hooks_) {
                                         hooks_->redraw();
                                         hooks_->activated();
                                     }
                                 }}),
      engine_(ActionEngine::Services{store, sender_, macros, latch_, services.synth,
                                     services.launcher, services.clock, [this] {
                                         if (hooks_) {
                                             hooks_->redraw();
                                         }
                                     }}) {}

DriverSession::~DriverSession() {
    stopThreads();
}

void DriverSession::startThreads() {
    latch_.clear();
    reader_.start();
    engine_.start();
}

bool DriverSession::connect() {
    // Watching first: a removal during discovery is not missed.
    link_.watchChanges([this] {
        if (hooks_) {
            hooks_->removed();
        }
    });
    return link_.discover();
}

void DriverSession::stopThreads() {
    engine_.stop();
    reader_.stop();
}

void DriverSession::close() {
    stopThreads();
    for (int i = 0; i < kAltReleases; ++i) {
        services_.synth.key({kVkMenu, 0, true, false});
    }
    sender_.sendShutdown();
    if (services_.desktop) {
        services_.desktop->restoreOriginal();
    }
}

}  // namespace tarvik
