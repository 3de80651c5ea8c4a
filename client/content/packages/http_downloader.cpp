/*
 * Fetches files over HTTP with libcurl and runs them as jobs. A downloader turns its address into
 * a local path, then Run streams the body on its own thread into a temporary file through the curl
 * callbacks, which share a TransferState pointing at the downloader's flags. When a transfer ends
 * without being stopped, its callback queues an action for the main thread, where the manager
 * moves the downloader to completedList and starts the next waiting one. The manager's lists are
 * guarded by mutex_, which isn't recursive, so user callbacks and calls to other locking methods
 * happen with it released.
 */
#include "client/content/packages/http_downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "client/content/packages/safe_path.h"
#include "client/core/main_thread_action_queue.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace corva {

namespace {

namespace fs = std::filesystem;

struct UrlParts {
    std::string url;
    std::string host;
    std::string path;
};

UrlParts ParseAbsoluteUrl(const std::string& text) {
    CURLU* u = curl_url();
    if (!u) throw std::runtime_error("out of memory");
    UrlParts parts;
    auto get = [&](CURLUPart part, std::string& out) {
        char* s = nullptr;
        const bool ok = curl_url_get(u, part, &s, 0) == CURLUE_OK && s;
        if (ok) out = s;
        // The string belongs to curl and has been copied into out by now; curl_free also accepts
        // null, so the failed case needs no branch.
        curl_free(s);
        return ok;
    };
    std::string scheme;
    const bool ok = curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
                    get(CURLUPART_SCHEME, scheme) && (scheme == "http" || scheme == "https") &&
                    get(CURLUPART_HOST, parts.host) && get(CURLUPART_PATH, parts.path) &&
                    get(CURLUPART_URL, parts.url);
    // Freed before the throw below, since a plain CURLU handle has no destructor to do it.
    curl_url_cleanup(u);
    if (!ok) throw std::invalid_argument("not an absolute http address: \"" + text + "\"");
    return parts;
}

// Lives on Run's stack for one transfer. The pointers lead to the downloader's own members, so the
// downloader has to outlive the thread, which its destructor ensures by joining.
struct TransferState {
    std::FILE* file = nullptr;
    int64_t runCount = 0;
    int64_t total = 0;
    long status = 0;
    bool statusChecked = false;
    bool badRange = false;
    std::string contentRange;
    std::atomic<bool>* running = nullptr;
    std::atomic<bool>* pause = nullptr;
    std::mutex* pauseMutex = nullptr;
    std::condition_variable* pauseChanged = nullptr;
    std::atomic<int64_t>* downloadLength = nullptr;
    std::atomic<float>* progress = nullptr;
    CURL* easy = nullptr;
};

// Gets one header line per call and keeps the Content-Range value for OnBody, which needs it to
// judge a 206 answer.
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<TransferState*>(user);
    std::string line(data, size * n);
    // After a redirect curl reports the headers of each response in turn. A status line begins a
    // new one, so a range kept from the previous response is dropped.
    if (line.rfind("HTTP/", 0) == 0) s->contentRange.clear();
    constexpr std::string_view kRange = "content-range:";
    if (line.size() > kRange.size()) {
        std::string head = line.substr(0, kRange.size());
        // Header names are case-insensitive, so the name is lowered before the comparison; the
        // value keeps its case.
        std::transform(head.begin(), head.end(), head.begin(), ::tolower);
        // The value still has its leading space and line end, as in " bytes 0-99/100", which is
        // why OnBody searches it instead of comparing from the start.
        if (head == kRange) s->contentRange = line.substr(kRange.size());
    }
    return size * n;
}

