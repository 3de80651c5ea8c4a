/*
 * Runs Lua snippets against the hash, crypt and serial modules and compares the results with known
 * vectors, round trips and expected failures. The fixture gives each test its own VM with the
 * three modules loaded as globals. Most checks are asserts inside the script, and a failing one
 * makes Run return false. Some failures come back as nil plus a message and others raise, and the
 * scripts pin down which. The RSA test leaves Lua and decrypts with OpenSSL directly, because the
 * private key stays in C++.
 */
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

#include "modules_vm.h"

namespace corva::test {
namespace {

class SmallModules : public ::testing::Test {
  protected:
    void SetUp() override {
        // The modules go into globals because every later Run is a chunk of its own and would not
        // see locals. A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(
            vm.Run("crypt, hash, serial = require 'crypt', require 'hash', require 'serial'"));
    }
    ModuleVm vm;
};

TEST_F(SmallModules, HashKnownVectors) {
    struct Case {
        const char* expr;
        const char* value;
    };
    // Eval hands back text, so numeric results are compared as decimal strings. The raw md5 of
    // 'abc' starts with byte 0x90, hence 144. The second crc32 argument continues an earlier sum,
    // so '6789' on top of the sum of '12345' must equal the sum of '123456789'. The number 12 is
    // hashed as the string "12".
    const Case cases[] = {
        {"hash.md5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"hash.md5('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"hash.sha1('abc')", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"hash.sha256('abc')", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"hash.hmac_sha256('key', 'The quick brown fox jumps over the lazy dog')",
         "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"},
        {"#hash.md5('abc', true)", "16"},
        {"#hash.sha256('abc', true)", "32"},
        {"hash.md5('abc', true):byte(1)", "144"},
        {"hash.crc32('123456789')", "3421780262"},
        {"hash.crc32('6789', hash.crc32('12345'))", "3421780262"},
        {"hash.crc32('')", "0"},
        {"hash.md5(12)", "c20ad4d76fe97759aa27a0c99bff6710"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vm.Eval(std::string("return ") + c.expr), c.value) << c.expr;
    }
    // These raise instead of returning nil: a table is not taken as a string, the text to sign is
    // required, and a running checksum cannot be negative.
    EXPECT_FALSE(vm.Run("hash.md5({})"));
    EXPECT_FALSE(vm.Run("hash.hmac_sha256('k')"));
    EXPECT_FALSE(vm.Run("hash.crc32('x', -1)"));
}

TEST_F(SmallModules, Base64) {
    // The bytes 0, 255, 254 encode to 'AP/+', which covers an embedded zero and both
    // non-alphanumeric digits. Decoding accepts missing padding and line breaks. The bad inputs
    // have a foreign character, misplaced or surplus padding, or a single digit left over: its 6
    // bits cannot fill a byte, as with the last one of 'Zm9vY'.
    EXPECT_TRUE(vm.Run(R"(
        local vectors = {[''] = '', f = 'Zg==', fo = 'Zm8=', foo = 'Zm9v', foob = 'Zm9vYg==',
                         fooba = 'Zm9vYmE=', foobar = 'Zm9vYmFy', ['\0\255\254'] = 'AP/+'}
        for plain, coded in pairs(vectors) do
            assert(crypt.base64_encode(plain) == coded, coded)
            assert(crypt.base64_decode(coded) == plain, coded)
        end
        assert(crypt.base64_decode('Zm8') == 'fo' and crypt.base64_decode('Zm9v\nYmFy') == 'foobar')
        for _, bad in ipairs{'Zm9v!', 'Z', 'Zg=a', '=Zg=', 'Zg===', 'Zm9vY'} do
            local v, e = crypt.base64_decode(bad)
            assert(v == nil and e:find('bad base64'), bad)
        end
    )"));
}

TEST_F(SmallModules, AesCbc) {
    // Padding is always added, so 16 bytes of text give 32 and 1000 give 1008. A wrong key is
    // noticed only through broken padding, which another wrong key could leave valid by chance;
    // the fixed inputs keep the outcome repeatable. A ciphertext that is empty or not whole blocks
    // gives nil, but a key or IV of the wrong length raises.
    EXPECT_TRUE(vm.Run(R"(
        local function unhex(h) return (h:gsub('..', function(b) return string.char(tonumber(b, 16)) end)) end
        local function tohex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
        -- NIST SP 800-38A, F.2.1 (first block); padding adds one more block.
        local key = unhex('2b7e151628aed2a6abf7158809cf4f3c')
        local iv = unhex('000102030405060708090a0b0c0d0e0f')
        local c = crypt.aes_encrypt(unhex('6bc1bee22e409f96e93d7e117393172a'), key, iv)
        assert(#c == 32 and tohex(c:sub(1, 16)) == '7649abac8119b246cee98e9b12e9197d', tohex(c))
        assert(tohex(crypt.aes_decrypt(c, key, iv)) == '6bc1bee22e409f96e93d7e117393172a')
        local key256 = string.rep('k', 32)
        for _, plain in ipairs{'', 'x', string.rep('y', 16), string.rep('z', 1000)} do
            local e = crypt.aes_encrypt(plain, key256, iv)
            assert(#e % 16 == 0 and #e > #plain)
            assert(crypt.aes_decrypt(e, key256, iv) == plain)
        end
        local v, e = crypt.aes_decrypt(c, string.rep('w', 16), iv)
        assert(v == nil and e:find('decryption failed'))
        assert(crypt.aes_decrypt('short', key, iv) == nil)
        assert(crypt.aes_decrypt('', key, iv) == nil)
        assert(not pcall(crypt.aes_encrypt, 'x', 'short key', iv))
        assert(not pcall(crypt.aes_encrypt, 'x', key, 'iv'))
    )"));
}

// The ASSERT macros return from the test at once, so the OpenSSL objects sit in unique_ptrs that
// free them on every way out.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

TEST_F(SmallModules, RsaEncryptsForTheKeyHolder) {
    // A 2048-bit key makes each ciphertext 256 bytes long, which is the length the script checks
    // and the size of the output buffer below.
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_RSA_gen(2048));
    ASSERT_TRUE(key);
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    ASSERT_EQ(PEM_write_bio_PUBKEY(bio.get(), key.get()), 1);
    char* pem = nullptr;
    // The pointer leads into the BIO's own memory, which has no terminating zero. The text is
    // therefore copied with its length while the BIO is alive.
    long pemLen = BIO_get_mem_data(bio.get(), &pem);
    vm.SetString("pem", std::string(pem, static_cast<size_t>(pemLen)));

    ASSERT_TRUE(
        vm.Run("cipher = assert(crypt.rsa_encrypt('secret token', pem)); assert(#cipher == 256)"));
    lua_getglobal(vm.L(), "cipher");
    size_t len = 0;
    // The bytes belong to the Lua string, so the value stays on the stack until decryption is done
    // and is popped after it. The length is needed because ciphertext may contain zeros.
    const auto* in = reinterpret_cast<const unsigned char*>(lua_tolstring(vm.L(), -1, &len));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_decrypt_init(ctx.get()), 1);
    // Must match the padding used by rsa_encrypt, or the text does not come back.
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), 1);
    unsigned char out[256];
    // Goes in as the capacity of the buffer and comes out as the length of the text, 12 for
    // 'secret token'.
    size_t outLen = sizeof out;
    ASSERT_EQ(EVP_PKEY_decrypt(ctx.get(), out, &outLen, in, len), 1);
    lua_pop(vm.L(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outLen), "secret token");

    // PKCS#1 padding takes at least 11 of the 256 bytes, so at most 245 bytes of text fit and 300
    // must fail.
    EXPECT_TRUE(vm.Run(R"(
        local v, e = crypt.rsa_encrypt('x', 'not a key')
        assert(v == nil and e:find('PEM'), e)
        v, e = crypt.rsa_encrypt(string.rep('x', 300), pem)
        assert(v == nil and e, e)
    )"));
}

TEST_F(SmallModules, Compression) {
    // The text is 21 * 500 = 10500 bytes, so the limit of 100 passed to uncompress is exceeded.
    // Cut, foreign and extended streams each have their own message. Levels 0 and 9 are accepted,
    // 11 raises.
    EXPECT_TRUE(vm.Run(R"(
        local text = string.rep('the same words again ', 500)
        local z = serial.compress(text)
        assert(#z < #text / 10)
        assert(serial.uncompress(z) == text)
        assert(serial.uncompress(serial.compress('', 0)) == '')
        assert(serial.uncompress(serial.compress(text, 9)) == text)
        local v, e = serial.uncompress(z, 100)
        assert(v == nil and e:find('size limit'))
        v, e = serial.uncompress(z:sub(1, #z - 5))
        assert(v == nil and e:find('truncated'), e)
        v, e = serial.uncompress('not zlib at all')
        assert(v == nil and e:find('corrupt'), e)
        v, e = serial.uncompress(z .. 'x')
        assert(v == nil and e:find('trailing'), e)
        assert(serial.uncompress('') == nil)
        assert(not pcall(serial.compress, 'x', 11))
    )"));
}

TEST_F(SmallModules, PackRoundTrips) {
    // NaN is recognised by c ~= c, and negative zero by 1/d, since -0.0 == 0 would hide a lost
    // sign. A leading nil keeps its place among the values. A table used twice is not a cycle and
    // is written both times.
    EXPECT_TRUE(vm.Run(R"(
        local value = {1, 2.5, -3, 'four', true, false, {nested = {deep = 'yes'}},
                       name = 'hero', [10] = 'ten', [-1] = 'neg', [0.5] = 'half',
                       [true] = 'bool key', big = 2^60, tiny = -2^-30, huge = 1/0}
        local s = serial.pack(value)
        local back = serial.unpack(s)
        assert(back[1] == 1 and back[2] == 2.5 and back[3] == -3 and back[4] == 'four')
        assert(back[5] == true and back[6] == false and back[7].nested.deep == 'yes')
        assert(back.name == 'hero' and back[10] == 'ten' and back[-1] == 'neg')
        assert(back[0.5] == 'half' and back[true] == 'bool key')
        assert(back.big == 2^60 and back.tiny == -2^-30 and back.huge == 1/0)
        local a, b, c, d = serial.unpack(serial.pack(nil, 'x', 0/0, -0.0))
        assert(a == nil and b == 'x' and c ~= c and 1/d == -1/0)
        assert(select('#', serial.unpack(serial.pack())) == 0)
        assert(#serial.pack(12) == 3)
        local shared = {1}
        local t = serial.unpack(serial.pack({shared, shared}))
        assert(t[1][1] == 1 and t[2][1] == 1)
    )"));
}

TEST_F(SmallModules, PackRefusesWhatItCannotWrite) {
    // The cycle runs through a second table, so comparing a table with its direct parent would not
    // find it.
    EXPECT_TRUE(vm.Run(R"(
        local t = {}
        t.self = {t}
        local ok, e = pcall(serial.pack, t)
        assert(not ok and e:find('contains itself'), e)
        ok, e = pcall(serial.pack, {f = print})
        assert(not ok and e:find("'function'"), e)
        local deep = {}
        for i = 1, 300 do deep = {deep} end
        ok, e = pcall(serial.pack, deep)
        assert(not ok and e:find('nested deeper'), e)
    )"));
}

TEST_F(SmallModules, UnpackRejectsMalformedData) {
    // The first byte alone is a valid pack of no values, so the cuts start at 2. The packed data
    // holds one top-level value, so every shorter cut leaves it incomplete. The deep input must
    // stop at the nesting check, not at the end of the data.
    EXPECT_TRUE(vm.Run(R"(
        local s = serial.pack({1, 'two', {three = 3.5}, x = 'y'})
        assert(select('#', serial.unpack(s:sub(1, 1))) == 0)
        for i = 2, #s - 1 do
            local v, e = serial.unpack(s:sub(1, i))
            assert(v == nil and type(e) == 'string', i)
        end
        local bad = {'', '\2', '\1\9', '\1\5\200', '\1\6\255\255\255\255\255\255\255\255\255\255\1',
                     '\1\6\0\1\0\1', '\1\6\0\1\4\0\0\0\0\0\0\248\127\1', '\1\3\255\255\255\255\255\255\255\255\1'}
        for _, b in ipairs(bad) do
            local v, e = serial.unpack(b)
            assert(v == nil and type(e) == 'string', #b)
        end
        local deep = '\1' .. string.rep('\6\1', 1000)
        local v, e = serial.unpack(deep)
        assert(v == nil and e:find('nested deeper'), e)
    )"));
}

}  // namespace
}  // namespace corva::test
