#pragma once
// Internal: one I/O thread that runs every transfer through a curl multi handle.
// Web requests and the asynchronous HTTP client build on Transfer; nothing else should.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine::web::detail {

// Owns one easy handle. The owner sets it up on its own thread, hands it to the I/O thread
// with IoService::Start, and does not touch it again until OnFinished has run.
class Transfer : public std::enable_shared_from_this<Transfer> {
  public:
    Transfer();
    virtual ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }

    // I/O thread. Return n to go on, 0 to fail the transfer (CURLE_WRITE_ERROR), or
    // CURL_WRITEFUNC_PAUSE to be offered the same bytes again after IoService::Resume.
    virtual size_t OnBody(const char* data, size_t n) = 0;
    // I/O thread: one header line without its line end; "" ends a header block.
    virtual void OnHeaderLine(std::string_view line) {}
    // I/O thread, after curl's own progress function.
    virtual void OnProgress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow) {}
    // I/O thread, exactly once. cancelled: removed by IoService::Cancel. message: curl's
    // detailed error text (never carries the URL's path or query).
    virtual void OnFinished(CURLcode code, std::string_view message, bool cancelled) = 0;

    // Watchdogs that fail the transfer with CURLE_OPERATION_TIMEDOUT (0: off). Until the
    // first response header arrives, responseTimeout counted from Start; afterwards
    // stallTimeout counted from the last header line or body byte. Not while paused.
    std::chrono::milliseconds responseTimeout{0};
    std::chrono::milliseconds stallTimeout{0};

    // I/O thread bookkeeping for the watchdogs; called by the curl callbacks.
    void NoteActivity(bool header);
    void NotePaused() { paused_ = true; }

  private:
    friend class IoService;
    CURL* easy_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    // I/O thread only.
    std::chrono::steady_clock::time_point lastActivity_{};
    bool paused_ = false;
    bool responded_ = false;
    bool active_ = false;
    bool finished_ = false;
};

// Defined with the main-thread hand-over queue; the I/O thread posts into it until it stops,
// so the service makes sure it exists first (and so outlives the service at exit).
void EnsureMainQueue();

class IoService {
  public:
    static IoService& Get();

    void Start(std::shared_ptr<Transfer> transfer);
    // Removes the transfer; OnFinished runs with cancelled = true unless it has finished
    // already. With wait, returns only after the I/O thread has let go of the transfer.
    void Cancel(const std::shared_ptr<Transfer>& transfer, bool wait);
    // Continues a transfer that paused itself from OnBody.
    void Resume(const std::shared_ptr<Transfer>& transfer);

    bool OnIoThread() const;
    ~IoService();

  private:
    IoService();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::web::detail
