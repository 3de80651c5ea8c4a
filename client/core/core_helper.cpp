/*
 * Computes MD5 digests as hexadecimal text through OpenSSL, and answers two small questions about
 * web requests and settings. Both GetMD5 forms start a context with NewContext, feed it through
 * Update and end it once with FinishHex. An OpenSSL failure at any of these steps throws.
 */
#include "client/core/core_helper.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "client/core/game_client.h"

namespace corva {

namespace {

// Fetched once: the implicit fetch behind EVP_md5() costs more than hashing a short text.
const EVP_MD* Md5() {
    // Set up on the first call, which the language makes thread-safe, and kept until the process
    // ends. If the fetch fails, the built-in handle is used.
    static const EVP_MD* md = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return fetched ? fetched : EVP_md5();
    }();
    return md;
}

struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

Ctx NewContext() {
    Ctx ctx(EVP_MD_CTX_new());
    // If the start fails, the throw still frees the context through its owner.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), Md5(), nullptr) != 1)
        throw std::runtime_error("GetMD5: cannot start an MD5 digest");
    return ctx;
}

void Update(EVP_MD_CTX* ctx, const void* data, size_t size) {
    // Empty input skips the call, so an empty view's null pointer never reaches OpenSSL.
    if (size > 0 && EVP_DigestUpdate(ctx, data, size) != 1)
        throw std::runtime_error("GetMD5: digest update failed");
}

std::string FinishHex(EVP_MD_CTX* ctx) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1)
        throw std::runtime_error("GetMD5: digest final failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(length * 2, '0');
    // The high half of the byte comes first: 0x4f is written as "4f".
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return out;
}

// Large enough that the per-read overhead vanishes next to the hashing.
constexpr size_t kReadBlock = 256 * 1024;

}  // namespace

bool CoreHelper::IsWebRequestError(const engine::web::WebRequest* request) {
    return !request || IsWebRequestError(request->result());
}

bool CoreHelper::IsWebRequestError(engine::web::Result result) {
    return result != engine::web::Result::Success;
}

bool CoreHelper::UseReleaseResource() {
    const IGameSetting* setting = GameClient::Setting();
    return setting && setting->UseReleaseResource();
}

std::string CoreHelper::GetMD5(std::string_view input) {
    Ctx ctx = NewContext();
    Update(ctx.get(), input.data(), input.size());
    return FinishHex(ctx.get());
}

std::string CoreHelper::GetMD5(std::istream& stream) {
    // A stream already at its end passes and counts as empty data.
    if (!stream.good() && !stream.eof())
        throw std::runtime_error("GetMD5: the stream is not readable");
    Ctx ctx = NewContext();
    std::vector<char> block(kReadBlock);
    // At end already: the digest of no bytes.
    while (stream.good()) {
        // The last read usually comes up short and ends the loop; gcount gives the bytes that
        // really arrived, so stale bytes in the block are not hashed.
        stream.read(block.data(), static_cast<std::streamsize>(block.size()));
        Update(ctx.get(), block.data(), static_cast<size_t>(stream.gcount()));
    }
    if (stream.bad()) throw std::runtime_error("GetMD5: reading the stream failed");
    return FinishHex(ctx.get());
}

}  // namespace corva