// Writes one piece of the body. Any return other than the number of bytes given makes curl abort
// the transfer with an error, so 0 is the way out for a bad status, a stop and a failed write.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<TransferState*>(user);
    const size_t bytes = size * n;
    // Checked on the first piece only; by then the headers of this response have all been seen.
    // statusChecked therefore also tells Run that an acceptable body began.
    if (!s->statusChecked) {
        curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &s->status);
        // Only a whole file counts: an error page or a range from elsewhere is no body.
        if (s->status == 206 && s->contentRange.find("bytes 0-") == std::string::npos)
            s->badRange = true;
        if ((s->status != 200 && s->status != 206) || s->badRange) return 0;
        s->statusChecked = true;
    }
    {
        std::unique_lock lock(*s->pauseMutex);
        // A pause holds the transfer thread here, so curl reads nothing more from the connection
        // meanwhile. Close also satisfies the condition, which lets a paused transfer end.
        s->pauseChanged->wait(lock, [s] { return !s->pause->load() || !s->running->load(); });
    }
    if (!s->running->load()) return 0;
    // Flushing each piece brings a write error, such as a full disk, to light at once rather than
    // at the end.
    if (std::fwrite(data, 1, bytes, s->file) != bytes || std::fflush(s->file) != 0) return 0;
    s->runCount += static_cast<int64_t>(bytes);
    *s->downloadLength += static_cast<int64_t>(bytes);
    if (s->total > 0) {
        // Divided as double and then narrowed: 512 of 2048 bytes stores 0.25.
        s->progress->store(
            static_cast<float>(static_cast<double>(s->runCount) / static_cast<double>(s->total)));
    }
    return bytes;
}

// curl calls this even when no data arrives, so Close also ends a stalled transfer; a nonzero
// return aborts it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<TransferState*>(user);
    return s->running->load() ? 0 : 1;
}

}  // namespace

HttpDownloader::HttpDownloader(std::string path, int64_t size)
    : filePath_(std::move(path)), totalLength_(size) {
    const UrlParts parts = ParseAbsoluteUrl(filePath_);
    remoteFilePath_ = parts.url;
    std::string why;
    // The address decides the local file: host and path, never outside the data folder.
    auto local = packages::ResolveInside(engine::Application::persistentDataPath + "/",
                                         parts.host + parts.path, &why);
    // A path that is empty or ends in a slash names a folder, so there would be no file to write.
    if (!local || parts.path.empty() || parts.path.back() == '/') {
        throw std::invalid_argument("no local file for \"" + filePath_ + "\"" +
                                    (why.empty() ? std::string() : ": " + why));
    }
    realFilePath_ = *local;
    tempFilePath_ = realFilePath_ + Temporarysuffix;
}

HttpDownloader::~HttpDownloader() {
    Close();
    Join();
}

void HttpDownloader::Download(std::function<void(const std::string&)> c) {
    // Neither Run nor End clears isRunning_, so it still blocks a second start after a normal end;
    // only Close resets it.
    if (isRunning_ || thread_.joinable()) return;
    engine::Log::Info("start download:" + filePath_);
    isDone_ = false;
    isDownloading_ = true;
    // The flags and the callback are set before the thread is created, because Run and the curl
    // callbacks read them straight away.
    isRunning_ = true;
    isPause_ = false;
    callback_ = std::move(c);
    thread_ = std::thread([this] { Run(); });
}

void HttpDownloader::Close() {
    {
        // The flag changes under the mutex OnBody waits with. Otherwise the change and its notify
        // could fall between OnBody's test and its sleep, and a paused transfer would never wake.
        std::lock_guard lock(pauseMutex_);
        isRunning_ = false;
    }
    pauseChanged_.notify_all();
}

void HttpDownloader::Pause(bool b) {
    {
        std::lock_guard lock(pauseMutex_);
        isPause_ = b;
    }
    pauseChanged_.notify_all();
}

