// Core utilities: MD5 digests of texts and streams, the web-request error test, the
// release-resources setting, the shared random source and the integer comparer.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/core_helper.h"
#include "client/core/dummy.h"
#include "client/core/int_comparer.h"
#include "client/core/random_helper.h"
#include "core_fixture.h"
#include "engine/web/web_request.h"
#include "support/fake_game_client.h"

namespace corva {
namespace {

using engine::web::Result;

// Feeds the core helpers known inputs and edge cases and checks their exact results. The digest
// table built from this type drives both the text and the stream form of GetMD5, and further tests
// compare the two forms with each other on longer data. Web-request, setting and Dummy tests run
// on CoreTest, which starts them with no game client installed. The random source is shared static
// state, so the tests that draw ordinary values from it set a seed first.
struct Md5Case {
    std::string input;
    std::string digest;
};

// RFC 1321, appendix A.5.
const std::vector<Md5Case> kRfc1321 = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(CoreHelperMd5, TextsGiveTheRfcDigests) {
    for (const auto& c : kRfc1321) EXPECT_EQ(CoreHelper::GetMD5(c.input), c.digest) << c.input;
}

TEST(CoreHelperMd5, StreamsGiveTheRfcDigests) {
    for (const auto& c : kRfc1321) {
        std::istringstream in(c.input);
        EXPECT_EQ(CoreHelper::GetMD5(in), c.digest) << c.input;
    }
}

TEST(CoreHelperMd5, StreamStartsAtItsCurrentPosition) {
    std::istringstream in("0123456message digest");
    // Skips the seven digits, so only "message digest" is hashed; the call then leaves the stream
    // at its end for the next check.
    in.seekg(7);
    EXPECT_EQ(CoreHelper::GetMD5(in), "f96b697d7cb7938d525a2f31aaf161d0");
    // At its end already: the digest of no bytes.
    EXPECT_EQ(CoreHelper::GetMD5(in), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CoreHelperMd5, StreamAndTextAgreeAcrossPaddingAndReadBlocks) {
    // Around the 55/56/64-byte padding edges, and past one and several read blocks.
    std::string data;
    // The factor 131 is odd, so any 256 bytes in a row take every byte value once, zero included.
    // The pattern starts 7, 138, 13.
    for (size_t i = 0; i < 600 * 1024 + 13; ++i)
        data.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    // MD5 appends one marker byte and an eight-byte length: 55 + 1 + 8 fills a 64-byte block
    // exactly, while 56 spills into a second one.
    for (size_t n :
         {55u, 56u, 57u, 63u, 64u, 65u, 256u * 1024u, 256u * 1024u + 1u, 600u * 1024u + 13u}) {
        std::string part = data.substr(0, n);
        std::istringstream in(part);
        EXPECT_EQ(CoreHelper::GetMD5(in), CoreHelper::GetMD5(part)) << n;
    }
    // A known value for a large input: one million "a".
    std::string million(1000000, 'a');
    std::istringstream in(million);
    EXPECT_EQ(CoreHelper::GetMD5(in), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(CoreHelperMd5, TextIsHashedAsItsUtf8Bytes) {
    // "中" is E4 B8 AD.
    EXPECT_EQ(CoreHelper::GetMD5("中"), CoreHelper::GetMD5(std::string("\xE4\xB8\xAD")));
    // The explicit length keeps the zero byte and the "b" after it; built from a plain literal,
    // the string would end at "a".
    EXPECT_EQ(CoreHelper::GetMD5(std::string("a\0b", 3)).size(), 32u);
    // Differing digests show that hashing does not stop at the zero byte.
    EXPECT_NE(CoreHelper::GetMD5(std::string("a\0b", 3)), CoreHelper::GetMD5("a"));
}

// Hands out `good` bytes, then fails the read.
class FailingBuf : public std::streambuf {
  public:
    // The readable area holds exactly the good bytes, so underflow is reached only after they have
    // been consumed.
    explicit FailingBuf(size_t good) : data_(good, 'x') {
        setg(data_.data(), data_.data(), data_.data() + good);
    }

  protected:
    // The reading functions of std::istream catch this and set badbit by default, so a reader that
    // ignores the stream state would return a digest of the first 100 bytes as if it were
    // complete.
    int_type underflow() override { throw std::runtime_error("device gone"); }

  private:
    std::string data_;
};

TEST(CoreHelperMd5, ReadFailureThrowsInsteadOfDigestingPart) {
    FailingBuf buf(100);
    std::istream in(&buf);
    EXPECT_THROW(CoreHelper::GetMD5(in), std::runtime_error);

    std::istringstream broken("abc");
    // A stream that has already failed yields no bytes, which could pass for empty input; it has
    // to throw instead of giving the empty digest.
    broken.setstate(std::ios::failbit);
    EXPECT_THROW(CoreHelper::GetMD5(broken), std::runtime_error);
}

TEST(CoreHelperWeb, OnlySuccessIsNoError) {
    // InProgress counts as an error too, so a false answer means the request has finished and
    // succeeded.
    const struct {
        Result result;
        bool error;
    } cases[] = {
        {Result::Success, false},
        {Result::ConnectionError, true},
        {Result::ProtocolError, true},
        // A body the handler could not take is as unusable as none.
        {Result::DataProcessingError, true},
        {Result::InProgress, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoreHelper::IsWebRequestError(c.result), c.error)
            << engine::web::ToString(c.result);
}

class CoreHelperWebRequest : public testing::CoreTest {};

TEST_F(CoreHelperWebRequest, FinishedRequestsAreClassifiedByTheirResult) {
    // A null request is accepted and counts as an error, so callers need no check of their own.
    EXPECT_TRUE(CoreHelper::IsWebRequestError(nullptr));

    auto unsent = engine::web::WebRequest::Get("http://127.0.0.1/");
    // A request that was never sent has no success to report, so it is an error as well.
    EXPECT_TRUE(CoreHelper::IsWebRequestError(unsent.get()));

    auto malformed = engine::web::WebRequest::Get("not a url");
    malformed->SendWebRequest();
    // The time limit turns a request that never finishes into a failed test instead of a hang.
    ASSERT_TRUE(engine::web::WaitForCompletion(*malformed, std::chrono::seconds(10)));
    EXPECT_TRUE(CoreHelper::IsWebRequestError(malformed.get()));

    // A bound port with no listener refuses the connection.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    // The port was left at 0, so the system picked a free one during bind; this reads it back for
    // the URL.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    auto refused = engine::web::WebRequest::Get(
        "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    refused->SendWebRequest();
    ASSERT_TRUE(engine::web::WaitForCompletion(*refused, std::chrono::seconds(10)));
    // The socket stays open until the request is done, so no other process can take the port and
    // answer.
    close(fd);
    EXPECT_EQ(refused->result(), Result::ConnectionError);
    EXPECT_TRUE(CoreHelper::IsWebRequestError(refused.get()));
}

class CoreHelperSetting : public testing::CoreTest {};

TEST_F(CoreHelperSetting, UseReleaseResourceReadsTheInstalledClient) {
    // With no client installed the setting reads as false.
    EXPECT_FALSE(CoreHelper::UseReleaseResource());
    testing::FakeGameClient client;
    GameClient::Set(&client);
    EXPECT_FALSE(CoreHelper::UseReleaseResource());
    // The field changes after Set and the next call sees it, so the setting is read from the
    // installed object each time and not copied.
    client.release = true;
    EXPECT_TRUE(CoreHelper::UseReleaseResource());
    // The client is a local object, so it is uninstalled before it goes out of scope.
    GameClient::Set(nullptr);
    EXPECT_FALSE(CoreHelper::UseReleaseResource());
}

TEST(RandomHelperTest, SameSeedGivesTheSameSequence) {
    // Draws through each form of the generator, giving 4 numbers and 11 bytes, so that one
    // comparison covers them all.
    auto draw = [] {
        std::vector<double> out;
        out.push_back(RandomHelper::Next());
        out.push_back(RandomHelper::Next(10));
        out.push_back(RandomHelper::Next(-5, 5));
        out.push_back(RandomHelper::NextDouble());
        // 11 is not a multiple of 4 or 8, so a fill that works in whole words must also get the
        // tail right.
        std::vector<uint8_t> bytes(11);
        RandomHelper::NextBytes(bytes);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    RandomHelper::SetSeed(1234);
    auto first = draw();
    RandomHelper::Next();  // the sequence moves on ...
    RandomHelper::SetSeed(1234);
    EXPECT_EQ(draw(), first);  // ... and a new seed starts it again
    RandomHelper::SetSeed(1235);
    EXPECT_NE(draw(), first);
}

TEST(RandomHelperTest, ResultsStayInTheirRanges) {
    RandomHelper::SetSeed(7);
    std::set<int> small;
    for (int i = 0; i < 2000; ++i) {
        const int v = RandomHelper::Next();
        EXPECT_GE(v, 0);
        EXPECT_LT(v, std::numeric_limits<int>::max());
        const int m = RandomHelper::Next(3);
        EXPECT_GE(m, 0);
        EXPECT_LT(m, 3);
        // The upper bound is excluded, so (-2, 2) can give -2, -1, 0 and 1. The set checked after
        // the loop needs all four, and the fixed seed makes that outcome repeatable.
        small.insert(RandomHelper::Next(-2, 2));
        const double d = RandomHelper::NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
        // This range spans 2^32 - 1 values, more than an int can hold, so computing the width in
        // int would overflow.
        const int wide =
            RandomHelper::Next(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        EXPECT_LT(wide, std::numeric_limits<int>::max());
    }
    EXPECT_EQ(small, (std::set<int>{-2, -1, 0, 1}));
    // Equal bounds are allowed although the upper one is normally excluded; the result is the
    // bound itself.
    EXPECT_EQ(RandomHelper::Next(5, 5), 5);
    EXPECT_EQ(RandomHelper::Next(0), 0);
}

TEST(RandomHelperTest, InvalidRangesAreRejected) {
    // A negative limit and a minimum above the maximum throw, whereas the zero-width ranges above
    // are accepted.
    EXPECT_THROW(RandomHelper::Next(-1), std::out_of_range);
    EXPECT_THROW(RandomHelper::Next(3, 2), std::out_of_range);
}

TEST(IntComparerTest, EqualityHashAndContainerUse) {
    const IntComparer& c = IntComparer::Defaulte;
    EXPECT_TRUE(c.Equals(-3, -3));
    EXPECT_FALSE(c.Equals(3, -3));
    // The hash is the value itself, sign included.
    EXPECT_EQ(c.GetHashCode(-42), -42);
    // The same type serves as both hasher and equality test. The key -1 checks that a negative
    // hash still finds its entry.
    std::unordered_map<int, int, IntComparer, IntComparer> open;
    open[-1] = 1;
    open[7] = 2;
    EXPECT_EQ(open.at(-1), 1);
    EXPECT_EQ(open.at(7), 2);
}

class DummyTest : public testing::CoreTest {};

TEST_F(DummyTest, RunsItsStepsQuietly) {
    auto* go = engine::GameObject::Create("holder");
    EXPECT_NE(go->AddComponent<Dummy>(), nullptr);
    // Running two frames gives per-frame steps the chance to log, not just those run when the
    // component is added.
    Frames(2);
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace corva
