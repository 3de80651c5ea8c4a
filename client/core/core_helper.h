#pragma once
// Small core services: the web-request error test, the release-resources setting and the
// MD5 digests the content files are checked with.

#include <istream>
#include <string>
#include <string_view>

#include "engine/web/web_request.h"

namespace corva {

struct CoreHelper {
    // True unless the finished request succeeded: HTTP error statuses, network errors and
    // failures while handling the body all count, and so does a request still running or a
    // missing one, as none of them has a usable body.
    static bool IsWebRequestError(const engine::web::WebRequest* request);
    static bool IsWebRequestError(engine::web::Result result);

    // The installed client's setting; false when no client is installed.
    static bool UseReleaseResource();

    // 32 lower-case hexadecimal digits of the MD5 digest of the bytes as given (UTF-8 text).
    static std::string GetMD5(std::string_view input);
    // The same of the stream's bytes from its current position to its end. A read failure
    // throws std::runtime_error rather than answer the digest of part of the data.
    static std::string GetMD5(std::istream& stream);
};

}  // namespace corva
