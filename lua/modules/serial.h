#pragma once

// Lua module "serial": compression over zlib and a compact binary form of Lua
// values.
//
//   serial.compress(s[, level])      zlib stream (level 0..9, default 6)
//   serial.uncompress(s[, max])      the bytes, or nil plus a message on corrupt
//                                    input or when they would exceed max bytes
//                                    (default 64 MiB)
//   serial.pack(...)                 the values as one string
//   serial.unpack(s)                 the values back, or nil plus a message on
//                                    malformed input
//
// pack takes nil, booleans, numbers, strings and tables of those (nesting up to
// 200 levels); functions, userdata, threads and tables that contain themselves
// raise errors. A table shared by two places is written twice.
//
// Format: a version byte 1, then each value as a tag byte and its payload:
//   0 nil, 1 false, 2 true,
//   3 integer (|v| < 2^53): zigzag varint,
//   4 other number: 8-byte little-endian IEEE double,
//   5 string: varint length, bytes,
//   6 table: varint n, the values at 1..n, varint m, then m key/value pairs.

#include <lua.hpp>

namespace lua {

int OpenSerial(lua_State* L);

}  // namespace lua