void HttpDownloader::Join() {
    // A thread can't join itself, so a call from the transfer thread does nothing.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// Last step of Run. The outcome is stored before the callback, so whoever is told of the end can
// already read it.
void HttpDownloader::End(Outcome outcome) {
    outcome_ = outcome;
    isDownloading_ = false;
    if (outcome != Outcome::Stopped && callback_) callback_(filePath_);
}

void HttpDownloader::Run() {
    std::error_code ec;
    fs::create_directories(fs::path(realFilePath_).parent_path(), ec);
    // The old file stays until the new one is whole.
    const std::string tmp = packages::AcquireTempPath(tempFilePath_);
    std::FILE* file = std::fopen(tmp.c_str(), "w+b");
    if (!file) {
        engine::Log::Error("can not download full:" + filePath_ + ",0/" +
                           std::to_string(totalLength_));
        packages::ReleaseTempPath(tmp);
        // isRunning_ is false only if Close was called, which tells a stop from a failure.
        End(isRunning_ ? Outcome::Failed : Outcome::Stopped);
        return;
    }
    TransferState s;
    s.file = file;
    s.total = totalLength_;
    s.running = &isRunning_;
    s.pause = &isPause_;
    s.pauseMutex = &pauseMutex_;
    s.pauseChanged = &pauseChanged_;
    s.downloadLength = &downloadLength_;
    s.progress = &progress_;
    CURLcode result = CURLE_OK;
    // With a size of 0 or less nothing is requested: the empty temporary file just created becomes
    // the result.
    if (totalLength_ > 0) {
        CURL* easy = curl_easy_init();
        s.easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, remoteFilePath_.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // The "*" matches every host, so proxy settings from the environment are ignored.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        // Asks for the file from byte 0 to its end. A server may answer 206 with that range or 200
        // with the plain file; OnBody takes both.
        curl_easy_setopt(easy, CURLOPT_RANGE, "0-");
        // Keeps curl from using signals, which is required when transfers run on several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Small pieces make Pause and Close take effect sooner, since OnBody looks at the flags
        // once per piece.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(maxDownloadSize));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
        // The progress callback is off by default; without this line OnProgress would not be
        // called.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &s);
        result = curl_easy_perform(easy);
        // An answer without a body never reaches OnBody, so its status, for example 404, is read
        // here.
        if (!s.statusChecked) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &s.status);
        curl_easy_cleanup(easy);
    }
    // True when fclose failed, despite the name; the last data may then not be on disk, so the
    // file doesn't count as whole.
    const bool closed = std::fclose(file) != 0;
    if (s.status == 404) {
        engine::Log::Error(filePath_ + " not found!!!");
        fs::remove(tmp, ec);
        packages::ReleaseTempPath(tmp);
        End(Outcome::NotFound);
        return;
    }
    const bool whole = totalLength_ <= 0 || (result == CURLE_OK && s.statusChecked && !closed);
    // The size given by the caller is a minimum: for 1000, a body of 999 bytes fails and one of
    // 1000 or more passes.
    if (whole && s.runCount >= totalLength_) {
        isDone_ = true;
        isDownloading_ = false;
        engine::Log::Info("complete download:" + filePath_);
        progress_ = 1.0f;
        std::string why;
        if (!packages::ReplaceFile(tmp, realFilePath_, &why) || !fs::exists(realFilePath_, ec)) {
            engine::Log::Error("Write file failed:" + realFilePath_);
        }
        packages::ReleaseTempPath(tmp);
        End(Outcome::Completed);
        return;
    }
    engine::Log::Error("can not download full:" + filePath_ + "," + std::to_string(s.runCount) +
                       "/" + std::to_string(totalLength_));
    packages::ReleaseTempPath(tmp);
    End(isRunning_ ? Outcome::Failed : Outcome::Stopped);
}

// self_ holds a pointer back to the manager. Queued actions keep a weak reference to it, so one
// that runs after the manager is gone finds nothing and returns.
HttpDownLoadManager::HttpDownLoadManager() : self_(std::make_shared<HttpDownLoadManager*>(this)) {}

HttpDownLoadManager::~HttpDownLoadManager() {
    Clear();
    *self_ = nullptr;
}

