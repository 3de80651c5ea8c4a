/*
 * Streams a web request's body into a file, either a new one or one continued at a given position.
 * The constructor opens the file and keeps any error for Prepare to report. ReceiveData then
 * writes each piece, and CompleteContent flushes and closes. Cancel also deletes the file, while
 * Abandon only closes it.
 */
#include "client/content/packages/large_file_download_handler.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace corva {

LargeFileDownloadHandler::LargeFileDownloadHandler(std::vector<std::byte> buffer,
                                                   std::string filepath, int64_t seek)
    : DownloadHandlerScript(std::move(buffer)),
      seek_(seek < 0 ? 0 : seek),
      filepath_(std::move(filepath)) {
    if (seek_ > 0) {
        file_ = std::fopen(filepath_.c_str(), "r+b");
        if (!file_) file_ = std::fopen(filepath_.c_str(), "w+b");
        if (file_) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(filepath_, ec);
            // Bytes past the seek position are cut off: a file of 1000 bytes with seek 600 shrinks
            // to 600, and the new data follows from there.
            if (!ec && size > static_cast<uint64_t>(seek_) &&
                ftruncate(fileno(file_), static_cast<off_t>(seek_)) != 0) {
                openError_ = std::strerror(errno);
            }
            std::fseek(file_, 0, SEEK_END);
        }
    } else {
        file_ = std::fopen(filepath_.c_str(), "wb");
    }
    if (!file_ && openError_.empty()) {
        openError_ = "Cannot open " + filepath_ + ": " + std::strerror(errno);
    }
}

LargeFileDownloadHandler::~LargeFileDownloadHandler() {
    CloseFile();
}

// A constructor can't return a failure, so the open error kept there is reported here.
bool LargeFileDownloadHandler::Prepare() {
    if (!openError_.empty()) {
        SetError(openError_);
        return false;
    }
    return true;
}

bool LargeFileDownloadHandler::ReceiveData(std::span<const std::byte> data) {
    if (data.empty()) return false;
    received_ += static_cast<int64_t>(data.size());
    // After Cancel the pieces are still counted and reported, but no longer written.
    if (!canceled_) {
        if (!file_ || std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
            // A full disk must fail the transfer, not leave a short file that looks done.
            writeFailed_ = true;
            SetError("Cannot write " + filepath_ + ": " + std::strerror(errno));
            CloseFile();
            return false;
        }
    }
    if (DownloadProcess) DownloadProcess(seek_ + received_);
    return true;
}

void LargeFileDownloadHandler::ReceiveContentLength(uint64_t length) {
    expected_ = static_cast<int64_t>(length);
}

void LargeFileDownloadHandler::CompleteContent() {
    completed_ = true;
    // fwrite may only have filled the buffer, so a write error can first show up in this flush.
    if (file_ && std::fflush(file_) != 0) {
        writeFailed_ = true;
        SetError("Cannot write " + filepath_ + ": " + std::strerror(errno));
    }
    CloseFile();
}

float LargeFileDownloadHandler::GetProgress() const {
    // expected_ is -1 until a length arrives. Both numbers leave out the seek part, so 25 of 100
    // bytes gives 0.25.
    if (expected_ <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(received_) / static_cast<double>(expected_));
}

void LargeFileDownloadHandler::Cancel() {
    canceled_ = true;
    CloseFile();
    std::error_code ec;
    std::filesystem::remove(filepath_, ec);
}

void LargeFileDownloadHandler::Abandon(bool) {
    CloseFile();
}

void LargeFileDownloadHandler::CloseFile() {
    // Clearing the pointer makes repeated calls harmless, as when the destructor follows
    // CompleteContent.
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace corva
