/*
 * Runs curl transfers on one background thread, so that callers do not drive curl themselves.
 * Start, Cancel and Resume queue a command and wake that thread; its loop applies the queued
 * commands, lets curl do the I/O, reports finished transfers, fails stalled ones and then sleeps.
 * Curl's callbacks lead into the virtual methods of Transfer and refresh the activity time that
 * the stall check reads. The mutex guards the queue, the tickets and the stop flags, while the
 * state flags of a transfer belong to the I/O thread as long as it runs.
 */
#include "engine/web/curl_io.h"

#include "engine/web/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/guard.h"

namespace engine::web::detail {

namespace {

using Clock = std::chrono::steady_clock;

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t r = t->OnBody(data, size * count);
    // A pause only switches the watchdog off. Any other result restarts the idle time but leaves
    // responded_ alone, since only header lines set it.
    if (r == CURL_WRITEFUNC_PAUSE) {
        t->NotePaused();
    } else {
        t->NoteActivity(false);
    }
    return r;
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    auto* t = static_cast<Transfer*>(user);
    t->NoteActivity(true);
    t->OnHeaderLine(line);
    // Curl takes any other count as an error, so the line end is included: "A: b\r\n" reaches
    // OnHeaderLine as 4 characters, yet 6 is returned.
    return n;
}

int ProgressCallback(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                     curl_off_t ulNow) {
    static_cast<Transfer*>(user)->OnProgress(dlTotal, dlNow, ulTotal, ulNow);
    // A nonzero result would make curl abort the transfer.
    return 0;
}

}  // namespace

Transfer::Transfer() : easy_(curl_easy_init()) {
    if (!easy_) throw std::bad_alloc();
    // Lets Run find the Transfer again from the easy handle in a curl message.
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    // Keeps curl from using signals for timeouts, which do not mix with several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // Curl leaves progress reporting off by default; without this ProgressCallback would not be
    // called.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
}

Transfer::~Transfer() {
    // The handle must be out of the multi handle by now. The reference in active ensures that,
    // because Remove detaches the handle before dropping it.
    curl_easy_cleanup(easy_);
}

void Transfer::NoteActivity(bool header) {
    lastActivity_ = Clock::now();
    if (header) responded_ = true;
}

struct IoService::Impl {
    struct Command {
        enum class Kind { Start, Cancel, Resume } kind;
        std::shared_ptr<Transfer> transfer;
    };

    CURLM* multi = nullptr;
    std::mutex mutex;
    std::condition_variable processed;
    std::vector<Command> commands;
    // Counts only commands pushed with a ticket pointer, which means cancels; starts and resumes
    // do not advance it.
    uint64_t queuedTicket = 0;
    uint64_t processedTicket = 0;
    bool stopping = false;
    bool exited = false;
    std::thread::id ioThread;
    std::thread thread;
    // I/O thread only.
    std::vector<std::shared_ptr<Transfer>> active;

    // False once the I/O thread has gone (process exit): the caller handles it inline.
    bool Push(Command command, uint64_t* ticket) {
        {
            std::lock_guard lock(mutex);
            if (exited) return false;
            commands.push_back(std::move(command));
            if (ticket) *ticket = ++queuedTicket;
        }
        // Ends a running curl_multi_poll, or makes the next one return at once, so a command
        // pushed just before the sleep is not delayed.
        curl_multi_wakeup(multi);
        return true;
    }

    static void Finish(Transfer& t, CURLcode code, std::string_view message, bool cancelled) {
        // The flags change before OnFinished runs, so a later Start or Cancel of this transfer
        // finds it finished and does not report it twice.
        t.active_ = false;
        t.finished_ = true;
        Guarded(LogType::Exception, "web: transfer completion failed: ", [&] {
            t.OnFinished(code, message, cancelled);
        });
    }

    // Pass a reference held outside active: erasing shifts the elements, and t must keep the
    // transfer alive for the Finish that follows.
    void Remove(const std::shared_ptr<Transfer>& t) {
        curl_multi_remove_handle(multi, t->easy());
        active.erase(std::remove(active.begin(), active.end(), t), active.end());
    }

    void Process(Command& c) {
        Transfer& t = *c.transfer;
        switch (c.kind) {
            case Command::Kind::Start: {
                // A transfer cancelled before its start is already finished here and never reaches
                // curl.
                if (t.finished_ || t.active_) return;
                CURLMcode rc = curl_multi_add_handle(multi, t.easy());
                if (rc != CURLM_OK) {
                    Finish(t, CURLE_FAILED_INIT, curl_multi_strerror(rc), false);
                    return;
                }
                t.active_ = true;
                t.lastActivity_ = Clock::now();
                active.push_back(c.transfer);
                return;
            }
            case Command::Kind::Cancel:
                if (t.active_) Remove(c.transfer);
                if (!t.finished_) Finish(t, CURLE_ABORTED_BY_CALLBACK, "Request aborted", true);
                return;
            case Command::Kind::Resume:
                if (t.active_ && t.paused_) {
                    // Cleared before curl_easy_pause, because that call may deliver the held bytes
                    // at once and OnBody may pause again. The idle time restarts too, so the pause
                    // itself does not count as silence.
                    t.paused_ = false;
                    t.lastActivity_ = Clock::now();
                    curl_easy_pause(t.easy(), CURLPAUSE_CONT);
                }
                return;
        }
    }

