/*
 * Runs downloads for the scripts through two queues and one worker thread. BeginDownload queues a
 * request, the worker turns it into a Transfer with its own web client, and the client's
 * completion handler checks the temporary file, moves it over the target and posts a result to the
 * second queue. The worker then turns that result into a text for the main thread, or into a fresh
 * download when the transfer was cancelled. Queues and transfer registry are static, so they
 * outlast a worker that Init replaces.
 */
#include "client/content/packages/update_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

#include "client/content/packages/safe_path.h"
#include "client/core/core_helper.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/service_slot.h"
#include "engine/core/log.h"
#include "engine/web/async_http_client.h"
#include "engine/web/interval_timer.h"
#include "engine/web/worker_pool.h"
#include "lua/binder.h"

namespace corva {

namespace {

namespace fs = std::filesystem;

// The asynchronous web client with a stall watchdog: a countdown that starts with the client,
// restarts at every progress report, and cancels the download when it runs out.
class WebClientEx {
  public:
    // With a timeout of 5000 ms the watchdog fires after 5 seconds of silence, while the client's
    // own limits lie at 10 seconds.
    explicit WebClientEx(std::chrono::milliseconds timeout)
        : _timeOutMs(timeout), _timer(timeout, false) {
        // The client's own limits are a backstop; the watchdog decides a stall.
        client.SetTimeout(timeout * 2);
        client.SetReadWriteTimeout(timeout * 2);
        _timer.SetElapsed([this] { _timer_Elapsed(); });
        _timer.Start();
    }
    ~WebClientEx() { Dispose(); }

    void OnDownloadProgressChanged() {
        _timer.Stop();
        _timer.Start();
    }
    void Dispose() {
        // The handler goes first, so a tick that comes in before Stop finds nothing to run on an
        // object being destroyed.
        _timer.SetElapsed({});
        _timer.Stop();
        client.Dispose();
    }

    engine::web::AsyncHttpClient client;

  private:
    void _timer_Elapsed() {
        // Clearing the handler keeps a later tick from cancelling again. The cancel comes back
        // through the completed handler, which queues the same request once more.
        _timer.SetElapsed({});
        client.CancelAsync();
    }

    std::chrono::milliseconds _timeOutMs;
    engine::web::IntervalTimer _timer;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The whole text must be a number: "12" gives 12, while "12a", "" and a value past int64_t throw.
int64_t ParseSize(const std::string& text) {
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        throw std::invalid_argument("size is not an integer: \"" + text + "\"");
    }
    return value;
}

}  // namespace

// One download from its request to its completion. evParams keeps the five request values so a
// cancelled download can be queued again unchanged, and filePathTmp stays empty until a temporary
// name has been acquired, which tells the error path whether there is one to release.
struct UpdateManager::Transfer {
    std::string relativePath;
    std::vector<std::string> evParams;
    std::string md5;
    int64_t size = 0;
    std::string filePath;
    std::string filePathTmp;
    std::unique_ptr<WebClientEx> client;
};

namespace {

// Running transfers, owned here until their completion.
struct TransferRegistry {
    std::mutex mutex;
    std::map<UpdateManager::Transfer*, std::shared_ptr<UpdateManager::Transfer>> running;
};

TransferRegistry& Registry() {
    // The pool the clients report on must outlive the transfers at exit.
    engine::web::WorkerPool::Shared();
    static TransferRegistry registry;
    return registry;
}

// Moves a transfer out of the registry and gives null when it is already gone, so one caller at
// most gets to finish it.
std::shared_ptr<UpdateManager::Transfer> TakeTransfer(UpdateManager::Transfer* t) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.running.find(t);
    if (it == r.running.end()) return nullptr;
    auto owned = std::move(it->second);
    r.running.erase(it);
    return owned;
}

// Why the finished temporary file may not replace the target, or "".
std::string CheckFinishedFile(const UpdateManager::Transfer& t) {
    std::error_code ec;
    const auto length = fs::file_size(t.filePathTmp, ec);
    if (ec) return "cannot read " + t.filePathTmp + ": " + ec.message();
    // A size of 0 or less skips this test, as an empty md5 skips the next one.
    if (t.size > 0 && static_cast<int64_t>(length) != t.size) {
        return "size mismatch: received " + std::to_string(length) + " bytes, expected " +
               std::to_string(t.size);
    }
    if (!t.md5.empty()) {
        std::ifstream in(t.filePathTmp, std::ios::binary);
        if (!in) return "cannot read " + t.filePathTmp;
        const std::string actual = CoreHelper::GetMD5(in);
        if (actual != Lower(t.md5))
            return "md5 mismatch: received " + actual + ", expected " + t.md5;
    }
    return {};
}

}  // namespace

