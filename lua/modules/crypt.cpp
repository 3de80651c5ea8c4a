/*
 * Gives Lua a table of functions that convert Base64 and encrypt or decrypt byte strings through
 * OpenSSL. Arguments are checked by the Lua-facing functions, which then pass views to RunAes or
 * RsaEncrypt; these know nothing of Lua and report failure by return value. Bad argument types or
 * lengths raise a Lua error, while data that cannot be processed yields nil plus a message. No
 * state is kept between calls, and OpenSSL objects are owned by unique_ptr so that early returns
 * free them.
 */
#include "lua/modules/crypt.h"

#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lua {

namespace {

// Indexed by sextet value; Sextet is the inverse mapping, so the two must change together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four sextets, highest first. Writing the loop
// test as i + 2 < len avoids the unsigned wrap that len - 2 would give for inputs shorter than two
// bytes.
int Base64Encode(lua_State* L) {
    size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t i = 0;
    for (; i + 2 < len; i += 3) {
        uint32_t v = (uint32_t{s[i]} << 16) | (uint32_t{s[i + 1]} << 8) | s[i + 2];
        luaL_addchar(&b, kAlphabet[(v >> 18) & 63]);
        luaL_addchar(&b, kAlphabet[(v >> 12) & 63]);
        luaL_addchar(&b, kAlphabet[(v >> 6) & 63]);
        luaL_addchar(&b, kAlphabet[v & 63]);
    }
    // One or two bytes remain, and the missing ones count as zero bits. "Ma" gives v = 0x4D6100,
    // sextets 19, 22 and 4, hence "TWE="; a single byte gives two characters and "==".
    if (i < len) {
        uint32_t v = uint32_t{s[i]} << 16;
        if (i + 1 < len) v |= uint32_t{s[i + 1]} << 8;
        luaL_addchar(&b, kAlphabet[(v >> 18) & 63]);
        luaL_addchar(&b, kAlphabet[(v >> 12) & 63]);
        luaL_addchar(&b, i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=');
        luaL_addchar(&b, '=');
    }
    luaL_pushresult(&b);
    return 1;
}

int Sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Collects sextets in bits and flushes three bytes at each fourth one. The first error stops the
// loop, and the checks after it deal with an incomplete last quantum.
int Base64Decode(lua_State* L) {
    size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    uint32_t bits = 0;
    int count = 0;    // sextets in the current quantum
    int padding = 0;  // '=' seen
    const char* error = nullptr;
    for (size_t i = 0; i < len && error == nullptr; ++i) {
        unsigned char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            // Padding needs at least two sextets before it and may not take the quantum past four
            // characters. After a full quantum count is 0 again, so "TWFu=" is rejected.
            if (count < 2 || count + padding > 4) error = "misplaced padding";
            continue;
        }
        int v = Sextet(c);
        if (v < 0) {
            error = "invalid character";
        } else if (padding > 0) {
            error = "data after padding";
        } else {
            bits = (bits << 6) | static_cast<uint32_t>(v);
            if (++count == 4) {
                luaL_addchar(&b, static_cast<char>((bits >> 16) & 255));
                luaL_addchar(&b, static_cast<char>((bits >> 8) & 255));
                luaL_addchar(&b, static_cast<char>(bits & 255));
                bits = 0;
                count = 0;
            }
        }
    }
    // A lone sextet carries six bits, too few for a byte. Padding may be left out entirely, but
    // once begun it must be complete: "TQ" and "TQ==" pass, "TQ=" does not.
    if (error == nullptr && count == 1) error = "truncated input";
    if (error == nullptr && padding > 0 && count + padding != 4) error = "bad padding";
    if (error == nullptr) {
        // Two sextets hold 12 bits, of which the low 4 are filler; three hold 18 with 2 filler.
        // For "TQ" bits is 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, the letter M. Filler bits are
        // dropped without being checked.
        if (count == 2) luaL_addchar(&b, static_cast<char>((bits >> 4) & 255));
        if (count == 3) {
            luaL_addchar(&b, static_cast<char>((bits >> 10) & 255));
            luaL_addchar(&b, static_cast<char>((bits >> 2) & 255));
        }
    }
    // The buffer may keep values on the Lua stack, so it is finished before anything else is
    // pushed, even after an error. The partial result then lies below nil and the message, and
    // returning 2 leaves it out.
    luaL_pushresult(&b);
    if (error != nullptr) {
        lua_pushnil(L);
        lua_pushfstring(L, "bad base64: %s", error);
        return 2;
    }
    return 1;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct DecoderCtxFree {
    void operator()(OSSL_DECODER_CTX* c) const { OSSL_DECODER_CTX_free(c); }
};

// Runs AES-CBC; false when the data does not decrypt.
bool RunAes(bool encrypt, std::string_view data, std::string_view key, std::string_view iv,
            std::string* out) {
    // Any size other than 16 or 24 selects AES-256, so the caller must already have checked that
    // key has 16, 24 or 32 bytes and iv 16.
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                               : key.size() == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1) return false;
    // Leaves room for the padding block: encrypting 16 bytes produces 32. The real length is set
    // after the final call.
    out->resize(data.size() + 32);
    auto* o = reinterpret_cast<unsigned char*>(out->data());
    int written = 0;
    int last = 0;
    // The && order matters: the final step runs only after a successful update, and writes where
    // that one stopped. When decrypting, it is the final step that checks the padding.
    bool ok = EVP_CipherUpdate(ctx.get(), o, &written,
                               reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<int>(data.size())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), o + written, &last) == 1;
    ERR_clear_error();
    if (!ok) return false;
    out->resize(static_cast<size_t>(written + last));
    return true;
}

