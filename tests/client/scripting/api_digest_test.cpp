// Digests, RSA and the signing text of the scripting API, against outside answers: the
// RFC 1321 suite, Python's hashlib, and the openssl command decrypting with the private key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "api_fixture.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;
using L = std::vector<std::string>;

class ApiDigestTest : public ApiTest {};

TEST_F(ApiDigestTest, Md5MatchesTheRfc1321Suite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : cases) {
        EXPECT_EQ(GameHelper::GetMD5(std::string_view(input)), digest) << input;
        std::istringstream stream(input);
        EXPECT_EQ(GameHelper::GetMD5(stream), digest) << input;
    }
}

TEST_F(ApiDigestTest, Md5OfTextAndStreamTailMatchesPythonHashlib) {
    const std::string samples[] = {"王 A", "signing {a:1}",
                                   std::string(1000, 'x') + "\xe2\x82\xac"};
    std::string files;
    for (size_t i = 0; i < std::size(samples); ++i) {
        const fs::path file = dataDir / ("md5_" + std::to_string(i));
        WriteFile(file, samples[i]);
        files += " " + file.string();
    }
    // Per file: the digest of the whole, then of everything after the first three bytes.
    const auto answer = Shell(
        "python3 -c \"import hashlib,sys\n"
        "for f in sys.argv[1:]:\n"
        " d=open(f,'rb').read(); print(hashlib.md5(d).hexdigest(), "
        "hashlib.md5(d[3:]).hexdigest())\"" +
        files);
    if (!answer) GTEST_SKIP() << "python3 is not installed";
    std::istringstream lines(*answer);
    for (size_t i = 0; i < std::size(samples); ++i) {
        std::string whole, tail;
        lines >> whole >> tail;
        EXPECT_EQ(GameHelper::GetMD5(samples[i]), whole);
        // The stream form starts at the stream's position and leaves the stream usable.
        std::ifstream in(dataDir / ("md5_" + std::to_string(i)), std::ios::binary);
        in.seekg(3);
        EXPECT_EQ(GameHelper::GetMD5(in), tail);
        in.clear();
        in.seekg(0);
        EXPECT_TRUE(in.good());
    }
}

// A throwaway key pair made by the openssl command, and its public half as RSAKeyValue XML.
class ApiRsaTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        if (!Shell("openssl version")) GTEST_SKIP() << "the openssl command is not installed";
        keyFile = (dataDir / "key.pem").string();
        ASSERT_TRUE(Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                          keyFile + " 2>/dev/null"));
        const auto modulus = Shell("openssl rsa -in " + keyFile + " -noout -modulus 2>/dev/null");
        ASSERT_TRUE(modulus);
        std::string hex = modulus->substr(modulus->find('=') + 1);
        hex.erase(hex.find_last_not_of("\r\n") + 1);
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        WriteFile(dataDir / "n.bin", bytes);
        auto n64 = Shell("base64 -w0 " + (dataDir / "n.bin").string());
        ASSERT_TRUE(n64);
        // openssl's default public exponent, 65537.
        xml = "<RSAKeyValue><Modulus>" + *n64 + "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>";
    }
    std::optional<std::string> Decrypt(const std::string& base64) {
        WriteFile(dataDir / "c.b64", base64);
        if (!Shell("base64 -d " + (dataDir / "c.b64").string() + " > " +
                   (dataDir / "c.bin").string()))
            return std::nullopt;
        return Shell("openssl pkeyutl -decrypt -inkey " + keyFile +
                     " -pkeyopt rsa_padding_mode:pkcs1 -in " + (dataDir / "c.bin").string());
    }

    std::string keyFile;
    std::string xml;
};

TEST_F(ApiRsaTest, CipherTextDecryptsWithThePrivateKeyAndDiffersEachTime) {
    const std::string text = "password=王 A&time=1700000000";
    const std::string a = GameHelper::GetRsa(text, xml);
    const std::string b = GameHelper::GetRsa(text, xml);
    EXPECT_NE(a, b);            // random padding
    EXPECT_EQ(a.size(), 172u);  // 128 bytes as Base64
    EXPECT_EQ(Decrypt(a), text);
    EXPECT_EQ(Decrypt(b), text);
}

TEST_F(ApiRsaTest, InputLimitIsTheKeyLengthLessEleven) {
    const std::string most(117, 'k');
    EXPECT_EQ(Decrypt(GameHelper::GetRsa(most, xml)), most);
    log.Clear();
    EXPECT_THROW(GameHelper::GetRsa(most + "k", xml), std::length_error);
    EXPECT_FALSE(log.Contains("CreateEncryptRSA failed"));
}