UpdateManager& UpdateManager::GetInstance() {
    static ServiceSlot<UpdateManager> instance;
    return *instance.Get([] { return std::unique_ptr<UpdateManager>(new UpdateManager()); });
}

UpdateManager::~UpdateManager() {
    OnFinish();
}

size_t UpdateManager::RunningTransfers() {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.running.size();
}

size_t UpdateManager::QueuedEvents() {
    size_t n = 0;
    {
        std::lock_guard lock(m_lockObject);
        n += events.size();
    }
    std::lock_guard lock(mback_lockObject);
    return n + events_back.size();
}

void UpdateManager::Init(TextCallback progressCallback, TextCallback messageCallback,
                         TextCallback singleCompleteCallback) {
    syncBound = true;
    // The old worker has to be joined before thread is assigned below, since assigning to a
    // std::thread that is still joinable ends the process.
    OnFinish();
    onProgressCallback = std::move(progressCallback);
    onMessageCallback = std::move(messageCallback);
    onSingleCompleteCallback = std::move(singleCompleteCallback);
    // A new flag for each worker, shared with the thread by value, so resetting the member in
    // OnFinish cannot take it from under the loop.
    stopFlag = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([this, stop = stopFlag] { OnUpdate(stop); });
}

void UpdateManager::BeginDownload(const std::string& url, const std::string& localPath,
                                  const std::string& relativePath, const std::string& md5,
                                  int64_t size) {
    ThreadEvent ev;
    ev.Key = NotiConst::START_DOWNLOAD;
    ev.evParams = {url, localPath, relativePath, md5, std::to_string(size)};
    AddEvent(std::move(ev));
}

void UpdateManager::AddEvent(ThreadEvent ev) {
    std::lock_guard lock(m_lockObject);
    events.push_back(std::move(ev));
}

// Does nothing without a worker, so Init and the destructor call it unconditionally. It must not
// run on the worker, which would then join itself.
void UpdateManager::OnFinish() {
    if (!thread.joinable()) return;
    stopFlag->store(true);
    thread.join();
    stopFlag.reset();
}

