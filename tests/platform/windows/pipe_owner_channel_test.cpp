#include "platform/windows/pipe_owner_channel.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/owner_message.h"
#include "tests/platform/owner_test_support.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr auto kCallTimeout = 5000ms;

std::string echo(const std::string& request) {
    return "echo:" + request;
}

struct Served {
    OwnerLockResult lock;
    std::unique_ptr<OwnerServer> server;
};

Served serveEcho(OwnerChannel& channel, const std::string& name,
                 OwnerChannel::RequestHandler handler = echo) {
    Served served{channel.acquire(name), nullptr};
    EXPECT_EQ(served.lock.status, OwnerLockStatus::Acquired) << served.lock.message;
    if (served.lock.lock) {
        std::string error;
        served.server = channel.serve(*served.lock.lock, std::move(handler), error);
        EXPECT_NE(served.server, nullptr) << error;
    }
    return served;
}

// A connection to the pipe that speaks no protocol of its own. The server
// may still be finishing with the client before.
HANDLE connectRaw(const std::string& name, DWORD flags = 0) {
    const std::wstring pipeName = ownerPipeName(name);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        pipe = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, flags, nullptr);
        if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
            WaitNamedPipeW(pipeName.c_str(), 100);
        }
    }
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    return pipe;
}

template <typename Stop>
void expectFinishes(Stop stop) {
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    std::thread([stop, finished] {
        stop();
        finished->set_value();
    }).detach();
    if (done.wait_for(10s) != std::future_status::ready) {
        // The stop hangs; the test cannot end cleanly.
        std::fprintf(stderr, "FAILED: the server did not stop\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
}

TEST(PipeOwnerChannel, MutexAbandonedByADeadHolderIsTakenOver) {
    auto channel = makePipeOwnerChannel();
    const std::string name = uniqueOwnerName();
    // A holder that ends without letting go, as a process that dies does.
    HANDLE mutex = nullptr;
    std::thread([&] {
        mutex = CreateMutexW(nullptr, FALSE, ownerMutexName(name).c_str());
        ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    }).join();
    const auto lock = channel->acquire(name);
    EXPECT_EQ(lock.status, OwnerLockStatus::Acquired) << lock.message;
    CloseHandle(mutex);
}

TEST(PipeOwnerChannel, LockTakenOnOneThreadIsReleasedFromAnother) {
    auto channel = makePipeOwnerChannel();
    const std::string name = uniqueOwnerName();
    OwnerLockResult first;
    std::thread([&] { first = channel->acquire(name); }).join();
    ASSERT_EQ(first.status, OwnerLockStatus::Acquired) << first.message;
    EXPECT_EQ(channel->acquire(name).status, OwnerLockStatus::Held);
    first.lock.reset();
    EXPECT_EQ(channel->acquire(name).status, OwnerLockStatus::Acquired);
}

TEST(PipeOwnerChannel, PipeIsTheUsersAlone) {
    auto channel = makePipeOwnerChannel();
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(*channel, name);
    const HANDLE pipe = connectRaw(name);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    char buffer[256];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, size, &size));
    CloseHandle(token);
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    EXPECT_TRUE(EqualSid(&allowed->SidStart, user));
    EXPECT_TRUE(EqualSid(owner, user));
    LocalFree(descriptor);
    CloseHandle(pipe);
}

// True when the server closed the pipe without sending anything; false when
// it sent something or kept silent for a long while.
bool closedWithoutReply(HANDLE pipe) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    char byte;
    DWORD moved = 0;
    bool closed = false;
    if (ReadFile(pipe, &byte, 1, &moved, &overlapped)) {
        closed = false;
    } else if (GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(overlapped.hEvent, 10000) != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
        }
        closed = !GetOverlappedResult(pipe, &overlapped, &moved, TRUE) &&
                 GetLastError() != ERROR_OPERATION_ABORTED;
    } else {
        closed = true;
    }
    CloseHandle(overlapped.hEvent);
    return closed;
}

