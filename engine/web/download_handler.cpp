/*
 * Stores response bodies in memory or in a file, and keeps a copy of raw upload data. For a file,
 * Prepare opens the stream, ReceiveData appends to it, and either CompleteContent or Abandon
 * closes it; the buffer needs no such steps. Refusals are recorded with SetError before false is
 * returned.
 */
#include "engine/web/download_handler.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine::web {

DownloadHandler::~DownloadHandler() = default;

std::string DownloadHandler::text() const {
    auto bytes = data();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool DownloadHandlerBuffer::ReceiveData(std::span<const std::byte> data) {
    // bytes_ never outgrows limit_, so the subtraction cannot wrap. With a limit of 10 and 7 bytes
    // held, 3 more fit, while a piece of 4 is refused whole.
    if (data.size() > limit_ - bytes_.size()) {
        SetError("Response body exceeds the buffer limit of " + std::to_string(limit_) + " bytes");
        return false;
    }
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return true;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length) {
    // The announced length is only a hint; a lying header must not make us reserve gigabytes.
    constexpr uint64_t kMaxReserve = uint64_t{64} << 20;
    // A length above the limit is not refused here; ReceiveData decides by the bytes that really
    // arrive.
    if (length <= limit_) bytes_.reserve(static_cast<size_t>(std::min(length, kMaxReserve)));
}

DownloadHandlerFile::DownloadHandlerFile(std::filesystem::path path, bool append)
    : path_(std::move(path)), append_(append) {}

DownloadHandlerFile::~DownloadHandlerFile() {
    Close();
}

bool DownloadHandlerFile::Prepare() {
    std::error_code ec;
    // The error code is ignored, since a missing folder makes fopen fail just below.
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    file_ = std::fopen(path_.c_str(), append_ ? "ab" : "wb");
    if (!file_) {
        SetError("Cannot open " + path_.string() + " for writing: " + std::strerror(errno));
        return false;
    }
    return true;
}

bool DownloadHandlerFile::ReceiveData(std::span<const std::byte> data) {
    if (!file_) return false;
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
        SetError("Cannot write " + path_.string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void DownloadHandlerFile::CompleteContent() {
    if (!file_) return;
    // A failed flush or close loses data: report it instead of claiming success.
    bool ok = std::fflush(file_) == 0;
    int err = errno;
    // fclose stands first so that it runs even after a failed flush.
    ok = std::fclose(file_) == 0 && ok;
    if (!ok) err = errno;
    file_ = nullptr;
    if (!ok) SetError("Cannot write " + path_.string() + ": " + std::strerror(err));
}

void DownloadHandlerFile::Abandon(bool aborted) {
    // Closed before removal, as some platforms cannot delete an open file.
    Close();
    if (aborted && removeFileOnAbort) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

void DownloadHandlerFile::Close() {
    if (file_) std::fclose(file_);
    // Resetting the pointer makes repeated calls harmless, such as Abandon followed by the
    // destructor.
    file_ = nullptr;
}

UploadHandlerRaw::UploadHandlerRaw(std::string_view data)
    : data_(reinterpret_cast<const std::byte*>(data.data()),
            reinterpret_cast<const std::byte*>(data.data()) + data.size()) {}

}  // namespace engine::web
