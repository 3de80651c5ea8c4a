/*
 * Gives Lua a table of digest, HMAC and checksum functions computed by OpenSSL and zlib. The
 * digest and HMAC functions fill a stack buffer and share PushDigest for the choice between hex
 * and raw output, while the checksum is returned as a number. Failures raise Lua errors.
 */
#include "lua/modules/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

namespace lua {

namespace {

// Leaves the digest as hex, or raw when the argument at rawIdx is true.
int PushDigest(lua_State* L, const unsigned char* digest, unsigned int len, int rawIdx) {
    // Follows Lua truth: an absent argument or nil means hex, but 0 counts as true and gives raw
    // bytes.
    if (lua_toboolean(L, rawIdx)) {
        lua_pushlstring(L, reinterpret_cast<const char*>(digest), len);
        return 1;
    }
    static const char kDigits[] = "0123456789abcdef";
    char hex[2 * EVP_MAX_MD_SIZE];
    for (unsigned int i = 0; i < len; ++i) {
        // High nibble first, so 0xAF becomes "af". No terminator is stored, as the length is
        // passed on.
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    lua_pushlstring(L, hex, 2 * static_cast<size_t>(len));
    return 1;
}

int Digest(lua_State* L, const EVP_MD* md) {
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data, len, digest, &size, md, nullptr) != 1) {
        return luaL_error(L, "digest failed");
    }
    return PushDigest(L, digest, size, 2);
}

int Md5(lua_State* L) {
    return Digest(L, EVP_md5());
}
int Sha1(lua_State* L) {
    return Digest(L, EVP_sha1());
}
int Sha256(lua_State* L) {
    return Digest(L, EVP_sha256());
}

int HmacSha256(lua_State* L) {
    size_t keyLen = 0;
    const char* key = luaL_checklstring(L, 1, &keyLen);
    size_t len = 0;
    const char* data = luaL_checklstring(L, 2, &len);
    // HMAC takes the key length as an int, so this check must precede the cast.
    luaL_argcheck(L, keyLen <= 0x7fffffff, 1, "key too long");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), key, static_cast<int>(keyLen),
             reinterpret_cast<const unsigned char*>(data), len, digest, &size) == nullptr) {
        return luaL_error(L, "hmac failed");
    }
    // The key shifts the arguments by one, so the raw flag is third here and second in Digest.
    return PushDigest(L, digest, size, 3);
}

int Crc32(lua_State* L) {
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    lua_Number start = luaL_optnumber(L, 2, 0);
    // Checked before the cast, since converting an out-of-range double to an integer is undefined;
    // NaN fails too. Starting from 0 begins a new checksum, and crc32(b, crc32(a)) equals crc32(a
    // .. b).
    luaL_argcheck(L, start >= 0 && start < 4294967296.0, 2, "crc out of range");
    uLong crc = crc32_z(static_cast<uLong>(start), reinterpret_cast<const Bytef*>(data), len);
    lua_pushnumber(L, static_cast<lua_Number>(crc));
    return 1;
}

}  // namespace

int OpenHash(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"md5", Md5},     {"sha1", Sha1},     {"sha256", Sha256}, {"hmac_sha256", HmacSha256},
        {"crc32", Crc32}, {nullptr, nullptr},
    };
    lua_createtable(L, 0, 5);
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    return 1;
}

}  // namespace lua
