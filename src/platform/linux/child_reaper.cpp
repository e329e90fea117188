#include "platform/linux/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tarvik {

namespace {

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// True when the child has ended and is collected, or is not ours to wait for.
bool collect(pid_t pid) {
    const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

}  // namespace

ChildReaper::ChildReaper() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper::~ChildReaper() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    const std::lock_guard lock(mutex_);
    collectFinishedLocked(/*watchedToo=*/true);
    for (const Child& child : children_) {
        if (child.pidFd >= 0) {
            ::close(child.pidFd);
        }
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void ChildReaper::adopt(pid_t pid) {
    const std::lock_guard lock(mutex_);
    collectFinishedLocked(/*watchedToo=*/false);
    const int pidFd = wakeFd_ >= 0 ? openPidFd(pid) : -1;
    children_.push_back({pid, pidFd});
    if (pidFd < 0) {
        return;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    } else {
        const std::uint64_t one = 1;  // look at the new child too
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

std::size_t ChildReaper::pending() const {
    const std::lock_guard lock(mutex_);
    return children_.size();
}

void ChildReaper::collectFinishedLocked(bool watchedToo) {
    std::erase_if(children_, [watchedToo](const Child& child) {
        if ((child.pidFd >= 0 && !watchedToo) || !collect(child.pid)) {
            return false;
        }
        if (child.pidFd >= 0) {
            ::close(child.pidFd);
        }
        return true;
    });
}

void ChildReaper::run() {
    std::vector<pollfd> watched;
    for (;;) {
        watched.assign(1, pollfd{wakeFd_, POLLIN, 0});
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            for (const Child& child : children_) {
                if (child.pidFd >= 0) {
                    watched.push_back({child.pidFd, POLLIN, 0});
                }
            }
        }
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        if (watched[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd_, &count, sizeof count);
        }
        // A pidfd becomes readable when its process ends.
        const std::lock_guard lock(mutex_);
        collectFinishedLocked(/*watchedToo=*/true);
    }
}

}  // namespace tarvik
