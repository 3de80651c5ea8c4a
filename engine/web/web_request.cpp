/*
 * Drives one HTTP or file transfer per request and reports its outcome on the main thread.
 * SendWebRequest configures a RequestTransfer and starts it; its callbacks run on the I/O thread
 * and pass events through a queue that PumpCompletions empties. Body data goes directly to the
 * download handler or, for handlers called on the main thread, through a bounded list that
 * DeliverPending drains. Every outcome goes through Finish, which stores the result, and
 * FireCompleted, which notifies once. Without regular pumping, no transfer is ever seen to finish.
 */
#include "engine/web/web_request.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "engine/web/curl_io.h"

namespace engine::web {

// The handlers' hooks are private to them; this is the one door the request uses.
struct RequestAccess {
    static bool Receive(DownloadHandler& h, std::span<const std::byte> d) {
        return h.ReceiveData(d);
    }
    static void Length(DownloadHandler& h, uint64_t n) { h.ReceiveContentLength(n); }
    static void Complete(DownloadHandler& h) {
        h.CompleteContent();
        // Set after the hook returns, so a hook that throws leaves the handler not done.
        h.done_ = true;
    }
    static float Progress(const DownloadHandler& h) { return h.GetProgress(); }
    static bool Prepare(DownloadHandler& h) { return h.Prepare(); }
    static void Abandon(DownloadHandler& h, bool aborted) { h.Abandon(aborted); }
    static bool OnMain(const DownloadHandler& h) { return h.CalledOnMainThread(); }
    static std::vector<std::byte>& Buffer(DownloadHandlerScript& h) { return h.buffer_; }
    static void SetError(DownloadHandler& h, std::string e) {
        // The first error is kept, so a later, more general one does not hide the cause.
        if (h.error_.empty()) h.error_ = std::move(e);
    }
};

namespace {

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsTokenChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    // The punctuation HTTP allows in a token. Spaces, colons and line breaks are refused, so a
    // method or header name cannot break up the request head.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Hand-over to the main thread.
struct MainQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> items;
    std::mutex errorMutex;
    std::function<void(std::string_view)> errorHandler;
};

MainQueue& Queue() {
    static MainQueue queue;
    return queue;
}

void PostToMain(std::function<void()> fn) {
    auto& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        q.items.push_back(std::move(fn));
    }
    // Wakes a PumpUntil that is waiting for work.
    q.posted.notify_all();
}

void ReportError(std::string_view text) {
    auto& q = Queue();
    std::function<void(std::string_view)> handler;
    {
        std::lock_guard lock(q.errorMutex);
        // Called from a copy outside the lock, so the handler may itself call SetErrorHandler.
        handler = q.errorHandler;
    }
    if (handler) {
        handler(text);
    } else {
        // The precision is needed because a string_view need not end in a zero byte.
        std::fprintf(stderr, "web: %.*s\n", static_cast<int>(text.size()), text.data());
    }
}

// Turns an exception into an error report, so that one failing callback does not keep the ones
// after it from running.
template <class F>
void Guarded(std::string_view what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportError(std::string(what) + ": " + e.what());
    } catch (...) {
        ReportError(std::string(what) + ": unknown exception");
    }
}

}  // namespace

namespace detail {

// Builds the queue's static now. Statics are destroyed in reverse order, so one completed after
// this call can still use the queue during its own destruction.
void EnsureMainQueue() {
    Queue();
}

// Link between the I/O thread and the request. Tasks posted to the main thread hold a shared_ptr
// to it, so it can outlive the request; they test owner, which the request's destructor clears,
// before touching the request.
class RequestTransfer final : public Transfer {
  public:
    // The announced length travels in the same list as the data, so a main-thread handler learns
    // it before the body that follows.
    struct Item {
        bool isLength = false;
        uint64_t length = 0;
        std::vector<std::byte> bytes;
    };

    explicit RequestTransfer(WebRequest* o) : owner(o) {}
    // libcurl keeps a pointer to this list rather than a copy, so the list has to live as long as
    // the transfer.
    ~RequestTransfer() override { curl_slist_free_all(headerList); }

