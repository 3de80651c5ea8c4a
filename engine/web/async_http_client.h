#pragma once
// An asynchronous HTTP client that downloads a URL into a file.
//
// Threads, by design: progress and completion handlers run on pool threads (see
// worker_pool.h), never on the thread that started the download and never from inside
// DownloadFileAsync. One client's handlers run in order and never overlap; the completion
// is the last call of a download. Callers that need the main thread hand over themselves.
// Every member may be called from any thread, including from inside a handler; a handler
// may destroy the client.
//
// A response with an HTTP status of 400 or more is a failure, and its body is not written.
// The target file is created (emptied) when the download starts; a failed or cancelled
// download leaves what was written so far.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine::web {

struct DownloadProgress {
    uint64_t bytesReceived = 0;
    // -1 while unknown (no Content-Length).
    int64_t totalBytesToReceive = -1;
    // 0..100, 0 while the total is unknown.
    int progressPercentage = 0;
};

struct DownloadCompletion {
    bool cancelled = false;
    // "" on success and on cancel.
    std::string error;
    // HTTP status of the final response, 0 when none arrived.
    long statusCode = 0;
    bool failed() const { return !error.empty(); }
};

class AsyncHttpClient {
  public:
    AsyncHttpClient();
    // Dispose().
    ~AsyncHttpClient();
    AsyncHttpClient(const AsyncHttpClient&) = delete;
    AsyncHttpClient& operator=(const AsyncHttpClient&) = delete;

    // Limit for connecting and receiving the response headers (default 100 s).
    void SetTimeout(std::chrono::milliseconds timeout);
    // Longest silence between received bytes once the response began (default 300 s).
    void SetReadWriteTimeout(std::chrono::milliseconds timeout);
    // Throws std::invalid_argument for names or values that would break the header block.
    void SetRequestHeader(std::string_view name, std::string_view value);

    // Called after each piece of the body (reports may be merged when handlers lag).
    void SetProgressHandler(std::function<void(const DownloadProgress&)> handler);
    void SetCompletedHandler(std::function<void(const DownloadCompletion&)> handler);

    // Starts a download of an absolute http or https URL. Throws std::invalid_argument for
    // any other URL and std::logic_error while a download runs or after Dispose(). Every
    // later failure, opening the file included, arrives through the completion.
    void DownloadFileAsync(std::string_view url, std::filesystem::path file);
    // The running download completes as cancelled; no-op when none runs.
    void CancelAsync();
    bool isBusy() const;
    // Cancels, detaches the handlers and waits for a handler running on another thread.
    // No handler runs after it returns.
    void Dispose();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::web
