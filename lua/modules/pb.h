#pragma once

// Lua module "pb" (the high-level API of lua-protobuf), over libprotobuf's
// descriptor pool and dynamic messages. Type names are full names, with or
// without the leading "." ("pkg.Msg" or ".pkg.Msg").
//
//   pb.load(bytes)           loads a binary FileDescriptorSet (protoc -o). Returns
//                            true, #bytes; or false, the offset of the file that
//                            failed, and a message. Files load again by name.
//   pb.loadfile(path)        the same from a file
//   pb.clear([type])         forgets every type, or hides one
//   pb.encode(type, table)   wire bytes; raises an error on an unknown type or a
//                            value that does not fit its field
//   pb.decode(type[, bytes[, table]])  the message as a table (filled into
//                            `table` when given); raises an error on bad or
//                            truncated bytes and on an unknown type
//   pb.types()               iterator of name, basename, "message"|"enum"|"map"
//   pb.type(type)            name, basename, kind; nothing for an unknown type
//   pb.fields(type)          iterator of pb.field's results per field
//   pb.field(type, name)     name, number, type, default, label
//                            ("optional"|"repeated"|"packed")[, oneof name, index]
//   pb.enum(type, name|number)  the value or the name; nothing when unknown
//   pb.defaults(type[, table|nil])  the table of default values (get, set, reset)
//   pb.option(name)          enum_as_name (default) | enum_as_value,
//                            int64_as_number (default) | int64_as_string |
//                            int64_as_hexstring (64-bit values beyond 32 bits
//                            as "#"-prefixed text; such text is accepted as
//                            input regardless), auto_default_values (default) |
//                            use_default_values | no_default_values |
//                            use_default_metatable, encode_default_values |
//                            no_encode_default_values (default; fields without
//                            presence never carry defaults on the wire),
//                            decode_default_array | no_decode_default_array,
//                            decode_default_message | no_decode_default_message,
//                            encode_order | no_encode_order (always in order)
//   pb.tohex(bytes)          "0A 03 ..." for debugging
//
// Number fields take Lua numbers with an integral value or integer text ("123",
// "#-5", "#0x1f"); values beyond the field's range raise an error. Nesting is
// limited to 100 levels.

#include <lua.hpp>

namespace lua {

int OpenPb(lua_State* L);

}  // namespace lua