    // Returning n accepts the chunk; returning less makes libcurl end the transfer with a write
    // error. Without a handler the bytes are just counted.
    size_t OnBody(const char* data, size_t n) override {
        if (!handler) {
            received += n;
            return n;
        }
        auto bytes = std::span(reinterpret_cast<const std::byte*>(data), n);
        if (!handlerOnMain) {
            bool ok = false;
            try {
                ok = RequestAccess::Receive(*handler, bytes);
            } catch (const std::exception& e) {
                RequestAccess::SetError(*handler, e.what());
            }
            if (!ok) {
                // The curl code would only say that writing failed. This flag lets
                // OnTransferFinished report a handler error instead of a connection error.
                handlerFailed = true;
                return 0;
            }
            received += n;
            return n;
        }
        bool post = false;
        {
            std::lock_guard lock(mutex);
            // Back-pressure: the main thread consumes at frame rate, the network may not. A
            // local file is read in one go and cannot pause: it is buffered instead.
            if (canPause && pendingBytes >= pendingLimit) {
                // libcurl hands over the same chunk again after a resume, so it is neither stored
                // nor counted here. The test comes before the add, so the list can pass the limit
                // by one chunk: with a limit of 262144 and 262000 waiting, a chunk of 16384 is
                // still taken, and the next one pauses.
                paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            pending.push_back(Item{false, 0, {bytes.begin(), bytes.end()}});
            pendingBytes += n;
            // One delivery task at a time is enough, because it takes everything that is waiting
            // when it runs.
            post = !deliveryPosted;
            deliveryPosted = true;
        }
        received += n;
        if (post) PostDelivery();
        return n;
    }

    // Collects a block in the building fields, which the I/O thread uses without a lock, and
    // publishes it when the blank line arrives. Readers on the main thread thus see either no head
    // or a complete one.
    void OnHeaderLine(std::string_view line) override {
        if (line.starts_with("HTTP/")) {
            building.clear();
            buildingStatusLine = std::string(line);
            buildingStatus = 0;
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                buildingStatus =
                    std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
            }
            return;
        }
        if (!line.empty()) {
            auto colon = line.find(':');
            if (colon == std::string_view::npos) return;
            building.emplace_back(std::string(Trim(line.substr(0, colon))),
                                  std::string(Trim(line.substr(colon + 1))));
            return;
        }
        // End of a header block: skip interim and followed-redirect responses.
        if (buildingStatus >= 100 && buildingStatus < 200) return;
        // Must agree with what libcurl was told about following. If redirects are not followed,
        // this block is the answer itself and has to be published.
        if (followRedirects && buildingStatus >= 300 && buildingStatus < 400 &&
            HasHeader("Location")) {
            return;
        }
        int64_t length = -1;
        for (auto& [k, v] : building) {
            if (IEquals(k, "Content-Length")) {
                char* end = nullptr;
                long long n = std::strtoll(v.c_str(), &end, 10);
                // An unreadable or negative value leaves the length at -1, meaning unknown.
                if (end && *end == '\0' && n >= 0 && !v.empty()) length = n;
            }
        }
        bool post = false;
        {
            std::lock_guard lock(mutex);
            // Copied rather than moved: field lines that come later without a new status line, as
            // trailers do, are added to the full set and published again.
            headers = building;
            status = buildingStatus;
            statusLine = buildingStatusLine;
            if (length >= 0 && handler && handlerOnMain) {
                pending.push_back(Item{true, static_cast<uint64_t>(length), {}});
                post = !deliveryPosted;
                deliveryPosted = true;
            }
        }
        expected = length;
        if (length >= 0 && handler && !handlerOnMain) {
            // This handler takes its data on the I/O thread, so it is told the length here as
            // well, before the first body chunk.
            RequestAccess::Length(*handler, static_cast<uint64_t>(length));
        }
        if (post) PostDelivery();
    }

    void OnProgress(int64_t, int64_t, int64_t ulTotal, int64_t ulNow) override {
        uploadTotal = ulTotal;
        uploaded = ulNow;
    }

    // The plain fields are written before the post. The queue's mutex then makes them visible to
    // the main thread, which reads them in OnTransferFinished.
    void OnFinished(CURLcode c, std::string_view m, bool wasCancelled) override {
        code = c;
        message = std::string(m);
        cancelled = wasCancelled;
        auto self = std::static_pointer_cast<RequestTransfer>(shared_from_this());
        PostToMain([self] {
            if (self->owner) self->owner->OnTransferFinished();
        });
    }