    void Run() {
        for (;;) {
            std::vector<Command> batch;
            uint64_t ticket;
            bool stop;
            {
                std::lock_guard lock(mutex);
                batch.swap(commands);
                // Taken under the same lock as the batch, so it covers exactly the cancels in it.
                // If the batch holds ticket 1 and another cancel arrives during processing, that
                // one gets 2 and its caller waits for the next pass.
                ticket = queuedTicket;
                stop = stopping;
            }
            for (auto& c : batch) Process(c);
            {
                std::lock_guard lock(mutex);
                processedTicket = ticket;
            }
            processed.notify_all();
            if (stop) {
                // Iterates over a copy, since Remove changes active.
                auto left = active;
                for (auto& t : left) {
                    Remove(t);
                    Finish(*t, CURLE_ABORTED_BY_CALLBACK, "Shutting down", true);
                }
                std::lock_guard lock(mutex);
                exited = true;
                processed.notify_all();
                return;
            }

            int running = 0;
            // Runs the body, header and progress callbacks on this thread.
            curl_multi_perform(multi, &running);
            while (CURLMsg* msg = curl_multi_info_read(multi, &running)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                auto it = std::find_if(active.begin(), active.end(),
                                       [raw](const auto& p) { return p.get() == raw; });
                if (it == active.end()) continue;
                auto t = *it;
                // Read before Remove, because the message does not survive taking its handle out
                // of the multi handle.
                CURLcode code = msg->data.result;
                Remove(t);
                std::string message = t->errorBuffer_;
                if (message.empty() && code != CURLE_OK) message = curl_easy_strerror(code);
                Finish(*t, code, message, false);
            }

            // Stall watchdog, and how long the poll may sleep.
            auto now = Clock::now();
            long waitMs = 1000;
            long curlMs = -1;
            curl_multi_timeout(multi, &curlMs);
            // A negative value means curl has no timer pending, so the one-second cap stands.
            if (curlMs >= 0) waitMs = std::min(waitMs, curlMs);
            auto snapshot = active;
            for (auto& t : snapshot) {
                auto limit = t->responded_ ? t->stallTimeout : t->responseTimeout;
                if (limit.count() <= 0 || t->paused_) continue;
                auto idle =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - t->lastActivity_);
                if (idle >= limit) {
                    Remove(t);
                    Finish(*t, CURLE_OPERATION_TIMEDOUT,
                           (t->responded_ ? "No data received for " : "No response within ") +
                               std::to_string(limit.count()) + " ms",
                           false);
                } else {
                    // Sleeps until just past the nearest deadline: with a limit of 300000 ms and
                    // 299400 ms idle, the wait is at most 601 ms.
                    waitMs = std::min<long>(waitMs, static_cast<long>((limit - idle).count()) + 1);
                }
            }
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max(waitMs, 0L)), nullptr);
        }
    }
};

IoService& IoService::Get() {
    static IoService service;
    return service;
}

IoService::IoService() : impl_(std::make_unique<Impl>()) {
    // Statics built before this one are destroyed after it: completions posted while the
    // I/O thread shuts down still find the queue and the pool alive.
    EnsureMainQueue();
    WorkerPool::Shared();
    // Must precede the other curl calls, and the multi handle must exist before the thread that
    // uses it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    impl_->thread = std::thread([this] { impl_->Run(); });
    impl_->ioThread = impl_->thread.get_id();
}

IoService::~IoService() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    curl_multi_wakeup(impl_->multi);
    // The loop still uses the multi handle while it finishes the remaining transfers, so cleanup
    // has to wait for the join.
    impl_->thread.join();
    curl_multi_cleanup(impl_->multi);
    curl_global_cleanup();
}

bool IoService::OnIoThread() const {
    return std::this_thread::get_id() == impl_->ioThread;
}

void IoService::Start(std::shared_ptr<Transfer> transfer) {
    // The argument is moved into the command even when Push refuses it, so this copy keeps the
    // transfer for Finish, which then runs OnFinished on the calling thread.
    auto keep = transfer;
    if (!impl_->Push({Impl::Command::Kind::Start, std::move(transfer)}, nullptr)) {
        Impl::Finish(*keep, CURLE_FAILED_INIT, "Shutting down", false);
    }
}

void IoService::Resume(const std::shared_ptr<Transfer>& transfer) {
    impl_->Push({Impl::Command::Kind::Resume, transfer}, nullptr);
}

// With wait, the caller must not hold a lock that the transfer's callbacks need: the I/O thread
// would block on it and never reach the ticket.
void IoService::Cancel(const std::shared_ptr<Transfer>& transfer, bool wait) {
    uint64_t ticket = 0;
    if (!impl_->Push({Impl::Command::Kind::Cancel, transfer}, &ticket)) return;
    // The I/O thread cannot wait for itself; it processes the command on its next pass.
    if (!wait || OnIoThread()) return;
    std::unique_lock lock(impl_->mutex);
    // Testing exited as well releases callers whose command came too late for the last batch.
    impl_->processed.wait(lock, [&] { return impl_->exited || impl_->processedTicket >= ticket; });
}

}  // namespace engine::web::detail
