#pragma once

// Lua module "crypt": encodings and ciphers over OpenSSL.
//
//   crypt.base64_encode(s)              standard alphabet, padded, no line breaks
//   crypt.base64_decode(s)              bytes, or nil plus a message on bad input
//                                       (padding optional; whitespace skipped)
//   crypt.aes_encrypt(data, key, iv)    AES-CBC with PKCS#7 padding; the key
//   crypt.aes_decrypt(data, key, iv)    length picks AES-128/192/256 (16/24/32
//                                       bytes), iv is 16 bytes. Decrypting
//                                       gives nil plus a message on a wrong
//                                       key or corrupt data.
//   crypt.rsa_encrypt(data, pem)        RSA PKCS#1 v1.5 with a PEM public key
//                                       ("PUBLIC KEY" or "RSA PUBLIC KEY"); nil
//                                       plus a message on a bad key or data too
//                                       long for it
//
// Wrong argument types and key/iv lengths raise errors.

#include <lua.hpp>

namespace lua {

int OpenCrypt(lua_State* L);

}  // namespace lua