    void PostDelivery() {
        auto self = std::static_pointer_cast<RequestTransfer>(shared_from_this());
        PostToMain([self] {
            if (self->owner) self->owner->DeliverPending();
        });
    }

    bool HasHeader(std::string_view name) const {
        return std::any_of(building.begin(), building.end(),
                           [&](const auto& kv) { return IEquals(kv.first, name); });
    }

    // Main thread only.
    WebRequest* owner;

    // Set before Start, then read-only.
    DownloadHandler* handler = nullptr;
    bool handlerOnMain = false;
    bool followRedirects = true;
    bool canPause = true;
    size_t pendingLimit = 0;
    curl_slist* headerList = nullptr;

    // Atomic because the main thread polls these counters for progress while the I/O thread
    // updates them.
    std::atomic<uint64_t> received{0};
    std::atomic<int64_t> expected{-1};
    std::atomic<int64_t> uploaded{0};
    std::atomic<int64_t> uploadTotal{0};

    // Guarded by mutex.
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> headers;
    long status = 0;
    std::string statusLine;
    std::deque<Item> pending;
    size_t pendingBytes = 0;
    // Set when a chunk was refused; DeliverPending clears it and resumes the transfer once there
    // is room.
    bool paused = false;
    bool deliveryPosted = false;

    // I/O thread while running; the main thread reads them after the finish is pumped.
    std::vector<std::pair<std::string, std::string>> building;
    long buildingStatus = 0;
    std::string buildingStatusLine;
    bool handlerFailed = false;
    CURLcode code = CURLE_OK;
    std::string message;
    bool cancelled = false;
};

}  // namespace detail

std::string_view ToString(Result result) {
    switch (result) {
        case Result::InProgress:
            return "InProgress";
        case Result::Success:
            return "Success";
        case Result::ConnectionError:
            return "ConnectionError";
        case Result::ProtocolError:
            return "ProtocolError";
        case Result::DataProcessingError:
            return "DataProcessingError";
    }
    return "?";
}

// Encodes the pairs as an HTML form body: the field "a b" with the value "1&2" becomes
// "a+b=1%262".
std::string EncodeForm(const FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, std::string_view s) {
        // The unsigned type keeps bytes above 127 positive, so the shift gives a valid index: C3
        // becomes "%C3".
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [k, v] : fields) {
        // Even an empty pair writes '=', so a non-empty result means that a pair came before.
        if (!out.empty()) out += '&';
        encode(out, k);
        out += '=';
        encode(out, v);
    }
    return out;
}

float WebRequestAsyncOperation::progress() const {
    if (request_) return request_->downloadProgress();
    // Reached after the request was destroyed; its destructor marks the operation done, so this
    // gives 1.
    return done_ ? 1.0f : 0.0f;
}

void WebRequestAsyncOperation::OnCompleted(std::function<void(WebRequestAsyncOperation&)> cb) {
    if (!cb) return;
    // A callback added after completion would otherwise never run, since the list is fired just
    // once.
    if (done_) {
        Guarded("web request completion callback", [&] { cb(*this); });
        return;
    }
    callbacks_.push_back(std::move(cb));
}

void WebRequestAsyncOperation::Fire() {
    // The list is moved out first because a callback may destroy the request, whose destructor
    // clears callbacks_ in the middle of the loop.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : callbacks) {
        Guarded("web request completion callback", [&] { cb(*this); });
    }
}

WebRequest::WebRequest(std::string url, std::string method)
    : WebRequest(std::move(url), std::move(method), nullptr, nullptr) {}

WebRequest::WebRequest(std::string url, std::string method,
                       std::unique_ptr<DownloadHandler> download,
                       std::unique_ptr<UploadHandlerRaw> upload)
    : url_(std::move(url)), download_(std::move(download)), upload_(std::move(upload)) {
    // Goes through the setter so that a bad method throws here too.
    SetMethod(std::move(method));
}