TEST_F(ApiRsaTest, KeyTextsTheCryptoCodeRejectsAreLoggedAndRaised) {
    const std::string bad[] = {
        "not xml at all",
        "<RSAKeyValue><Exponent>AQAB</Exponent></RSAKeyValue>",
        "<RSAKeyValue><Modulus>@@@@</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>",
        "<RSAKeyValue><Modulus>AAAA</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>",
    };
    for (const std::string& key : bad) {
        log.Clear();
        EXPECT_ANY_THROW(GameHelper::GetRsa("x", key)) << key;
        const auto info = log.Messages(engine::LogType::Log);
        ASSERT_EQ(info.size(), 1u) << key;
        EXPECT_THAT(info[0], ::testing::StartsWith("CreateEncryptRSA failed ")) << key;
        EXPECT_GT(info[0].size(), std::string("CreateEncryptRSA failed ").size());
    }
}

TEST_F(ApiDigestTest, SigningTextExamples) {
    struct Case {
        std::vector<std::string> list;
        std::string text;  // before sorting
        std::string sorted;
    };
    const Case cases[] = {
        {{"a", "1", "b", "x y"}, "{a:1,b:xy}", ",1::abxy{}"},
        {{"a", "1", "b"}, "{a:1}", "1:a{}"},  // an unpaired last key is left out
        {{}, "{}", "{}"},
        {{"k'e\"y", "v'a\"l\\ue"}, "{key:value}", ":aeekluvy{}"},
        // Every unit of a value holding an ideograph is escaped; the backslashes then go.
        {{"n", "王 A"}, "{n:u738bu0020u0041}", "00000123478:bnuuu{}"},
        // The ideograph range's ends: U+4E00 counts, U+9FA6 does not.
        {{"a", "一", "b", "龦"}, "{a:u4e00,b:龦}", ",004::abeu{}龦"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameHelper::GetPelvuSign(c.list), c.text);
        EXPECT_EQ(GameHelper::GetPelvuSignStr(c.list), c.sorted);
    }
    // Two parameter sets with the same characters sign alike (see the closing note).
    EXPECT_EQ(GameHelper::GetPelvuSignStr(L{"amount", "10", "id", "7"}),
              GameHelper::GetPelvuSignStr(L{"amount", "70", "id", "1"}));
}

TEST_F(ApiDigestTest, SortingSplitsSurrogatePairsIntoReplacementCharacters) {
    // Two U+1F600: the units sort as D83D D83D DE00 DE00; the unpaired ends become U+FFFD,
    // as the runtime's UTF-8 encoder writes them, so the scripts' digest matches the server.
    EXPECT_EQ(GameHelper::GetPelvuSignStr(L{"e", "\U0001F600\U0001F600"}),
              ":e{}\uFFFD\U0001F600\uFFFD");
    // A pair that stays together survives.
    EXPECT_EQ(GameHelper::GetPelvuSignStr(L{"e", "\U0001F600"}), ":e{}\U0001F600");
    // Units sort by UTF-16 code: surrogates come before U+FF0C.
    EXPECT_EQ(GameHelper::SortString("\uFF0C\U0001F600"), "\U0001F600\uFF0C");
}

TEST_F(ApiDigestTest, TextHelpers) {
    EXPECT_TRUE(GameHelper::HasChinese("ab王"));
    EXPECT_FALSE(GameHelper::HasChinese("abc\u4DFF\u9FA6"));
    EXPECT_EQ(GameHelper::GetUnicodeStr("plain"), "plain");
    EXPECT_EQ(GameHelper::GetUnicodeStr("王A"), "\\u738b\\u0041");
    EXPECT_EQ(GameHelper::ReplaceSpace("a b  c"), "a\u00A0b\u00A0\u00A0c");
    EXPECT_EQ(GameHelper::CreateIntArray(3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(GameHelper::CreateDoubleArray(2), (std::vector<double>{0, 0}));
    EXPECT_TRUE(GameHelper::CreateStringList(5).empty());
    EXPECT_EQ(GameHelper::WarpStringList(std::vector<std::string>{"x", "y"}),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_THROW(GameHelper::CreateFloatArray(-1), std::invalid_argument);
}

}  // namespace
}  // namespace corva::testing