void UpdateManager::OnUpdate(std::shared_ptr<std::atomic<bool>> stop) {
    while (!stop->load()) {
        // Each event is taken out under its queue's lock and handled outside it, so a
        // BeginDownload never waits behind a transfer being started.
        std::optional<ThreadEvent> request;
        {
            std::lock_guard lock(m_lockObject);
            if (!events.empty()) {
                request = std::move(events.front());
                events.pop_front();
            }
        }
        if (request) Handle(*request, true);
        // Looks again because starting a download can take a while; a result still queued is then
        // left for the next worker.
        if (stop->load()) break;
        std::optional<ThreadEvent> result;
        {
            std::lock_guard lock(mback_lockObject);
            if (!events_back.empty()) {
                result = std::move(events_back.front());
                events_back.pop_front();
            }
        }
        if (result) Handle(*result, false);
        // Polls: a pass handles at most one request and one result, then rests so an idle worker
        // does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sends an event to its handler by key. A cancel counts only from the result queue, where it
// restarts the download; in the request queue it is dropped, as are unknown keys. Exceptions end
// here in the log, because one leaving the thread function would end the process.
void UpdateManager::Handle(const ThreadEvent& ev, bool fromRequests) {
    try {
        if (ev.Key == NotiConst::UPDATE_MESSAGE) {
            OnMessageNotify(ev.evParams);
        } else if (ev.Key == NotiConst::COMPLETE_DOWNLOAD) {
            OnDownloadNotify(ev.evParams);
        } else if (ev.Key == NotiConst::START_DOWNLOAD ||
                   (!fromRequests && ev.Key == NotiConst::CALCEL_DOWNLOAD)) {
            OnDownloadFile(ev.evParams);
        }
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

void UpdateManager::PostBack(ThreadEvent ev) {
    std::lock_guard lock(mback_lockObject);
    events_back.push_back(std::move(ev));
}

void UpdateManager::OnDownloadFile(const std::vector<std::string>& parameters) {
    if (parameters.size() < 5) throw std::invalid_argument("StartDownload needs 5 parameters");
    auto t = std::make_shared<Transfer>();
    const std::string& url = parameters[0];
    t->filePath = parameters[1];
    t->relativePath = parameters[2];
    t->md5 = parameters[3];
    t->size = ParseSize(parameters[4]);
    t->evParams = parameters;
    try {
        if (t->filePath.empty()) throw std::invalid_argument("no local path for " + url);
        fs::create_directories(fs::path(t->filePath).parent_path());
        // Two transfers to one target never write the same temporary file.
        t->filePathTmp = packages::AcquireTempPath(t->filePath + ".qmztmp");
        t->client = std::make_unique<WebClientEx>(stallTimeout);
        // The handlers hold a plain pointer: they belong to the client that the transfer owns, so
        // a shared pointer in them would keep both alive in a cycle.
        Transfer* raw = t.get();
        auto& client = t->client->client;
        client.SetProgressHandler([raw](const engine::web::DownloadProgress& p) {
            // Restarts the watchdog before the text is built, for example "ui/a.png|512|2048" for
            // 512 of 2048 bytes.
            raw->client->OnDownloadProgressChanged();
            // The downloader's thread: the text goes to the main thread, which owns the manager.
            OnSyncEvent(NotiData(NotiConst::UPDATE_PROGRESS,
                                 raw->relativePath + "|" + std::to_string(p.bytesReceived) + "|" +
                                     std::to_string(p.totalBytesToReceive)));
        });
        client.SetCompletedHandler([raw](const engine::web::DownloadCompletion& c) {
            // Owned here until this handler returns; the client may be destroyed from inside.
            auto self = TakeTransfer(raw);
            if (!self) return;
            ThreadEvent ev;
            std::error_code ec;
            if (c.cancelled) {
                ev.Key = NotiConst::CALCEL_DOWNLOAD;
                ev.evParams = self->evParams;
                fs::remove(self->filePathTmp, ec);
            } else if (c.failed()) {
                ev.Key = NotiConst::UPDATE_MESSAGE;
                ev.evParams = {"FAILED", c.error, self->relativePath};
                fs::remove(self->filePathTmp, ec);
            } else if (std::string why = CheckFinishedFile(*self); !why.empty()) {
                ev.Key = NotiConst::UPDATE_MESSAGE;
                ev.evParams = {"FAILED", why, self->relativePath};
                fs::remove(self->filePathTmp, ec);
            } else if (!packages::ReplaceFile(self->filePathTmp, self->filePath, &why)) {
                // why is still in scope from the check above, which left it empty; ReplaceFile has
                // now filled it in.
                ev.Key = NotiConst::UPDATE_MESSAGE;
                ev.evParams = {"FAILED", "cannot replace " + self->filePath + ": " + why,
                               self->relativePath};
                fs::remove(self->filePathTmp, ec);
            } else {
                ev.Key = NotiConst::COMPLETE_DOWNLOAD;
                ev.evParams = {self->relativePath, self->md5, std::to_string(self->size)};
            }
            // Released after the file is removed or renamed and before the event is posted:
            // earlier, another transfer could take the name and lose its file; later, the retry
            // could find its own name still held.
            packages::ReleaseTempPath(self->filePathTmp);
            PostBack(std::move(ev));
        });
        {
            auto& r = Registry();
            std::lock_guard lock(r.mutex);
            // Registered before the start, because the completion may arrive on another thread
            // before DownloadFileAsync returns, and it gives up when it finds no entry.
            r.running.emplace(raw, t);
        }
        try {
            client.DownloadFileAsync(url, t->filePathTmp);
        } catch (...) {
            // Takes the entry out again, or a download that did not begin would stay counted as
            // running.
            TakeTransfer(raw);
            throw;
        }
    } catch (const std::exception& e) {
        if (!t->filePathTmp.empty()) packages::ReleaseTempPath(t->filePathTmp);
        engine::Log::Error(e.what());
        // Every transfer ends with a text for the scripts, also one that never started.
        PostBack(ThreadEvent{NotiConst::UPDATE_MESSAGE, {"FAILED", e.what(), t->relativePath}});
    }
}

// Only the first two values go out: {"FAILED", "timeout", "ui/a.png"} becomes "FAILED|timeout".
void UpdateManager::OnMessageNotify(const std::vector<std::string>& parameters) {
    if (parameters.size() < 2) throw std::invalid_argument("UpdateMessage needs 2 parameters");
    if (syncBound)
        OnSyncEvent(NotiData(NotiConst::UPDATE_MESSAGE, parameters[0] + "|" + parameters[1]));
}

void UpdateManager::OnDownloadNotify(const std::vector<std::string>& parameters) {
    if (parameters.size() < 3) throw std::invalid_argument("CompleteDownload needs 3 parameters");
    if (syncBound) {
        OnSyncEvent(NotiData(NotiConst::COMPLETE_DOWNLOAD,
                             parameters[0] + "|" + parameters[1] + "|" + parameters[2]));
    }
}

void UpdateManager::OnSyncEvent(NotiData data) {
    // Remembers the member and not its content, so the callback itself is read only on the main
    // thread, where Init sets it too.
    TextCallback UpdateManager::*which = nullptr;
    if (data.evName == NotiConst::UPDATE_MESSAGE) {
        which = &UpdateManager::onMessageCallback;
    } else if (data.evName == NotiConst::UPDATE_PROGRESS) {
        which = &UpdateManager::onProgressCallback;
    } else if (data.evName == NotiConst::COMPLETE_DOWNLOAD) {
        which = &UpdateManager::onSingleCompleteCallback;
    } else {
        return;
    }
    // The callback is read when the action runs, so a later Init redirects queued texts.
    MainThreadActionQueue::Add([which, text = std::move(data.evParam)] {
        const auto& callback = GetInstance().*which;
        if (callback) callback(text);
    });
}

void UpdateManager::Bind(lua::Module& m) {
    using LuaText = std::function<void(std::string)>;
    auto wrap = [](LuaText f) -> TextCallback {
        // An absent script function stays an empty callback; wrapped, it would pass the check in
        // OnSyncEvent and throw when called.
        if (!f) return {};
        return [f](const std::string& text) { f(text); };
    };
    lua::Class<UpdateManager>(m, "UpdateManager")
        .Static("GetInstance", [] { return &GetInstance(); })
        .Method("Init",
                [wrap](UpdateManager& self, LuaText progress, LuaText message, LuaText complete) {
                    self.Init(wrap(progress), wrap(message), wrap(complete));
                })
        .Method("BeginDownload", &UpdateManager::BeginDownload)
        .Method("OnFinish", &UpdateManager::OnFinish);
}

}  // namespace corva