WebRequest::~WebRequest() {
    if (transfer_) {
        if (!done_) {
            // Comes first, because the I/O thread may still be reading the upload body or calling
            // the download handler, and both are destroyed with this object.
            detail::IoService::Get().Cancel(transfer_, true);
            if (download_) RequestAccess::Abandon(*download_, true);
        }
        // Tasks still in the queue hold the transfer and now find no owner, so they do nothing.
        transfer_->owner = nullptr;
    }
    // Callers may keep the operation longer than the request. It then reads as done with no
    // request, and callbacks that have not fired are dropped.
    if (operation_) {
        operation_->request_ = nullptr;
        operation_->done_ = true;
        operation_->callbacks_.clear();
    }
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_unique<WebRequest>(std::move(url), std::string(kGet),
                                        std::make_unique<DownloadHandlerBuffer>(), nullptr);
}

std::unique_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::make_unique<WebRequest>(std::move(url), std::string(kHead), nullptr, nullptr);
}

std::unique_ptr<WebRequest> WebRequest::PostForm(std::string url, const FormFields& fields) {
    auto upload = std::make_unique<UploadHandlerRaw>(EncodeForm(fields));
    upload->contentType = "application/x-www-form-urlencoded";
    return std::make_unique<WebRequest>(std::move(url), std::string(kPost),
                                        std::make_unique<DownloadHandlerBuffer>(),
                                        std::move(upload));
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string_view body,
                                             std::string_view contentType) {
    auto upload = std::make_unique<UploadHandlerRaw>(body);
    upload->contentType = std::string(contentType);
    return std::make_unique<WebRequest>(std::move(url), std::string(kPost),
                                        std::make_unique<DownloadHandlerBuffer>(),
                                        std::move(upload));
}

// A request is good for one send: sent_ is never reset. This also keeps the settings fixed while
// the I/O thread uses them.
void WebRequest::RequireNotSent(const char* what) const {
    if (sent_) throw std::logic_error(std::string(what) + " after the request was sent");
}

void WebRequest::SetUrl(std::string url) {
    RequireNotSent("SetUrl");
    url_ = std::move(url);
}

void WebRequest::SetMethod(std::string method) {
    RequireNotSent("SetMethod");
    if (!IsToken(method)) throw std::invalid_argument("invalid HTTP method \"" + method + "\"");
    method_ = std::move(method);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    RequireNotSent("SetRequestHeader");
    if (!IsToken(name)) {
        throw std::invalid_argument("invalid header name \"" + std::string(name) + "\"");
    }
    // The explicit length of 3 puts the zero byte into the set; built from the bare literal, the
    // view would stop before it.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("header value of " + std::string(name) +
                                    " contains a line break");
    }
    for (auto& [k, v] : requestHeaders_) {
        if (IEquals(k, name)) {
            // Setting a name again replaces the value and keeps the spelling and position of the
            // first call.
            v = std::string(value);
            return;
        }
    }
    requestHeaders_.emplace_back(std::string(name), std::string(value));
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
    for (auto& [k, v] : requestHeaders_) {
        if (IEquals(k, name)) return v;
    }
    // An absent header and one with an empty value look the same to the caller.
    return {};
}

void WebRequest::SetTimeout(int seconds) {
    // The long long factor prevents overflow: 3000000 seconds are 3000000000 ms, too many for a
    // 32-bit int. Negative values become 0, which means no limit.
    SetTimeout(std::chrono::milliseconds(std::max(seconds, 0) * 1000LL));
}

void WebRequest::SetTimeout(std::chrono::milliseconds timeout) {
    RequireNotSent("SetTimeout");
    timeout_ = std::max(timeout, std::chrono::milliseconds(0));
}

void WebRequest::SetRedirectLimit(int limit) {
    RequireNotSent("SetRedirectLimit");
    redirectLimit_ = std::max(limit, 0);
}

void WebRequest::SetDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
    RequireNotSent("SetDownloadHandler");
    download_ = std::move(handler);
}

void WebRequest::SetUploadHandler(std::unique_ptr<UploadHandlerRaw> handler) {
    RequireNotSent("SetUploadHandler");
    upload_ = std::move(handler);
}

