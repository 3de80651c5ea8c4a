#pragma once
// The head of an HTTP answer, read one header line at a time as the transfer hands them
// over (without line ends; "" ends a block): the status line, the header fields and the
// body length. Interim answers (1xx) and redirects that will be followed are skipped, so
// the head that completes is the final one. Any text is accepted; a line that is not a
// field is ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct ResponseHead {
    long status = 0;  // 0 when the status line had no readable code
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> headers;  // names and values trimmed
    int64_t contentLength = -1;                                // -1 when absent or unreadable

    // Case-insensitive; the first field of that name.
    const std::string* Find(std::string_view name) const;
};

class ResponseHeadReader {
  public:
    explicit ResponseHeadReader(bool followRedirects) : followRedirects_(followRedirects) {}
    // True when the line ended the final head, which head() then holds.
    bool Feed(std::string_view line);
    const ResponseHead& head() const { return head_; }

  private:
    bool followRedirects_;
    ResponseHead head_;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace engine