void HttpDownLoadManager::StartDownload(
    const std::vector<std::pair<std::string, int64_t>>& pathList, std::function<void(bool)> pause,
    std::function<void()> completed) {
    // The previous job is stopped before the new list is looked at, so it is gone even if an
    // address then throws.
    Clear();
    // Every entry is made first: one bad address starts nothing of the job.
    std::vector<std::shared_ptr<HttpDownloader>> made;
    std::set<std::string> seen;
    int64_t total = 0;
    for (const auto& [path, size] : pathList) {
        // downloadingList is keyed by address, so a repeated one would collide there. The second
        // entry is skipped and its size isn't counted.
        if (!seen.insert(path).second) {
            engine::Log::Warning("download listed twice: " + path);
            continue;
        }
        made.push_back(std::make_shared<HttpDownloader>(path, size));
        total += size;
    }
    {
        std::lock_guard lock(mutex_);
        needDownloadNum = static_cast<int>(made.size());
        pauseCallback = std::move(pause);
        completedCallback = std::move(completed);
        needDownloadList = std::move(made);
        needDownloadLength = total;
        completedFired_ = false;
    }
    // An empty job still reports: the pause callback gets true, then StartNewDownload sees 0 of 0
    // finished and calls the completed callback.
    if (needDownloadNum == 0) {
        Pause(false);
        StartNewDownload();
        return;
    }
    // With 12 files and a limit of 5, five start here; the other seven follow one by one as
    // transfers end.
    const int starts = std::min(maxDownloadNum, needDownloadNum);
    for (int i = 0; i < starts; ++i) StartNewDownload();
    Pause(false);
}

// Takes one step of the job: reports completion if all have ended, else starts the next waiting
// file, else does nothing because the rest are still running.
void HttpDownLoadManager::StartNewDownload() {
    std::function<void()> done;
    std::shared_ptr<HttpDownloader> next;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (static_cast<int>(completedList.size()) >= needDownloadNum) {
            if (!completedFired_) {
                completedFired_ = true;
                isDownloading_ = false;
                // Copied under the lock and called after it, since the callback may call back into
                // the manager.
                done = completedCallback;
            }
        } else if (!needDownloadList.empty()) {
            next = needDownloadList.front();
            needDownloadList.erase(needDownloadList.begin());
            // Entered before Download starts, because DownloadCompleteCallback looks the transfer
            // up here by its address.
            downloadingList[next->filePath()] = next;
            generation = generation_;
        }
    }
    if (done) done();
    if (!next) return;
    std::weak_ptr<HttpDownLoadManager*> self = self_;
    next->Download([self, generation](const std::string& path) {
        // The end reaches the manager on the main thread.
        MainThreadActionQueue::Add([self, generation, path] {
            auto owner = self.lock();
            // Clear raises generation_, so an end queued by an earlier job no longer matches, even
            // if the new job has the same address.
            if (!owner || !*owner || (*owner)->generation_ != generation) return;
            (*owner)->DownloadCompleteCallback(path);
        });
    });
}

// Runs on the main thread for each transfer that ended by itself. A missing or failed file is
// moved to completedList too, so it counts towards the end of the job.
void HttpDownLoadManager::DownloadCompleteCallback(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        auto it = downloadingList.find(path);
        if (it == downloadingList.end()) return;
        // The wait is short: the transfer thread queued this call as its last piece of work.
        it->second->Join();
        completedList.push_back(it->second);
        downloadingList.erase(it);
    }
    StartNewDownload();
}

bool HttpDownLoadManager::IsDone() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(completedList.size()) >= needDownloadNum;
}

// The callback receives the downloading state, the opposite of b: Pause(true) calls it with false.
void HttpDownLoadManager::Pause(bool b) {
    std::function<void(bool)> callback;
    bool downloading;
    {
        std::lock_guard lock(mutex_);
        isDownloading_ = !b;
        for (auto& [path, d] : downloadingList) d->Pause(b);
        callback = pauseCallback;
        downloading = isDownloading_;
    }
    if (callback) callback(downloading);
}

