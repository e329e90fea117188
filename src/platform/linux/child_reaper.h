// Collects the exit of launched programs so that none stays behind as a
// zombie, without a SIGCHLD handler (which would be the whole process's) and
// without waking up while nothing ends.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvik {

class ChildReaper {
  public:
    ChildReaper();
    // Stops the waiting thread. Programs still running keep running.
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // Takes over a child of this process; its exit status is discarded.
    void adopt(pid_t pid);
    // Children adopted that have not been collected yet.
    std::size_t pending() const;

  private:
    struct Child {
        pid_t pid;
        int pidFd;  // -1 where the kernel has no pidfds: collected on the next adopt()
    };

    void run();
    // Children the thread watches are its own to collect (it may be polling
    // their pidfds), unless `watchedToo`.
    void collectFinishedLocked(bool watchedToo);

    mutable std::mutex mutex_;
    std::vector<Child> children_;
    int wakeFd_ = -1;
    bool stopping_ = false;
    std::thread thread_;  // started with the first child that has a pidfd
};

}  // namespace tarvik
