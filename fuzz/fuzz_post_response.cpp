// The storage service's XML answer (PostResponse) on any text: its Location and Key, or a
// refusal with a reason; a refusal leaves both empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/net/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string location = "stale", key = "stale", error;
    if (!corva::HttpRequest::ParsePostResponse(xml, location, key, &error)) {
        if (error.empty() || !location.empty() || !key.empty()) std::abort();
        return 0;
    }
    // What was kept is text of the document, never longer than it.
    if (location.size() > size || key.size() > size) std::abort();
    return 0;
}
