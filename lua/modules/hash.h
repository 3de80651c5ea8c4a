#pragma once

// Lua module "hash": digests over OpenSSL and zlib.
//
//   hash.md5(s[, raw])             lower-case hex digest, or the raw bytes when
//   hash.sha1(s[, raw])            raw is true
//   hash.sha256(s[, raw])
//   hash.hmac_sha256(key, s[, raw])
//   hash.crc32(s[, crc])           CRC-32 (zlib's) as a number in [0, 2^32);
//                                  pass a previous result to continue it
//
// Arguments that are not strings (numbers are taken as their text) raise errors.

#include <lua.hpp>

namespace lua {

int OpenHash(lua_State* L);

}  // namespace lua