TEST(PipeOwnerChannel, MalformedRequestIsDroppedAtOnceWithoutHarm) {
    // Silent clients are never timed out here: only refusing the request can
    // close the connection.
    auto channel = makePipeOwnerChannel(std::chrono::hours(1));
    const std::string name = uniqueOwnerName();
    // Whatever reaches the handler is answered.
    const auto served =
        serveEcho(*channel, name, [](const std::string&) { return std::string("seen"); });
    const auto huge = encodeOwnerMessageLength(0xFFFFFFFF);
    for (const std::string& bad :
         {std::string(huge.begin(), huge.end()), std::string("\x02\x00\x00\x00\xC0\x80", 6)}) {
        const HANDLE raw = connectRaw(name, FILE_FLAG_OVERLAPPED);
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD moved = 0;
        if (!WriteFile(raw, bad.data(), static_cast<DWORD>(bad.size()), nullptr, &overlapped)) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        }
        ASSERT_TRUE(GetOverlappedResult(raw, &overlapped, &moved, TRUE));
        CloseHandle(overlapped.hEvent);
        EXPECT_TRUE(closedWithoutReply(raw));
        CloseHandle(raw);
        EXPECT_EQ(channel->call(name, "show", kCallTimeout).reply, "seen");
    }
}

// Writes all of `bytes` through a pipe opened for overlapped use.
void writeRaw(HANDLE pipe, const std::string& bytes) {
    if (bytes.empty()) {
        return;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD moved = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped)) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    }
    EXPECT_TRUE(GetOverlappedResult(pipe, &overlapped, &moved, TRUE));
    CloseHandle(overlapped.hEvent);
}

// A client that stalls anywhere in its request is dropped after the
// transfer limit: the next one is answered, and the staller gets nothing.
TEST(PipeOwnerChannel, AClientThatStallsIsDroppedAfterTheTransferLimit) {
    auto channel = makePipeOwnerChannel(100ms);
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(*channel, name);
    for (const std::string& sent : {std::string(), std::string("\x0A\x00", 2),
                                    std::string("\x0A\x00\x00\x00"
                                                "abc",
                                                7)}) {
        SCOPED_TRACE(sent.size());
        const HANDLE staller = connectRaw(name, FILE_FLAG_OVERLAPPED);
        writeRaw(staller, sent);
        expectFinishes([&] {
            const auto reply = channel->call(name, "next", kCallTimeout);
            EXPECT_EQ(reply.reply, "echo:next") << reply.message;
        });
        EXPECT_TRUE(closedWithoutReply(staller));
        CloseHandle(staller);
    }
}

// The client waits for the owner's work without a limit, but an owner that
// stalls in the middle of its reply is given up after the transfer limit.
TEST(PipeOwnerChannel, AnOwnerThatStallsInItsReplyIsGivenUp) {
    const std::string name = uniqueOwnerName();
    // An owner of the test's own: it reads the request, sends part of a
    // reply, and says no more until the test is done. Its pipe is the
    // user's, as the channel's is.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor,
                                           reinterpret_cast<TOKEN_USER*>(user)->User.Sid, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    const HANDLE pipe = CreateNamedPipeW(ownerPipeName(name).c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, &attributes);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            return;
        }
        char request[64];
        DWORD moved = 0;
        ReadFile(pipe, request, sizeof request, &moved, nullptr);
        const std::string part = std::string("\x0A\x00\x00\x00", 4) + "0\n";
        WriteFile(pipe, part.data(), static_cast<DWORD>(part.size()), &moved, nullptr);
        WaitForSingleObject(done, 10000);
        DisconnectNamedPipe(pipe);
    });
    auto channel = makePipeOwnerChannel();
    expectFinishes([&] {
        const auto result = channel->call(name, "status", 100ms);
        EXPECT_EQ(result.status, OwnerCallStatus::NoAnswer);
        EXPECT_NE(result.message.find("stopped"), std::string::npos) << result.message;
    });
    SetEvent(done);
    owner.join();
    CloseHandle(done);
    CloseHandle(pipe);
}

TEST(PipeOwnerChannel, StoppingWhileASilentClientIsConnectedEnds) {
    // Silent clients are never timed out here: only the stop can end it.
    auto channel = makePipeOwnerChannel(std::chrono::hours(1));
    const std::string name = uniqueOwnerName();
    auto served = serveEcho(*channel, name);
    const HANDLE silent = connectRaw(name);
    DWORD moved = 0;
    ASSERT_TRUE(WriteFile(silent, "\x01\x00", 2, &moved, nullptr));
    expectFinishes([&] { served.server.reset(); });
    CloseHandle(silent);
    EXPECT_EQ(channel->call(name, "show", kCallTimeout).status, OwnerCallStatus::NoOwner);
}

}  // namespace
}  // namespace tarvik
