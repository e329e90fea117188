// A focus source driven by the test or demo: focus() reports a program in
// front on the caller's thread.
#pragma once

#include <mutex>
#include <utility>

#include "platform/focus_source.h"

namespace tarvik {

class ScriptedFocusSource final : public FocusSource {
  public:
    explicit ScriptedFocusSource(std::uint32_t ownProcessId = 1) : ownProcessId_(ownProcessId) {}

    bool start(Listener listener) override {
        const std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
        return true;
    }
    void stop() override {
        const std::lock_guard lock(mutex_);
        listener_ = nullptr;
    }
    std::string_view kind() const override { return "scripted"; }
    std::uint32_t ownProcessId() const override { return ownProcessId_; }

    // Reports `program` as the one in front; false when not started.
    bool focus(const FocusedProgram& program) {
        const std::lock_guard lock(mutex_);
        if (!listener_) {
            return false;
        }
        listener_(program);
        return true;
    }

  private:
    std::uint32_t ownProcessId_;
    std::mutex mutex_;
    Listener listener_;
};

}  // namespace tarvik
