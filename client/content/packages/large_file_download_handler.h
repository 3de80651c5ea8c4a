#pragma once
// A download handler for web requests that writes the body straight into a file instead of
// keeping it in memory (the expansion file, copies of shipped packages). Main thread: the
// request calls its hooks from the frame's completion pump.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/web/download_handler.h"

namespace corva {

class LargeFileDownloadHandler : public engine::web::DownloadHandlerScript {
  public:
    // seek 0 creates the file empty; seek > 0 keeps its first `seek` bytes and writes on
    // from there. A file that cannot be opened makes the request fail when it is sent.
    LargeFileDownloadHandler(std::vector<std::byte> buffer, std::string filepath, int64_t seek);
    ~LargeFileDownloadHandler() override;

    // Told the file position (seek + bytes received) after every piece.
    std::function<void(int64_t)> DownloadProcess;

    // Stops writing, closes and deletes the file.
    void Cancel();

    int64_t expected() const { return expected_; }
    int64_t received() const { return received_; }
    bool canceled() const { return canceled_; }
    const std::string& filepath() const { return filepath_; }
    // The file is open and every piece so far was written.
    bool writeOk() const { return file_ != nullptr || (completed_ && !writeFailed_); }

    // The hooks, public so that tests and other transports can drive the handler.
    bool ReceiveData(std::span<const std::byte> data) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    float GetProgress() const override;

  private:
    bool Prepare() override;
    void Abandon(bool aborted) override;
    void CloseFile();

    int64_t expected_ = -1;
    int64_t received_ = 0;
    int64_t seek_ = 0;
    std::string filepath_;
    std::FILE* file_ = nullptr;
    std::string openError_;
    bool canceled_ = false;
    bool completed_ = false;
    bool writeFailed_ = false;
};

}  // namespace corva
