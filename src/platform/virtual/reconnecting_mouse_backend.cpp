#include "platform/virtual/reconnecting_mouse_backend.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {

namespace {

struct State {
    std::function<std::unique_ptr<HidBackend>()> connect;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::unique_ptr<HidBackend> current;
    bool currentGone = false;
    std::unique_ptr<HidWatch> currentWatch;
    // Connections ended by a removal, kept until the end: a notice of theirs
    // may still be under way on their own threads.
    std::vector<std::unique_ptr<HidWatch>> endedWatches;
    std::vector<std::unique_ptr<HidBackend>> ended;
    HidBackend::ChangeNotice notice;
    std::string path;

    // With the mutex held: connects when not connected; true when it did.
    bool connectLocked(const std::shared_ptr<State>& self) {
        if (current && !currentGone) {
            return false;
        }
        if (current) {
            endedWatches.push_back(std::move(currentWatch));
            ended.push_back(std::move(current));
        }
        currentGone = false;
        current = connect();
        if (!current) {
            return false;
        }
        const auto listed = current->enumerate();
        path = listed.empty() ? std::string() : listed.front().path;
        std::weak_ptr<State> weak = self;
        currentWatch = current->watch([weak](HidChange change, const std::string& changed) {
            const auto state = weak.lock();
            if (!state || change != HidChange::Removed) {
                return;
            }
            HidBackend::ChangeNotice notice;
            {
                std::lock_guard lock(state->mutex);
                state->currentGone = true;
                notice = state->notice;
            }
            if (notice) {
                notice(HidChange::Removed, changed);
            }
        });
        return true;
    }
};

class PollingWatch final : public HidWatch {
  public:
    PollingWatch(std::shared_ptr<State> state, std::chrono::milliseconds interval)
        : state_(std::move(state)) {
        thread_ = std::thread([state = state_, interval] {
            std::unique_lock lock(state->mutex);
            while (!state->stopped.wait_for(lock, interval, [&] { return state->stopping; })) {
                if (!state->connectLocked(state)) {
                    continue;
                }
                const HidBackend::ChangeNotice notice = state->notice;
                const std::string path = state->path;
                lock.unlock();
                if (notice) {
                    notice(HidChange::Arrived, path);
                }
                lock.lock();
            }
        });
    }
    ~PollingWatch() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
            state_->notice = nullptr;
        }
        state_->stopped.notify_all();
        thread_.join();
    }

  private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

class ReconnectingMouseBackend final : public HidBackend {
  public:
    ReconnectingMouseBackend(std::function<std::unique_ptr<HidBackend>()> connect,
                             std::chrono::milliseconds interval)
        : state_(std::make_shared<State>()), interval_(interval) {
        state_->connect = std::move(connect);
    }

    std::vector<HidCollectionInfo> enumerate() override {
        std::lock_guard lock(state_->mutex);
        state_->connectLocked(state_);
        if (!state_->current || state_->currentGone) {
            return {};
        }
        return state_->current->enumerate();
    }

    std::unique_ptr<HidConnection> open(const HidCollectionInfo& collection, HidAccess access,
                                        HidProblem* problem) override {
        std::lock_guard lock(state_->mutex);
        if (!state_->current || state_->currentGone) {
            if (problem) {
                *problem = {HidProblemReason::NoSuchDevice, collection.path, "unplugged"};
            }
            return nullptr;
        }
        return state_->current->open(collection, access, problem);
    }

    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override {
        {
            std::lock_guard lock(state_->mutex);
            state_->notice = std::move(notice);
            state_->stopping = false;
        }
        return std::make_unique<PollingWatch>(state_, interval_);
    }

  private:
    std::shared_ptr<State> state_;
    std::chrono::milliseconds interval_;
};

}  // namespace

std::unique_ptr<HidBackend> makeReconnectingMouseBackend(
    std::function<std::unique_ptr<HidBackend>()> connect, std::chrono::milliseconds interval) {
    return std::make_unique<ReconnectingMouseBackend>(std::move(connect), interval);
}

}  // namespace tarvik
