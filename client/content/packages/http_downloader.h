#pragma once
// Downloads of files over HTTP into the persistent data folder: one file per downloader on
// a background thread of its own (through a temporary file that replaces the target only
// when the whole body arrived), and a manager that runs a job of several files, at most
// five at a time, with progress, speed and count texts for a progress screen.
//
// Threads: the manager is a main-thread object; each downloader's transfer runs on its own
// thread and hands its end to the main thread through the main-thread action queue.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corva {

class HttpDownloader {
  public:
    static constexpr const char* Temporarysuffix = ".bmp";
    static constexpr int maxDownloadSize = 2048;

    enum class Outcome { None, Completed, NotFound, Failed, Stopped };

    // path: the file's absolute http(s) address; it lands in the persistent data folder
    // under its host and path. Throws std::invalid_argument for an address that is not an
    // absolute http(s) URL or whose path would leave that folder.
    HttpDownloader(std::string path, int64_t size);
    // Stops the transfer and waits for its thread.
    ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // Starts the transfer once; ignored while (or after) it runs. c(filePath) is called on
    // the transfer thread when it ends with a file, a missing file or a failure, not when
    // Close stopped it.
    void Download(std::function<void(const std::string&)> c);
    // Stops the transfer after the piece in hand (also while paused).
    void Close();
    void Pause(bool b);
    // Waits for the transfer thread.
    void Join();

    const std::string& filePath() const { return filePath_; }
    const std::string& realFilePath() const { return realFilePath_; }
    const std::string& tempFilePath() const { return tempFilePath_; }
    const std::string& remoteFilePath() const { return remoteFilePath_; }
    float progress() const { return progress_; }
    bool isDone() const { return isDone_; }
    bool isDownloading() const { return isDownloading_; }
    int64_t downloadLength() const { return downloadLength_; }
    int64_t needDownloadLength() const { return totalLength_; }
    int64_t totalLength() const { return totalLength_; }
    bool isRunning() const { return isRunning_; }
    bool isPause() const { return isPause_; }
    Outcome outcome() const { return outcome_; }

  private:
    void Run();
    void End(Outcome outcome);

    std::string filePath_;
    std::string realFilePath_;
    std::string tempFilePath_;
    std::string remoteFilePath_;
    int64_t totalLength_ = 0;
    std::atomic<float> progress_{0};
    std::atomic<bool> isDone_{false};
    std::atomic<bool> isDownloading_{false};
    std::atomic<int64_t> downloadLength_{0};
    std::atomic<bool> isRunning_{false};
    std::atomic<bool> isPause_{false};
    std::atomic<Outcome> outcome_{Outcome::None};
    std::function<void(const std::string&)> callback_;
    std::mutex pauseMutex_;
    std::condition_variable pauseChanged_;
    std::thread thread_;
};

class HttpDownLoadManager {
  public:
    int maxDownloadNum = 5;

    HttpDownLoadManager();
    // Clear(): stops the transfers and joins their threads.
    ~HttpDownLoadManager();
    HttpDownLoadManager(const HttpDownLoadManager&) = delete;
    HttpDownLoadManager& operator=(const HttpDownLoadManager&) = delete;

    bool isDownloading() const { return isDownloading_; }

    // A job of (address, size) entries in this order. Every address is checked before any
    // transfer starts (std::invalid_argument). The completed callback runs once.
    void StartDownload(const std::vector<std::pair<std::string, int64_t>>& pathList,
                       std::function<void(bool)> pauseCallback,
                       std::function<void()> completedCallback);
    void Pause(bool b);
    void Clear();
    bool IsDone() const;
    float GetProgress() const;
    float GetDownloadSpeed();
    std::string GetDownloadSpeedStr();
    std::string GetDownloadedFilesNumStr() const;
    std::string GetDownloadLeftStr() const;

    float GetDownloadedLength() const;
    float GetNeedDownloadLength() const;
    std::string GetDownloadedLengthStr() const;
    std::string GetNeedDownloadLengthStr() const;

    size_t runningCount() const;
    size_t waitingCount() const;
    size_t completedCount() const;

    // "0KB" style below 1024 KB, "0.0MB" above; unit is "KB"/"MB" or "KB/S"/"MB/S".
    static std::string SizeText(float kb, bool perSecond);

  private:
    void StartNewDownload();
    void DownloadCompleteCallback(const std::string& path);

    mutable std::mutex mutex_;
    bool isDownloading_ = false;
    std::vector<std::shared_ptr<HttpDownloader>> needDownloadList;
    std::map<std::string, std::shared_ptr<HttpDownloader>> downloadingList;
    std::vector<std::shared_ptr<HttpDownloader>> completedList;
    int needDownloadNum = 0;
    double lastSpeedTime = 0;
    float downloadedLength_New = 0;
    float downloadedLength_Old = 0;
    int64_t needDownloadLength = 0;
    std::function<void(bool)> pauseCallback;
    std::function<void()> completedCallback;
    bool completedFired_ = false;
    // Ends posted by transfers of an earlier job are dropped.
    uint64_t generation_ = 0;
    std::shared_ptr<HttpDownLoadManager*> self_;
};

}  // namespace corva