// Throws if called twice, but bad URLs and handlers that cannot start are reported through the
// returned operation. The caller thus has one place to look for failures and time to attach a
// callback.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    RequireNotSent("SendWebRequest");
    sent_ = true;
    transfer_ = std::make_shared<detail::RequestTransfer>(this);
    operation_ = std::make_shared<WebRequestAsyncOperation>(this);
    auto& t = *transfer_;
    CURL* e = t.easy();

    CURLU* parsed = curl_url();
    // With no flags given, libcurl rejects a URL that lacks a scheme instead of guessing one.
    bool valid = parsed && curl_url_set(parsed, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK;
    std::string scheme;
    if (valid) {
        char* s = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) scheme = s;
        curl_free(s);
    }
    curl_url_cleanup(parsed);
    if (!valid) {
        FailEarly(Result::ConnectionError, "Invalid URL");
        return operation_;
    }
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        FailEarly(Result::ConnectionError, "Unsupported protocol");
        return operation_;
    }

    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect may lead to http or https but not to a file, so a server's answer cannot turn
    // into a local read.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With a limit of 0 the redirect answer itself becomes the result, and as a status below 400
    // it counts as Success.
    t.followRedirects = redirectLimit_ > 0;
    t.canPause = scheme != "file";
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(redirectLimit_));
    if (timeout_.count() > 0) {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    }

    // The order of these cases matters. HEAD wins over an upload, and a body is sent through the
    // POST options whatever the method; for PUT, say, the custom request then just replaces the
    // verb.
    if (method_ == kHead) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (upload_ || method_ == kPost) {
        auto body = upload_ ? upload_->data() : std::span<const std::byte>();
        // The body stays owned by upload_; the destructor stops the transfer before it goes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // libcurl does not copy the body. A null pointer would make it ask its read callback for
        // data, so an empty body still passes a valid pointer.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                         body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        if (method_ != kPost) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
    } else if (method_ == kGet) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
    }

    bool hasContentType = false;
    for (auto& [k, v] : requestHeaders_) {
        t.headerList = curl_slist_append(t.headerList, (k + ": " + v).c_str());
        hasContentType = hasContentType || IEquals(k, "Content-Type");
    }
    // A Content-Type set by the caller takes precedence over the one the upload handler carries.
    if (upload_ && !hasContentType && !upload_->contentType.empty()) {
        t.headerList =
            curl_slist_append(t.headerList, ("Content-Type: " + upload_->contentType).c_str());
    }
    // No "100-continue" round trip before bodies.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    // Prepare runs before the start, so a handler that cannot begin fails the request without any
    // network traffic. Its own error text is preferred to the exception's.
    if (download_) {
        bool prepared = false;
        std::string why = "Download handler could not start";
        try {
            prepared = RequestAccess::Prepare(*download_);
        } catch (const std::exception& ex) {
            why = ex.what();
        }
        if (!prepared) {
            FailEarly(Result::DataProcessingError,
                      download_->error().empty() ? why : download_->error());
            return operation_;
        }
        t.handler = download_.get();
        t.handlerOnMain = RequestAccess::OnMain(*download_);
        if (t.handlerOnMain) {
            auto& buffer = RequestAccess::Buffer(static_cast<DownloadHandlerScript&>(*download_));
            // Four script buffers, but at least 262144 bytes: a buffer of 4096 would give 16384
            // and is raised to the minimum, while one of 100000 gives 400000.
            t.pendingLimit = std::max<size_t>(buffer.size() * 4, 256 * 1024);
        }
    }
    // Has to come last: from here the I/O thread reads the handler settings and limits above
    // without a lock.
    detail::IoService::Get().Start(transfer_);
    return operation_;
}

// The failure is posted rather than reported at once, so SendWebRequest can return and the caller
// can add a callback first. By the time the task runs the request may be gone or aborted; both are
// checked.
void WebRequest::FailEarly(Result result, std::string error) {
    auto t = transfer_;
    PostToMain([t, result, error = std::move(error)]() mutable {
        if (!t->owner || t->owner->done_) return;
        t->owner->Finish(result, std::move(error));
        t->owner->FireCompleted();
    });
}

void WebRequest::Abort() {
    if (!sent_ || done_) return;
    // Stops the transfer before the waiting data is dropped and the handler abandoned, so that the
    // steps below have the last word.
    detail::IoService::Get().Cancel(transfer_, true);
    {
        std::lock_guard lock(transfer_->mutex);
        transfer_->pending.clear();
        transfer_->pendingBytes = 0;
    }
    if (download_) RequestAccess::Abandon(*download_, true);
    Finish(Result::ConnectionError, "Request aborted");
    auto t = transfer_;
    // The state changes at once, but callbacks wait for the next pump, so they do not run inside
    // the caller's Abort. Delivery or finish tasks already queued see done_ and return.
    PostToMain([t] {
        if (t->owner) t->owner->FireCompleted();
    });
}

