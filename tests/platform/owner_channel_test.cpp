#include "platform/owner_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/owner_message.h"
#include "tests/platform/owner_test_support.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr auto kCallTimeout = 5000ms;

TEST(OwnerName, IsFnv1a64OfTheIdentityInHex) {
    struct Case {
        std::string identity;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"", "owner-cbf29ce484222325"},
        {"a", "owner-af63dc4c8601ec8c"},
        {"foobar", "owner-85944171f73967e8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ownerNameFor(c.identity), c.name) << c.identity;
    }
    EXPECT_NE(ownerNameFor("18f8:0f99"), ownerNameFor("virtual:/tmp/mouse.sock"));
}

TEST(OwnerName, OnlyHashedNamesAreOwnerNames) {
    EXPECT_TRUE(isOwnerName(ownerNameFor("virtual:../../etc/passwd")));
    for (const std::string bad :
         {"", "owner-", "18f8:0f99", "owner-../../../etc/x", "owner-CBF29CE484222325",
          "owner-cbf29ce48422232", "owner-cbf29ce4842223250", "ownerXcbf29ce484222325"}) {
        EXPECT_FALSE(isOwnerName(bad)) << bad;
    }
}

TEST(OwnerMessage, AcceptsWellFormedUtf8Only) {
    for (const std::string good : {"", "show", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x96\xB1",
                                   "\xEF\xBB\xBF", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(isValidUtf8(good)) << good;
    }
    for (const std::string bad : {"\x80", "\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80", "\xE4\xB8", "\xFF", "ab\xC3"}) {
        EXPECT_FALSE(isValidUtf8(bad));
    }
}

TEST(OwnerMessage, LengthIsFourBytesLittleEndian) {
    EXPECT_EQ(frameOwnerMessage("hi"), std::string("\x02\x00\x00\x00hi", 6));
    const auto header = encodeOwnerMessageLength(0x01020304);
    EXPECT_EQ(header, (std::array<std::uint8_t, 4>{4, 3, 2, 1}));
    EXPECT_EQ(decodeOwnerMessageLength(header), 0x01020304u);
}

TEST(OwnerLock, SecondLockOnANameFailsUntilTheFirstIsReleased) {
    OwnerChannelFixture fixture;
    const std::string name = uniqueOwnerName();
    auto first = fixture.channel().acquire(name);
    ASSERT_EQ(first.status, OwnerLockStatus::Acquired) << first.message;
    ASSERT_NE(first.lock, nullptr);
    EXPECT_EQ(first.lock->name(), name);

    const auto second = fixture.channel().acquire(name);
    EXPECT_EQ(second.status, OwnerLockStatus::Held);
    EXPECT_EQ(second.lock, nullptr);
    EXPECT_EQ(second.message, "held by another process");

    first.lock.reset();
    const auto third = fixture.channel().acquire(name);
    EXPECT_EQ(third.status, OwnerLockStatus::Acquired) << third.message;
}

TEST(OwnerLock, DifferentNamesDoNotCollide) {
    OwnerChannelFixture fixture;
    const auto real = fixture.channel().acquire(uniqueOwnerName());
    const auto virtualMouse = fixture.channel().acquire(uniqueOwnerName());
    EXPECT_EQ(real.status, OwnerLockStatus::Acquired) << real.message;
    EXPECT_EQ(virtualMouse.status, OwnerLockStatus::Acquired) << virtualMouse.message;
}

TEST(OwnerLock, RawIdentityIsNotTakenAsAName) {
    OwnerChannelFixture fixture;
    const auto result = fixture.channel().acquire("../18f8:0f99");
    EXPECT_EQ(result.status, OwnerLockStatus::Failed);
    EXPECT_EQ(result.message.rfind("could not create the lock: ", 0), 0u) << result.message;
    EXPECT_EQ(fixture.channel().call("../18f8:0f99", "show", kCallTimeout).status,
              OwnerCallStatus::Failed);
}

// A served name with a handler that answers "echo:" + the request.
class OwnerServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lock_ = fixture_.channel().acquire(name_);
        ASSERT_EQ(lock_.status, OwnerLockStatus::Acquired) << lock_.message;
        std::string error;
        server_ = fixture_.channel().serve(
            *lock_.lock, [this](const std::string& request) { return handle(request); }, error);
        ASSERT_NE(server_, nullptr) << error;
    }

    virtual std::string handle(const std::string& request) { return "echo:" + request; }

    OwnerCallResult call(const std::string& request,
                         std::chrono::milliseconds timeout = kCallTimeout) {
        return fixture_.channel().call(name_, request, timeout);
    }

    void expectEcho(const std::string& request) {
        const auto result = call(request);
        ASSERT_EQ(result.status, OwnerCallStatus::Replied) << result.message;
        EXPECT_EQ(result.reply, "echo:" + request);
    }

    OwnerChannelFixture fixture_;
    std::string name_ = uniqueOwnerName();
    OwnerLockResult lock_;
    std::unique_ptr<OwnerServer> server_;
};

