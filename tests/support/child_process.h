// A program run by a test as a child process, with its standard input and
// output on pipes: lines are written to it and read back with timeouts.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {

class ChildProcess {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    // `inChild` runs in the child between fork and exec (environment, user).
    // At destruction the child gets `gracePeriod` to end after its input is
    // closed, then it is killed.
    explicit ChildProcess(std::vector<std::string> args, std::function<void()> inChild = {},
                          std::chrono::milliseconds gracePeriod = {})
        : gracePeriod_(gracePeriod) {
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            if (inChild) {
                inChild();
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        stdin_ = input[1];
        stdout_ = output[0];
    }

    ~ChildProcess() {
        closeInput();
        if (pid_ > 0 && !exitCode_ && !waitFor(gracePeriod_)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) {
            ::close(stdout_);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void closeInput() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }

    void signal(int number) { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }

    // The next line of standard output, or nothing at the deadline or the end.
    std::optional<std::string> nextLine(Deadline deadline) {
        for (;;) {
            if (const auto end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{stdout_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t count = ::read(stdout_, chunk, sizeof chunk);
            if (count <= 0) {
                return std::nullopt;
            }
            buffered_.append(chunk, static_cast<std::size_t>(count));
        }
    }
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout) {
        return nextLine(std::chrono::steady_clock::now() + timeout);
    }

    // The exit status once the program ended within the timeout.
    std::optional<int> waitFor(std::chrono::milliseconds timeout) {
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        while (!exitCode_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return exitCode_;
    }

  private:
    std::chrono::milliseconds gracePeriod_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffered_;
    std::optional<int> exitCode_;
};

}  // namespace tarvik