// Stores the outcome without notifying, which lets Abort put the callbacks off while other paths
// fire them straight away.
void WebRequest::Finish(Result result, std::string error) {
    done_ = true;
    result_ = result;
    error_ = std::move(error);
    if (operation_) operation_->done_ = true;
}

void WebRequest::FireCompleted() {
    // Abort and a hook that aborts during delivery can both lead here; the flag keeps callbacks to
    // one round.
    if (completedFired_) return;
    completedFired_ = true;
    // Keep the operation alive: a callback may destroy this request.
    if (auto op = operation_) op->Fire();
}

// Passes the waiting items to a main-thread handler. Runs as a posted task, and once more from
// OnTransferFinished to pick up the rest.
void WebRequest::DeliverPending() {
    if (done_ || !download_) return;
    auto t = transfer_;
    std::deque<detail::RequestTransfer::Item> items;
    {
        std::lock_guard lock(t->mutex);
        // Taking the whole list and clearing the flag under one lock lets the I/O thread add data
        // and post a new delivery while the hooks run.
        items.swap(t->pending);
        t->deliveryPosted = false;
    }
    auto& script = static_cast<DownloadHandlerScript&>(*download_);
    auto& buffer = RequestAccess::Buffer(script);
    size_t taken = 0;
    bool ok = true;
    std::string why;
    try {
        for (auto& item : items) {
            if (item.isLength) {
                RequestAccess::Length(script, item.length);
            } else {
                taken += item.bytes.size();
                std::span<const std::byte> rest = item.bytes;
                while (ok && !rest.empty()) {
                    std::span<const std::byte> piece = rest;
                    // Data is cut to the script's buffer: with 4096 bytes, an item of 10000
                    // arrives as 4096, 4096 and 1808. With an empty buffer the item is passed on
                    // whole.
                    if (!buffer.empty()) {
                        size_t n = std::min(rest.size(), buffer.size());
                        std::copy_n(rest.begin(), n, buffer.begin());
                        piece = std::span<const std::byte>(buffer.data(), n);
                    }
                    ok = RequestAccess::Receive(script, piece);
                    rest = rest.subspan(std::min(rest.size(), piece.size()));
                }
            }
            // A hook may have called Abort, after which the remaining items must not reach the
            // handler.
            if (!ok || done_) break;
        }
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    }
    if (done_) return;  // a hook aborted the request
    if (!ok) {
        // The transfer is stopped before the handler is abandoned. The message comes from the
        // exception, then from the handler's error, then from the general text.
        detail::IoService::Get().Cancel(t, true);
        RequestAccess::Abandon(script, false);
        if (why.empty()) why = script.error();
        if (why.empty()) why = "Download handler stopped receiving data";
        Finish(Result::DataProcessingError, std::move(why));
        FireCompleted();
        return;
    }
    bool resume = false;
    {
        std::lock_guard lock(t->mutex);
        // Subtracted after the hooks ran, so data still being processed counts towards the limit.
        // The min keeps the unsigned counter from wrapping.
        t->pendingBytes -= std::min(taken, t->pendingBytes);
        if (t->paused && t->pendingBytes < t->pendingLimit) {
            t->paused = false;
            resume = true;
        }
    }
    // Called after the lock is released; clearing paused above means one resume for each pause.
    if (resume) detail::IoService::Get().Resume(t);
}