TEST_F(OwnerServerTest, AnswersEachRequestWithTheHandlersReply) {
    expectEcho("show");
    expectEcho("");
    expectEcho("set dpi 2 \xE4\xB8\xAD\xE6\x96\x87");
    // The largest request whose reply still fits.
    expectEcho(std::string(kMaxOwnerMessageBytes - 5, 'x'));
}

TEST_F(OwnerServerTest, ClientRefusesRequestsThatAreNotOneMessage) {
    for (const std::string& bad :
         {std::string(kMaxOwnerMessageBytes + 1, 'x'), std::string("\xC0\x80")}) {
        const auto result = call(bad);
        EXPECT_EQ(result.status, OwnerCallStatus::Failed);
        EXPECT_FALSE(result.message.empty());
    }
    expectEcho("still there");
}

TEST_F(OwnerServerTest, StoppedServerLeavesNoOwner) {
    expectEcho("show");
    server_.reset();
    const auto result = call("show");
    EXPECT_EQ(result.status, OwnerCallStatus::NoOwner) << result.message;
}

TEST(OwnerCall, NobodyListeningIsNoOwner) {
    OwnerChannelFixture fixture;
    const std::string name = uniqueOwnerName();
    auto result = fixture.channel().call(name, "show", kCallTimeout);
    EXPECT_EQ(result.status, OwnerCallStatus::NoOwner) << result.message;

    // Holding the lock without serving is still nobody to talk to.
    const auto lock = fixture.channel().acquire(name);
    ASSERT_EQ(lock.status, OwnerLockStatus::Acquired) << lock.message;
    result = fixture.channel().call(name, "show", kCallTimeout);
    EXPECT_EQ(result.status, OwnerCallStatus::NoOwner) << result.message;
    EXPECT_FALSE(result.message.empty());
}

// The handler fails in the ways a handler can: it throws or answers too
// much. Each leaves that request without a reply, and the server answers the
// next one.
class FailingHandlerTest : public OwnerServerTest {
  protected:
    std::string handle(const std::string& request) override {
        if (request == "throw") {
            throw std::runtime_error("handler failed");
        }
        if (request == "big") {
            return std::string(kMaxOwnerMessageBytes + 1, 'x');
        }
        return OwnerServerTest::handle(request);
    }
};

TEST_F(FailingHandlerTest, RequestWithoutReplyIsNoAnswerAndTheServerGoesOn) {
    for (const std::string request : {"throw", "big"}) {
        const auto result = call(request);
        EXPECT_EQ(result.status, OwnerCallStatus::NoAnswer) << request;
        EXPECT_FALSE(result.message.empty());
        expectEcho("after " + request);
    }
}

// The transfer limit bounds the transfer only: an owner that works on a
// request (an import of a large file) for longer is waited for, and so is
// one busy with another client's request meanwhile.
TEST(OwnerCall, TheOwnersWorkIsWaitedForHoweverLongerThanTheTransferLimit) {
    constexpr auto kTransferLimit = 50ms;
    OwnerChannelFixture fixture(kTransferLimit);
    const std::string name = uniqueOwnerName();
    const auto lock = fixture.channel().acquire(name);
    ASSERT_EQ(lock.status, OwnerLockStatus::Acquired) << lock.message;
    std::string error;
    const auto server = fixture.channel().serve(
        *lock.lock,
        [&](const std::string& request) {
            std::this_thread::sleep_for(kTransferLimit * 10);
            return "done:" + request.substr(0, 5);
        },
        error);
    ASSERT_NE(server, nullptr) << error;

    OwnerCallResult first;
    std::thread firstClient([&] { first = fixture.channel().call(name, "first", kTransferLimit); });
    // Most likely sent while the first is worked on; either way it waits.
    const std::string large(kMaxOwnerMessageBytes, 'y');
    const auto second = fixture.channel().call(name, large, kTransferLimit);
    firstClient.join();
    EXPECT_EQ(first.status, OwnerCallStatus::Replied) << first.message;
    EXPECT_EQ(first.reply, "done:first");
    EXPECT_EQ(second.status, OwnerCallStatus::Replied) << second.message;
    EXPECT_EQ(second.reply, "done:yyyyy");
}

}  // namespace
}  // namespace tarvik