void HttpDownLoadManager::Clear() {
    std::vector<std::shared_ptr<HttpDownloader>> stopping;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        isDownloading_ = false;
        for (auto& [path, d] : downloadingList) {
            // All transfers are told to stop before the first join below, so they wind down side
            // by side.
            if (d->isRunning()) d->Close();
            stopping.push_back(d);
        }
        for (auto& d : completedList) stopping.push_back(d);
        needDownloadList.clear();
        downloadingList.clear();
        completedList.clear();
        needDownloadNum = 0;
        lastSpeedTime = 0;
        downloadedLength_New = 0;
        downloadedLength_Old = 0;
        needDownloadLength = 0;
        pauseCallback = nullptr;
        completedCallback = nullptr;
        completedFired_ = false;
    }
    // Joined outside the lock: a transfer thread never waits for the manager.
    for (auto& d : stopping) d->Join();
}

float HttpDownLoadManager::GetDownloadedLength() const {
    std::lock_guard lock(mutex_);
    int64_t bytes = 0;
    for (auto& d : completedList) bytes += d->downloadLength();
    for (auto& [path, d] : downloadingList) bytes += d->downloadLength();
    return static_cast<float>(bytes) / 1024.0f;
}

float HttpDownLoadManager::GetNeedDownloadLength() const {
    std::lock_guard lock(mutex_);
    return static_cast<float>(needDownloadLength) / 1024.0f;
}

// Both getters lock mutex_ themselves, so it must not be held here. A needed length of 0 gives 0
// instead of a division by zero.
float HttpDownLoadManager::GetProgress() const {
    const float need = GetNeedDownloadLength();
    return need > 0 ? GetDownloadedLength() / need : 0.0f;
}

// Takes a new sample at most once a second and returns the KB between the last two. Samples of 300
// and then 550 give 250 until the next one.
float HttpDownLoadManager::GetDownloadSpeed() {
    const double now = engine::Time::realtimeSinceStartup;
    const float downloaded = GetDownloadedLength();
    std::lock_guard lock(mutex_);
    if (now >= lastSpeedTime + 1.0) {
        lastSpeedTime = now;
        downloadedLength_Old = downloadedLength_New;
        downloadedLength_New = downloaded;
    }
    return downloadedLength_New - downloadedLength_Old;
}

// Whole KB below 1024, otherwise MB to one decimal: 300.4 gives "300KB" and 1536 gives "1.5MB".
std::string HttpDownLoadManager::SizeText(float kb, bool perSecond) {
    char text[64];
    if (kb < 1024.0f) {
        std::snprintf(text, sizeof text, "%.0f%s", std::round(static_cast<double>(kb)),
                      perSecond ? "KB/S" : "KB");
    } else {
        std::snprintf(text, sizeof text, "%.1f%s",
                      std::round(static_cast<double>(kb) / 1024.0 * 10.0) / 10.0,
                      perSecond ? "MB/S" : "MB");
    }
    return text;
}

std::string HttpDownLoadManager::GetDownloadedLengthStr() const {
    return SizeText(GetDownloadedLength(), false);
}
std::string HttpDownLoadManager::GetNeedDownloadLengthStr() const {
    return SizeText(GetNeedDownloadLength(), false);
}
std::string HttpDownLoadManager::GetDownloadSpeedStr() {
    return SizeText(GetDownloadSpeed(), true);
}

std::string HttpDownLoadManager::GetDownloadedFilesNumStr() const {
    std::lock_guard lock(mutex_);
    return std::to_string(completedList.size()) + "/" + std::to_string(needDownloadNum);
}

std::string HttpDownLoadManager::GetDownloadLeftStr() const {
    return GetDownloadedLengthStr() + "/" + GetNeedDownloadLengthStr();
}

size_t HttpDownLoadManager::runningCount() const {
    std::lock_guard lock(mutex_);
    return downloadingList.size();
}
size_t HttpDownLoadManager::waitingCount() const {
    std::lock_guard lock(mutex_);
    return needDownloadList.size();
}
size_t HttpDownLoadManager::completedCount() const {
    std::lock_guard lock(mutex_);
    return completedList.size();
}

}  // namespace corva
