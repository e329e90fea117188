#include "platform/windows/pipe_owner_channel.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <future>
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

Served serveEcho(OwnerChannel& channel, const std::string& name) {
    Served served{channel.acquire(name), nullptr};
    EXPECT_EQ(served.lock.status, OwnerLockStatus::Acquired) << served.lock.message;
    if (served.lock.lock) {
        std::string error;
        served.server = channel.serve(*served.lock.lock, echo, error);
        EXPECT_NE(served.server, nullptr) << error;
    }
    return served;
}

// A connection to the pipe that speaks no protocol of its own.
HANDLE connectRaw(const std::string& name) {
    const HANDLE pipe = CreateFileW(ownerPipeName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    return pipe;
}

template <typename Stop>
bool finishes(Stop stop) {
    auto done = std::async(std::launch::async, stop);
    return done.wait_for(10s) == std::future_status::ready;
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
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, &dacl, nullptr, &descriptor);
    if (read != ERROR_SUCCESS) {
        CloseHandle(pipe);
        GTEST_SKIP() << "the system does not tell a pipe's DACL (error " << read << ")";
    }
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
    EXPECT_TRUE(EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid));
    LocalFree(descriptor);
    CloseHandle(pipe);
}

TEST(PipeOwnerChannel, OversizedRequestIsDroppedWithoutHarm) {
    auto channel = makePipeOwnerChannel();
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(*channel, name);
    const HANDLE raw = connectRaw(name);
    const auto header = encodeOwnerMessageLength(0xFFFFFFFF);
    DWORD moved = 0;
    ASSERT_TRUE(WriteFile(raw, header.data(), 4, &moved, nullptr));
    char byte;
    EXPECT_FALSE(ReadFile(raw, &byte, 1, &moved, nullptr) && moved > 0);  // no reply
    CloseHandle(raw);
    EXPECT_EQ(channel->call(name, "show", kCallTimeout).reply, "echo:show");
}

TEST(PipeOwnerChannel, SilentClientIsDroppedAfterTheClientTimeout) {
    auto channel = makePipeOwnerChannel(100ms);
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(*channel, name);
    const HANDLE silent = connectRaw(name);
    const auto reply = channel->call(name, "next", kCallTimeout);
    EXPECT_EQ(reply.reply, "echo:next") << reply.message;
    CloseHandle(silent);
}

TEST(PipeOwnerChannel, StoppingWhileASilentClientIsConnectedEnds) {
    // Silent clients are never timed out here: only the stop can end it.
    auto channel = makePipeOwnerChannel(std::chrono::hours(1));
    const std::string name = uniqueOwnerName();
    auto served = serveEcho(*channel, name);
    const HANDLE silent = connectRaw(name);
    DWORD moved = 0;
    ASSERT_TRUE(WriteFile(silent, "\x01\x00", 2, &moved, nullptr));
    EXPECT_TRUE(finishes([&] { served.server.reset(); }));
    CloseHandle(silent);
    EXPECT_EQ(channel->call(name, "show", kCallTimeout).status, OwnerCallStatus::NoOwner);
}

}  // namespace
}  // namespace tarvik