// All argument checks come before any C++ object with a destructor exists, because a Lua error may
// leave by longjmp and skip destructors. The length limit keeps the size within the int that
// OpenSSL takes, with room for padding.
int Aes(lua_State* L, bool encrypt) {
    size_t dataLen = 0;
    size_t keyLen = 0;
    size_t ivLen = 0;
    const char* data = luaL_checklstring(L, 1, &dataLen);
    const char* key = luaL_checklstring(L, 2, &keyLen);
    const char* iv = luaL_checklstring(L, 3, &ivLen);
    luaL_argcheck(L, dataLen < static_cast<size_t>(INT_MAX) - 64, 1, "data too long");
    luaL_argcheck(L, keyLen == 16 || keyLen == 24 || keyLen == 32, 2,
                  "key must be 16, 24 or 32 bytes");
    luaL_argcheck(L, ivLen == 16, 3, "iv must be 16 bytes");
    bool ok = false;
    {
        // Lua copies the bytes, so out can be destroyed at the end of this block.
        std::string out;
        ok = RunAes(encrypt, {data, dataLen}, {key, keyLen}, {iv, ivLen}, &out);
        if (ok) lua_pushlstring(L, out.data(), out.size());
    }
    if (ok) return 1;
    lua_pushnil(L);
    lua_pushstring(L,
                   encrypt ? "encryption failed" : "decryption failed (wrong key or corrupt data)");
    return 2;
}

int AesEncrypt(lua_State* L) {
    return Aes(L, true);
}
int AesDecrypt(lua_State* L) {
    return Aes(L, false);
}

// Returns null on success, otherwise a static message. OpenSSL's error queue is left for
// RsaEncryptLua to clear.
const char* RsaEncrypt(std::string_view data, std::string_view pem, std::string* out) {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<OSSL_DECODER_CTX, DecoderCtxFree> decoder(OSSL_DECODER_CTX_new_for_pkey(
        &raw, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
    if (!decoder) return "cannot read keys";
    const auto* p = reinterpret_cast<const unsigned char*>(pem.data());
    size_t left = pem.size();
    bool decoded = OSSL_DECODER_from_data(decoder.get(), &p, &left) == 1;
    // The decoder stores the key through &raw but does not own it, so ownership is taken here,
    // before the result is tested.
    std::unique_ptr<EVP_PKEY, PkeyFree> key(raw);
    if (!decoded || !key) return "not a PEM RSA public key";
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    size_t size = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    // With a null output, EVP_PKEY_encrypt only reports the largest size needed. The second call
    // encrypts and sets size to the length written. PKCS#1 v1.5 padding uses at least 11 bytes, so
    // a 2048-bit key takes up to 245 bytes of data.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &size, in, data.size()) != 1) {
        return "cannot use the key";
    }
    out->resize(size);
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out->data()), &size, in,
                         data.size()) != 1) {
        return "data too long for the key";
    }
    out->resize(size);
    return nullptr;
}

int RsaEncryptLua(lua_State* L) {
    size_t dataLen = 0;
    size_t pemLen = 0;
    const char* data = luaL_checklstring(L, 1, &dataLen);
    const char* pem = luaL_checklstring(L, 2, &pemLen);
    const char* error = nullptr;
    {
        std::string out;
        error = RsaEncrypt({data, dataLen}, {pem, pemLen}, &out);
        ERR_clear_error();
        if (error == nullptr) lua_pushlstring(L, out.data(), out.size());
    }
    if (error == nullptr) return 1;
    lua_pushnil(L);
    lua_pushstring(L, error);
    return 2;
}

}  // namespace

int OpenCrypt(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"base64_encode", Base64Encode}, {"base64_decode", Base64Decode},
        {"aes_encrypt", AesEncrypt},     {"aes_decrypt", AesDecrypt},
        {"rsa_encrypt", RsaEncryptLua},  {nullptr, nullptr},
    };
    lua_createtable(L, 0, 5);
    // Stops at the null name, so that entry must stay last. Each lua_setfield pops the function,
    // leaving the table on top to be returned.
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    return 1;
}

}  // namespace lua
