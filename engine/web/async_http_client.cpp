/*
 * Downloads one file at a time per client over HTTP with libcurl, reporting progress and the
 * outcome through handlers. DownloadFileAsync checks the URL, opens the target and hands a
 * FileTransfer to the IoService; the transfer's callbacks write the body and record status and
 * length. Progress and completion are posted to the client's serial queue, where handlers run with
 * the mutex released. State is shared, so queued jobs can outlive the client object, and the
 * transfer pointer in it decides whether a result still counts: once Dispose has taken it, a late
 * completion is dropped.
 */
#include "engine/web/async_http_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/web/curl_io.h"
#include "engine/web/worker_pool.h"

namespace engine::web {

namespace {

// Declared early because State holds a transfer and the transfer in turn refers to State.
class FileTransfer;

// The cast matters: isalnum is undefined for negative char values.
bool IsTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A line break in the value would start another header, and a NUL would cut the line short when it
// is passed on as a C string. The explicit length 3 makes the NUL part of the searched set.
bool ValidHeader(std::string_view name, std::string_view value) {
    return !name.empty() && std::all_of(name.begin(), name.end(), IsTokenChar) &&
           value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

struct AsyncHttpClient::State : std::enable_shared_from_this<AsyncHttpClient::State> {
    // Guards the fields below it except queue, which is set once and used without the lock.
    std::mutex mutex;
    std::shared_ptr<SerialQueue> queue = SerialQueue::Create();
    // Held by shared_ptr so that a job can copy the pointer under the lock and call the handler
    // after releasing it, even if the handler is replaced meanwhile.
    std::shared_ptr<std::function<void(const DownloadProgress&)>> progress;
    std::shared_ptr<std::function<void(const DownloadCompletion&)>> completed;
    std::chrono::milliseconds timeout{100'000};
    std::chrono::milliseconds readWriteTimeout{300'000};
    // Complete "Name: value" lines, kept from one download to the next.
    std::vector<std::string> headers;
    // Set from the start of a download until its completion job runs. Jobs compare it with their
    // own transfer to spot a stale result.
    std::shared_ptr<FileTransfer> transfer;
    bool busy = false;
    bool disposed = false;

    void Complete(DownloadCompletion completion, const FileTransfer* from);
};

namespace {

// Receives one response into an open file. It refers to its State weakly, because State owns the
// transfer and a strong reference back would keep both alive.
class FileTransfer final : public detail::Transfer {
  public:
    FileTransfer(std::weak_ptr<AsyncHttpClient::State> owner, std::FILE* file, std::string fileName)
        : owner_(std::move(owner)), file_(file), fileName_(std::move(fileName)) {}

    // Closes the file if OnFinished did not. The header list is freed no earlier than this because
    // libcurl uses the list without copying it.
    ~FileTransfer() override {
        if (file_) std::fclose(file_);
        curl_slist_free_all(headerList);
    }

    // Returning n accepts the data; a smaller count tells libcurl that the write failed and ends
    // the transfer. The reason is kept in writeError_ for OnFinished.
    size_t OnBody(const char* data, size_t n) override {
        // An error page is not the file.
        if (status_ >= 400) return n;
        if (std::fwrite(data, 1, n, file_) != n) {
            writeError_ = "Cannot write " + fileName_ + ": " + std::strerror(errno);
            return 0;
        }
        received_ += n;
        // length_ belongs to the I/O thread, so progress jobs read this atomic copy.
        reportedLength_ = length_;
        ScheduleProgress();
        return n;
    }

    void OnHeaderLine(std::string_view line) override {
        // A new status line begins a new response, for example after a redirect, so the length of
        // the previous one is forgotten. "HTTP/1.1 404 Not Found" gives status 404 and text "404
        // Not Found".
        if (line.starts_with("HTTP/")) {
            auto sp = line.find(' ');
            status_ = sp == std::string_view::npos
                          ? 0
                          : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
            statusText_ =
                sp == std::string_view::npos ? std::string(line) : std::string(line.substr(sp + 1));
            length_ = -1;
            return;
        }
        constexpr std::string_view kLength = "content-length:";
        if (line.size() > kLength.size()) {
            std::string head(line.substr(0, kLength.size()));
            // Header names are case-insensitive.
            std::transform(head.begin(), head.end(), head.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (head == kLength) {
                std::string v(line.substr(kLength.size()));
                char* end = nullptr;
                long long n = std::strtoll(v.c_str(), &end, 10);
                while (end && (*end == ' ' || *end == '\t')) ++end;
                // Just blanks may follow the digits, so the line must arrive without its line
                // ending. Otherwise the length stays at -1, meaning unknown.
                if (end && *end == '\0' && n >= 0) length_ = n;
            }
        }
    }

    void OnFinished(CURLcode code, std::string_view message, bool cancelled) override {
        DownloadCompletion c;
        c.cancelled = cancelled;
        c.statusCode = status_;
        bool closeFailed = false;
        // Closed before the completion is reported, so the handler finds the file flushed.
        // Buffered data may fail to reach the disk as late as here, hence both results are
        // checked.
        if (file_) {
            closeFailed = std::fflush(file_) != 0;
            closeFailed = std::fclose(file_) != 0 || closeFailed;
            file_ = nullptr;
        }
        // The order sets which cause is named. A failed write also makes libcurl return an error
        // code, so the more exact writeError_ is tested first. No error and no cancellation means
        // success.
        if (cancelled) {
            // Nothing else to say.
        } else if (!writeError_.empty()) {
            c.error = writeError_;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            c.error = "Timed out: " + std::string(message);
        } else if (code != CURLE_OK) {
            c.error = std::string(message);
        } else if (status_ >= 400) {
            c.error = "HTTP error " + statusText_;
        } else if (closeFailed) {
            c.error = "Cannot write " + fileName_ + ": " + std::strerror(errno);
        }
        if (auto owner = owner_.lock()) owner->Complete(std::move(c), this);
    }

    // Keeps at most one report waiting: chunks that arrive meanwhile just raise the counters, and
    // the waiting job reads the latest values.
    void ScheduleProgress() {
        if (progressPending_.exchange(true)) return;
        auto owner = owner_.lock();
        if (!owner) return;
        auto self = std::static_pointer_cast<FileTransfer>(shared_from_this());
        owner->queue->Post([self, weak = owner_] {
            // Cleared before received_ is read, so a chunk arriving after that read can post a new
            // report. The other way round, the last bytes could go unreported.
            self->progressPending_ = false;
            auto s = weak.lock();
            if (!s) return;
            DownloadProgress p;
            p.bytesReceived = self->received_;
            // A report racing the reset above may find nothing new: say nothing then.
            if (p.bytesReceived == self->lastReported_) return;
            self->lastReported_ = p.bytesReceived;
            p.totalBytesToReceive = self->reportedLength_;
            // With an unknown or zero length the percentage keeps its default. 500 of 2000 bytes
            // gives 25, and the cap holds it at 100 if more arrives than was announced.
            if (p.totalBytesToReceive > 0) {
                p.progressPercentage = static_cast<int>(std::min<uint64_t>(
                    100, p.bytesReceived * 100 / static_cast<uint64_t>(p.totalBytesToReceive)));
            }
            std::shared_ptr<std::function<void(const DownloadProgress&)>> handler;
            {
                std::lock_guard lock(s->mutex);
                handler = s->progress;
            }
            if (handler && *handler) (*handler)(p);
        });
    }

    curl_slist* headerList = nullptr;

  private:
    std::weak_ptr<AsyncHttpClient::State> owner_;
    // Owned by the transfer; null when opening failed and again once OnFinished has closed it.
    std::FILE* file_;
    std::string fileName_;
    // I/O thread.
    long status_ = 0;
    std::string statusText_;
    int64_t length_ = -1;
    std::string writeError_;
    // Read by progress reports on pool threads.
    std::atomic<uint64_t> received_{0};
    std::atomic<int64_t> reportedLength_{-1};
    std::atomic<bool> progressPending_{false};
    // Only touched by this client's serial queue.
    uint64_t lastReported_ = 0;
};

}  // namespace

// Moves the result from the I/O thread to the serial queue. The from pointer is compared but not
// dereferenced.
void AsyncHttpClient::State::Complete(DownloadCompletion completion, const FileTransfer* from) {
    {
        std::lock_guard lock(mutex);
        if (transfer.get() != from) return;
    }
    auto self = shared_from_this();
    queue->Post([self, completion = std::move(completion), from] {
        std::shared_ptr<std::function<void(const DownloadCompletion&)>> handler;
        {
            std::lock_guard lock(self->mutex);
            // Checked again because Dispose may have taken the transfer while this job waited.
            if (self->transfer.get() != from) return;
            // Not busy any more before the handler runs, so it can start the next download.
            self->transfer.reset();
            self->busy = false;
            handler = self->completed;
        }
        if (handler && *handler) (*handler)(completion);
    });
}

AsyncHttpClient::AsyncHttpClient() : state_(std::make_shared<State>()) {}

AsyncHttpClient::~AsyncHttpClient() {
    Dispose();
}

void AsyncHttpClient::SetTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(state_->mutex);
    // At least 1 ms, since libcurl reads a connect timeout of 0 as its own default. The value is
    // copied when a download starts, so a running one is unaffected.
    state_->timeout = std::max(timeout, std::chrono::milliseconds(1));
}

void AsyncHttpClient::SetReadWriteTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(state_->mutex);
    state_->readWriteTimeout = std::max(timeout, std::chrono::milliseconds(1));
}

// Throws before the list is touched. The message gives the name but not the value.
void AsyncHttpClient::SetRequestHeader(std::string_view name, std::string_view value) {
    if (!ValidHeader(name, value)) {
        throw std::invalid_argument("invalid request header \"" + std::string(name) + "\"");
    }
    std::lock_guard lock(state_->mutex);
    state_->headers.push_back(std::string(name) + ": " + std::string(value));
}

// An empty function removes the handler. After Dispose the call has no effect.
void AsyncHttpClient::SetProgressHandler(std::function<void(const DownloadProgress&)> handler) {
    auto h =
        handler ? std::make_shared<std::function<void(const DownloadProgress&)>>(std::move(handler))
                : nullptr;
    std::lock_guard lock(state_->mutex);
    if (!state_->disposed) state_->progress = std::move(h);
}

void AsyncHttpClient::SetCompletedHandler(std::function<void(const DownloadCompletion&)> handler) {
    auto h =
        handler
            ? std::make_shared<std::function<void(const DownloadCompletion&)>>(std::move(handler))
            : nullptr;
    std::lock_guard lock(state_->mutex);
    if (!state_->disposed) state_->completed = std::move(h);
}

// Misuse throws from here: a bad URL, a disposed client or a download still running. Failures of
// the file or the network arrive through the completed handler instead.
void AsyncHttpClient::DownloadFileAsync(std::string_view url, std::filesystem::path file) {
    std::string urlText(url);
    CURLU* parsed = curl_url();
    // With flags 0 libcurl does not guess a scheme, so text without one is refused.
    bool valid = parsed && curl_url_set(parsed, CURLUPART_URL, urlText.c_str(), 0) == CURLUE_OK;
    std::string scheme;
    if (valid) {
        char* s = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) scheme = s;
        curl_free(s);
    }
    curl_url_cleanup(parsed);
    if (!valid || (scheme != "http" && scheme != "https")) {
        // The URL itself may carry secrets: name only the problem.
        throw std::invalid_argument("not an absolute http or https URL");
    }

    auto& s = *state_;
    std::shared_ptr<FileTransfer> t;
    {
        std::lock_guard lock(s.mutex);
        if (s.disposed) throw std::logic_error("DownloadFileAsync on a disposed client");
        // Tested before the file is opened, because mode "wb" empties an existing file at once and
        // a refused call must not do that.
        if (s.busy) throw std::logic_error("DownloadFileAsync while a download runs");

        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::string openError;
        if (!f) {
            openError = "Cannot open " + file.string() + " for writing: " + std::strerror(errno);
        }
        t = std::make_shared<FileTransfer>(state_, f, file.string());
        s.transfer = t;
        s.busy = true;
        if (!f) {
            // Reported like any other failure, and never from inside this call.
            DownloadCompletion c;
            c.error = std::move(openError);
            auto self = state_;
            // Does the work of Complete for a transfer that was not started. If Dispose has run in
            // between, the pointers differ and nothing is reported.
            s.queue->Post([self, c = std::move(c), raw = t.get()] {
                std::shared_ptr<std::function<void(const DownloadCompletion&)>> handler;
                {
                    std::lock_guard l(self->mutex);
                    if (self->transfer.get() != raw) return;
                    self->transfer.reset();
                    self->busy = false;
                    handler = self->completed;
                }
                if (handler && *handler) (*handler)(c);
            });
            return;
        }

        CURL* e = t->easy();
        curl_easy_setopt(e, CURLOPT_URL, urlText.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed, but a server cannot lead the download to a scheme other than
        // these two.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.timeout.count()));
        // libcurl copies the strings, while the list itself belongs to the transfer and lives as
        // long as it does.
        for (auto& h : s.headers) t->headerList = curl_slist_append(t->headerList, h.c_str());
        if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
        // The first timeout serves both as the connect limit above and as the response limit; the
        // read-write timeout becomes the stall limit.
        t->responseTimeout = s.timeout;
        t->stallTimeout = s.readWriteTimeout;
    }
    // Outside the lock: a transfer that finishes at once completes through the same lock.
    detail::IoService::Get().Start(t);
}

void AsyncHttpClient::CancelAsync() {
    std::shared_ptr<FileTransfer> t;
    {
        std::lock_guard lock(state_->mutex);
        t = state_->transfer;
    }
    // Called without the lock and without waiting. The client stays busy until the completion job
    // runs, and with no download this does nothing.
    if (t) detail::IoService::Get().Cancel(t, false);
}

bool AsyncHttpClient::isBusy() const {
    std::lock_guard lock(state_->mutex);
    return state_->busy;
}

void AsyncHttpClient::Dispose() {
    std::shared_ptr<FileTransfer> t;
    {
        std::lock_guard lock(state_->mutex);
        // Makes repeated calls harmless, including the one from the destructor after an explicit
        // Dispose.
        if (state_->disposed) return;
        state_->disposed = true;
        state_->progress.reset();
        state_->completed.reset();
        // With the pointer gone, the completion of the cancelled transfer fails the comparison in
        // Complete and is not reported.
        t = std::move(state_->transfer);
        state_->busy = false;
    }
    // Waiting lets the caller delete the target file right after.
    if (t) detail::IoService::Get().Cancel(t, true);
    state_->queue->Close();
}

}  // namespace engine::web