void WebRequest::OnTransferFinished() {
    if (done_) return;
    auto t = transfer_;
    if (download_ && t->handlerOnMain) {
        // Data may have arrived after the last delivery, and the handler must have all of it
        // before Complete. A failure in here finishes the request, hence the second check.
        DeliverPending();
        if (done_) return;
    }
    if (t->code == CURLE_OK) {
        if (download_) {
            std::string why;
            try {
                RequestAccess::Complete(*download_);
            } catch (const std::exception& e) {
                why = e.what();
            }
            // A handler can fail its final step by throwing or just by setting an error; either
            // makes a good transfer a DataProcessingError.
            if (why.empty()) why = download_->error();
            if (!why.empty()) {
                Finish(Result::DataProcessingError, std::move(why));
                FireCompleted();
                return;
            }
        }
        long status;
        std::string statusLine;
        {
            std::lock_guard lock(t->mutex);
            status = t->status;
            statusLine = t->statusLine;
        }
        // The handler has already completed, so the body of an error answer stays readable. A file
        // has no status line, leaves the status at 0 and counts as Success.
        if (status >= 400) {
            Finish(Result::ProtocolError, statusLine);
        } else {
            Finish(Result::Success, {});
        }
        FireCompleted();
        return;
    }
    if (download_) RequestAccess::Abandon(*download_, t->cancelled);
    // Tested before the curl code, which in this case describes just the refused write.
    if (t->handlerFailed) {
        std::string why = download_ ? download_->error() : std::string();
        Finish(Result::DataProcessingError,
               why.empty() ? std::string("Download handler stopped receiving data") : why);
    } else if (t->code == CURLE_OPERATION_TIMEDOUT) {
        Finish(Result::ConnectionError, "Request timeout");
    } else {
        Finish(Result::ConnectionError, t->message);
    }
    FireCompleted();
}

long WebRequest::responseCode() const {
    if (!transfer_) return 0;
    std::lock_guard lock(transfer_->mutex);
    // Stays 0 until the final head is in; skipped interim and redirect answers do not show up
    // here.
    return transfer_->status;
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    if (!transfer_) return {};
    std::lock_guard lock(transfer_->mutex);
    for (auto& [k, v] : transfer_->headers) {
        // When a field occurs several times, this gives the first; GetResponseHeaders has them
        // all.
        if (IEquals(k, name)) return v;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> WebRequest::GetResponseHeaders() const {
    if (!transfer_) return {};
    std::lock_guard lock(transfer_->mutex);
    return transfer_->headers;
}

float WebRequest::downloadProgress() const {
    if (done_) return 1.0f;
    if (!transfer_) return 0.0f;
    if (download_) {
        float p = RequestAccess::Progress(*download_);
        // A handler's own estimate comes first; a negative one falls through to received over
        // expected, so 300 of 1200 bytes give 0.25.
        if (p >= 0.0f) return std::min(p, 1.0f);
    }
    int64_t expected = transfer_->expected;
    // An unknown or zero length gives no ratio, and this also avoids dividing by zero.
    if (expected <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(transfer_->received) /
                                             static_cast<double>(expected)));
}

float WebRequest::uploadProgress() const {
    // Reads 1 for any finished request, also one that failed or had no body.
    if (done_) return 1.0f;
    if (!transfer_) return 0.0f;
    int64_t total = transfer_->uploadTotal;
    if (total <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(transfer_->uploaded) /
                                             static_cast<double>(total)));
}

uint64_t WebRequest::downloadedBytes() const {
    return transfer_ ? transfer_->received.load() : 0;
}

uint64_t WebRequest::uploadedBytes() const {
    // Clamped before the cast, since a negative count would become a huge unsigned number.
    return transfer_ ? static_cast<uint64_t>(std::max<int64_t>(transfer_->uploaded, 0)) : 0;
}

size_t PumpCompletions() {
    auto& q = Queue();
    std::vector<std::function<void()>> items;
    {
        std::lock_guard lock(q.mutex);
        // Tasks run without the lock, so they may post more. Those wait for the next call, which
        // keeps a task that posts itself from holding up the frame.
        items.swap(q.items);
    }
    for (auto& item : items) Guarded("web completion", item);
    return items.size();
}

// Pumps and tests once before looking at the clock, so a limit of 0 still gives finished work a
// chance. The condition runs without the queue's lock and may post.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto& q = Queue();
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PumpCompletions();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(q.mutex);
        // Short slices: the condition may also be changed by other threads.
        q.posted.wait_for(lock, std::chrono::milliseconds(5), [&] { return !q.items.empty(); });
    }
}

// Pumps the shared queue, so callbacks of other requests run here as well. None of them may
// destroy this request, because isDone is read again afterwards.
bool WaitForCompletion(const WebRequest& request, std::chrono::milliseconds limit) {
    return PumpUntil([&] { return request.isDone(); }, limit);
}

void SetErrorHandler(std::function<void(std::string_view)> handler) {
    auto& q = Queue();
    std::lock_guard lock(q.errorMutex);
    // An empty function brings back the output to stderr.
    q.errorHandler = std::move(handler);
}

}  // namespace engine::web
