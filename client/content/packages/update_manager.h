#pragma once
// Downloads single content files for the scripts' hot update on threads of its own and
// reports progress, failures and completions back to the scripts as short "|"-joined texts,
// always on the main thread. A file replaces its target only after its size and MD5 match
// what the scripts asked for; a transfer that receives nothing for the stall time starts
// again from byte 0.
//
// Threads: GetInstance, Init, BeginDownload and OnFinish on the main thread. One worker
// thread takes requests and results out of two queues (each under its own lock, handled
// outside it); transfers report on the HTTP client's pool threads; texts reach the scripts
// through the main-thread action queue.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lua {
class Module;
}

namespace corva {

// An event between the scripts' requests, the worker and the transfers.
class ThreadEvent {
  public:
    std::string Key;
    std::vector<std::string> evParams;
};

// A text for one of the scripts' callbacks, chosen by name.
class NotiData {
  public:
    NotiData(std::string name, std::string param)
        : evName(std::move(name)), evParam(std::move(param)) {}
    std::string evName;
    std::string evParam;
};

struct NotiConst {
    static constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
    static constexpr const char* START_DOWNLOAD = "StartDownload";
    static constexpr const char* CALCEL_DOWNLOAD = "CancelDownload";
    static constexpr const char* COMPLETE_DOWNLOAD = "CompleteDownload";
    static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
};

class UpdateManager {
  public:
    using TextCallback = std::function<void(const std::string&)>;

    // A transfer that receives nothing for this long is cancelled and started again.
    static inline std::chrono::milliseconds stallTimeout{5000};

    static UpdateManager& GetInstance();
    ~UpdateManager();
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    // Stops an earlier worker, keeps the three callbacks (absent ones drop their texts) and
    // starts a new worker. Texts already queued go to the newest callbacks.
    void Init(TextCallback progressCallback, TextCallback messageCallback,
              TextCallback singleCompleteCallback);
    // Queues a transfer of url into localPath; md5 and size are what the file must match.
    void BeginDownload(const std::string& url, const std::string& localPath,
                       const std::string& relativePath, const std::string& md5, int64_t size);
    // Stops the worker and waits for it (a pass is about a millisecond). Running transfers
    // go on; their results wait in the queue until the next Init.
    void OnFinish();
    void AddEvent(ThreadEvent ev);

    bool workerRunning() const { return thread.joinable(); }
    // Transfers started and not yet completed (tests).
    static size_t RunningTransfers();
    // Requests and results still queued (tests).
    static size_t QueuedEvents();

    static void Bind(lua::Module& m);

    struct Transfer;

  private:
    UpdateManager() = default;
    void OnUpdate(std::shared_ptr<std::atomic<bool>> stop);
    void Handle(const ThreadEvent& ev, bool fromRequests);
    void OnDownloadFile(const std::vector<std::string>& parameters);
    void OnMessageNotify(const std::vector<std::string>& parameters);
    void OnDownloadNotify(const std::vector<std::string>& parameters);
    // Any thread: queues the text for the main thread (which reads the callbacks then).
    static void OnSyncEvent(NotiData data);
    static void PostBack(ThreadEvent ev);

    static inline std::mutex m_lockObject;
    static inline std::mutex mback_lockObject;
    static inline std::deque<ThreadEvent> events;
    static inline std::deque<ThreadEvent> events_back;

    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stopFlag;
    std::atomic<bool> syncBound{false};
    TextCallback onProgressCallback;
    TextCallback onMessageCallback;
    TextCallback onSingleCompleteCallback;
};

}  // namespace corva
