#pragma once
// Engine-style web requests over libcurl.
//
//   auto req = engine::web::WebRequest::Get("https://example.org/a.json");
//   req->SetTimeout(10);
//   auto op = req->SendWebRequest();
//   op->OnCompleted([&](auto&) { if (req->result() == Result::Success) use(req->text()); });
//
// Threads: a WebRequest is a main-thread object. Transfers run on one shared I/O thread;
// their outcome reaches the main thread through engine::web::PumpCompletions(), which the
// frame loop calls once per frame: isDone flips, script handler hooks and completion
// callbacks run there and nowhere else. Without pumping, nothing completes.
//
// TLS peers are verified against the system's trust store; redirects are followed for
// http and https only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/web/download_handler.h"

namespace engine::web {

enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
std::string_view ToString(Result result);

using FormFields = std::vector<std::pair<std::string, std::string>>;
// application/x-www-form-urlencoded body of the fields, in their order.
std::string EncodeForm(const FormFields& fields);

class WebRequest;
namespace detail {
class RequestTransfer;
}

// What SendWebRequest returns; awaitable by routines through isDone().
class WebRequestAsyncOperation {
  public:
    bool isDone() const { return done_; }
    float progress() const;
    // Null once the request is destroyed.
    WebRequest* webRequest() const { return request_; }
    // Runs on the main thread when the request finishes; at once when it already has.
    void OnCompleted(std::function<void(WebRequestAsyncOperation&)> callback);

    explicit WebRequestAsyncOperation(WebRequest* request) : request_(request) {}

  private:
    friend class WebRequest;
    void Fire();

    WebRequest* request_;
    bool done_ = false;
    std::vector<std::function<void(WebRequestAsyncOperation&)>> callbacks_;
};

class WebRequest {
  public:
    static constexpr std::string_view kGet = "GET";
    static constexpr std::string_view kHead = "HEAD";
    static constexpr std::string_view kPost = "POST";
    static constexpr std::string_view kPut = "PUT";

    // No download handler: the body is received and dropped.
    WebRequest(std::string url, std::string method);
    WebRequest(std::string url, std::string method, std::unique_ptr<DownloadHandler> download,
               std::unique_ptr<UploadHandlerRaw> upload);
    // Aborts a transfer still running; no callback runs afterwards.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // GET into a memory buffer.
    static std::unique_ptr<WebRequest> Get(std::string url);
    static std::unique_ptr<WebRequest> Head(std::string url);
    // POST of the fields as a form body, response into a memory buffer.
    static std::unique_ptr<WebRequest> PostForm(std::string url, const FormFields& fields);
    // POST of a raw body with its content type, response into a memory buffer.
    static std::unique_ptr<WebRequest> Post(std::string url, std::string_view body,
                                            std::string_view contentType);

    const std::string& url() const { return url_; }
    void SetUrl(std::string url);
    const std::string& method() const { return method_; }
    void SetMethod(std::string method);
    // Throws std::invalid_argument for names or values that would break the header block.
    void SetRequestHeader(std::string_view name, std::string_view value);
    std::string GetRequestHeader(std::string_view name) const;
    // Whole seconds, 0 for none (the whole transfer, not just the connect).
    int timeout() const { return static_cast<int>(timeout_.count() / 1000); }
    void SetTimeout(int seconds);
    // Finer seam for tests and tools.
    void SetTimeout(std::chrono::milliseconds timeout);
    int redirectLimit() const { return redirectLimit_; }
    void SetRedirectLimit(int limit);

    DownloadHandler* downloadHandler() const { return download_.get(); }
    void SetDownloadHandler(std::unique_ptr<DownloadHandler> handler);
    UploadHandlerRaw* uploadHandler() const { return upload_.get(); }
    void SetUploadHandler(std::unique_ptr<UploadHandlerRaw> handler);

    // Starts the transfer; a second call throws std::logic_error. A malformed URL or an
    // unsupported scheme finishes the request (with a connection error) on the next pump.
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
    // Stops a running transfer: isDone at once, result ConnectionError, error "Request
    // aborted"; completion callbacks run on the next pump.
    void Abort();

    bool isDone() const { return done_; }
    Result result() const { return result_; }
    // HTTP status of the final response, 0 when none arrived.
    long responseCode() const;
    // Empty on success.
    const std::string& error() const { return error_; }
    // Headers of the final response; lookup ignores case, "" when absent.
    std::string GetResponseHeader(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> GetResponseHeaders() const;

    float downloadProgress() const;
    float uploadProgress() const;
    uint64_t downloadedBytes() const;
    uint64_t uploadedBytes() const;

    // The download handler's body (empty without a handler).
    std::string text() const { return download_ ? download_->text() : std::string(); }
    std::span<const std::byte> data() const {
        return download_ ? download_->data() : std::span<const std::byte>();
    }

  private:
    friend class detail::RequestTransfer;
    void RequireNotSent(const char* what) const;
    void DeliverPending();
    void OnTransferFinished();
    void FailEarly(Result result, std::string error);
    void Finish(Result result, std::string error);
    void FireCompleted();

    std::string url_;
    std::string method_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    std::chrono::milliseconds timeout_{0};
    int redirectLimit_ = 32;
    std::unique_ptr<DownloadHandler> download_;
    std::unique_ptr<UploadHandlerRaw> upload_;

    std::shared_ptr<detail::RequestTransfer> transfer_;
    std::shared_ptr<WebRequestAsyncOperation> operation_;
    bool sent_ = false;
    bool done_ = false;
    bool completedFired_ = false;
    Result result_ = Result::InProgress;
    std::string error_;
};

// Runs, on the calling (main) thread, everything finished transfers handed over since the
// last call. Returns how many items ran. Callbacks may start or destroy requests.
size_t PumpCompletions();
// Pumps until the request is done or the time is up; for tests and tools. Note that this
// also runs every other request's completions.
bool WaitForCompletion(const WebRequest& request,
                       std::chrono::milliseconds limit = std::chrono::seconds(30));
// Pumps until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Receives the text of exceptions thrown by completion callbacks (default: stderr).
void SetErrorHandler(std::function<void(std::string_view)> handler);
// Pumps completions at the start of every frame and sends callback failures to the engine
// log. Called by whoever sets up the frame loop; later calls do nothing.
void RegisterFrameSystem();

}  // namespace engine::web
