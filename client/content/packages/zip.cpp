/*
 * Unpacks packages, singly or as a list with a bounded number in flight. UnzipStreamingAsset looks
 * at the package name and either opens the archive in the expansion-file folder or starts a
 * routine that first copies it into the cache; both ways lead to _RunUnzipThread, whose worker
 * runs UnzipInto. The result travels as a text through _PostEnd to the main thread, where
 * OnPackageEnd starts the next package and finally reports the whole list. The byte counters are
 * shared by the workers under unzipLocker and reset by UnZipFiles, so two lists at once would mix
 * their counts.
 */
#include "client/content/packages/zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "client/content/obb_folder.h"
#include "client/content/packages/large_file_download_handler.h"
#include "client/content/packages/safe_path.h"
#include "client/content/packages/zip_archive.h"
#include "client/content/path_utils.h"
#include "client/core/core_helper.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "client/core/main_thread_action_queue.h"
#include "engine/core/log.h"
#include "engine/device/device_info.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace corva {

namespace {

constexpr size_t kUnzipBufferSize = 20480;
constexpr size_t kCopyBufferSize = 0x100000;

// Guards the running byte count and the posting of progress.
std::mutex unzipLocker;
// Guards the creation of target folders.
std::mutex fileCreateLocker;
// Unpacked and expected bytes over the workers together, not per package; UnZipFiles sets both
// before it starts a package.
int64_t sDecompressCurrentSize = 0;
int64_t sDecompressAllSize = 0;
// The most an unpack of a list may write; -1 outside one.
int64_t sDecompressLimit = -1;

struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
};

// Unpacking threads; joined once their package has ended, and all of them at exit.
struct Workers {
    std::mutex mutex;
    std::list<std::unique_ptr<Worker>> list;

    // Joins the threads that have set done, which have little left but to return, so the wait is
    // short. They are moved out under the lock and joined outside it, so a new worker can be added
    // meanwhile.
    void JoinFinished() {
        std::list<std::unique_ptr<Worker>> finished;
        {
            std::lock_guard lock(mutex);
            for (auto it = list.begin(); it != list.end();) {
                if ((*it)->done) {
                    finished.push_back(std::move(*it));
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& w : finished) w->thread.join();
    }
    // Swaps the list out and waits for the threads in it; one added after the swap is not waited
    // for. A worker calling this would join itself.
    void JoinAll() {
        std::list<std::unique_ptr<Worker>> all;
        {
            std::lock_guard lock(mutex);
            all.swap(list);
        }
        for (auto& w : all) w->thread.join();
    }
    // A std::thread destroyed while joinable ends the process, so the workers are waited for at
    // exit.
    ~Workers() { JoinAll(); }
};

Workers& AllWorkers() {
    static Workers workers;
    return workers;
}

// write may take less than it was given: of 20480 bytes 4096 may go first, then the loop offers
// the other 16384. A signal before the first byte gives EINTR and the same bytes are tried again.
void WriteAll(int fd, const char* data, size_t n, const std::string& path) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// The unpack itself; returns the result text and posts nothing.
std::string UnzipInto(packages::ZipReader& archive, const std::string& target,
                      const Zip::ProgressCall& updateCall) {
    namespace fs = std::filesystem;
    try {
        {
            std::lock_guard lock(fileCreateLocker);
            fs::create_directories(target);
        }
        // Every name is checked before anything is written, so a refused package leaves
        // the target as it was.
        const int64_t count = archive.count();
        // Same order as the archive's entries: plan[i] belongs to entry i, which the second loop
        // relies on when it reads by index.
        std::vector<std::pair<std::string, packages::ZipReader::Entry>> plan;
        plan.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
        for (int64_t i = 0; i < count; ++i) {
            auto e = archive.entry(i);
            std::string why;
            if (e.isSpecial) {
                throw std::runtime_error("refused entry \"" + e.name + "\": not a file or folder");
            }
            auto path = packages::ResolveInside(target, e.name, &why);
            if (!path) throw std::runtime_error("refused entry \"" + e.name + "\": " + why);
            plan.emplace_back(std::move(*path), std::move(e));
        }
        std::vector<char> buffer(kUnzipBufferSize);
        std::string lastFolder;
        for (int64_t i = 0; i < count; ++i) {
            const auto& [path, e] = plan[static_cast<size_t>(i)];
            // A folder entry such as "ui/" resolves to a path ending in a slash, so cutting at the
            // last one leaves the folder itself to be created.
            const size_t slash = path.find_last_of('/');
            const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
            if (!folder.empty() && folder != lastFolder) {
                fs::create_directories(folder);
                lastFolder = folder;
            }
            if (e.isFolder) continue;
            // A fresh file rather than a truncated one: no write-back stall on truncation, and a
            // link planted in the target is replaced, never followed.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
            }
            // O_EXCL fails if something reappeared at the path since the unlink, so the descriptor
            // belongs to a file made here.
            const int fd =
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
            // The callback can answer Read with false alone, so the reason waits here and replaces
            // the exception when Read throws.
            std::string refused;
            try {
                // Structured bindings cannot be captured by clang 14; plain references can.
                const std::string& target = path;
                const std::string& name = e.name;
                // target in this callback is the file's own path and hides the folder parameter of
                // the same name.
                archive.Read(i, buffer, [&](const char* data, size_t n) {
                    {
                        std::lock_guard lock(unzipLocker);
                        // Counted before the write and across workers, so the chunk that crosses
                        // the limit is not written: with a limit of 1200 and 1190 bytes counted,
                        // 20 more make 1210 and are refused.
                        sDecompressCurrentSize += static_cast<int64_t>(n);
                        if (sDecompressLimit >= 0 && sDecompressCurrentSize > sDecompressLimit) {
                            refused = "refused entry \"" + name +
                                      "\": the packages unpack to more than " +
                                      std::to_string(sDecompressLimit) +
                                      " bytes, past the list's allSize";
                            return false;
                        }
                    }
                    WriteAll(fd, data, n, target);
                    return true;
                });
            } catch (...) {
                ::close(fd);
                if (!refused.empty()) throw std::runtime_error(refused);
                throw;
            }
            // Checked, because some file systems report a failed write at close.
            if (::close(fd) != 0) {
                throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
            }
            // The fraction is queued under the same lock that guards the count, so values from
            // different workers of a list enter the queue in rising order. With 300 of 1200 bytes
            // it is 0.25; it can pass 1 when the packages hold more than allSize but stay within
            // the margin.
            std::lock_guard lock(unzipLocker);
            const float fraction = sDecompressAllSize > 0
                                       ? static_cast<float>(sDecompressCurrentSize) /
                                             static_cast<float>(sDecompressAllSize)
                                       : 0.0f;
            if (updateCall)
                MainThreadActionQueue::Add([updateCall, fraction] { updateCall(fraction); });
        }
        return std::string(Zip::kUnzipSucceed);
    } catch (const std::exception& e) {
        // A failure comes back as text, because an exception leaving the worker thread would end
        // the process. Files already written stay in the target.
        return std::string(Zip::kUnzipException) + e.what();
    }
}

// One unpack of a whole list, shared by its package ends.
struct UnzipJob {
    ZipFileList list;
    std::string target;
    Zip::ProgressCall updateCall;
    Zip::EndCall allFinishCall;
    // started is the index of the next package to take. The ends run on the main thread, and
    // UnZipFiles has to be called there too, because these counters have no lock.
    size_t started = 0;
    size_t ended = 0;
    std::vector<std::string> failed;
};

void StartNextPackage(const std::shared_ptr<UnzipJob>& job);

void OnPackageEnd(const std::shared_ptr<UnzipJob>& job, const std::string& name,
                  const std::string& text) {
    // The worker that posted this end may not have set done yet; a later call then joins it.
    AllWorkers().JoinFinished();
    engine::Log::Info("<color=#00ff00>[Unzip]</color>" + text);
    // A text other than the success text counts as a failure, whether it comes from the name
    // check, the copy or the unpack.
    if (text != Zip::kUnzipSucceed) job->failed.push_back(name);
    // One end starts one package, which keeps the number in flight steady. With three packages and
    // two in flight, the first end starts the third, the next changes only the count, and the last
    // makes ended 3 and reports.
    if (job->started < job->list.zipFiles.size()) StartNextPackage(job);
    ++job->ended;
    if (job->ended != job->list.zipFiles.size()) return;
    std::string result(Zip::kUnzipFinish);
    if (!job->failed.empty()) {
        result = std::string(Zip::kUnzipFailedPrefix) + " " + std::to_string(job->failed.size()) +
                 " of " + std::to_string(job->list.zipFiles.size()) + " packages failed:";
        for (auto& f : job->failed) result += " " + f;
        engine::Log::Error(result);
    }
    if (job->allFinishCall) job->allFinishCall(result);
}

void StartNextPackage(const std::shared_ptr<UnzipJob>& job) {
    const std::string name = job->list.zipFiles[job->started++];
    Zip::UnzipStreamingAsset(
        name, job->target, job->updateCall,
        [job, name](const std::string& text) { OnPackageEnd(job, name, text); });
}

std::string FileNamePart(const std::string& address) {
    const size_t slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

}  // namespace

int64_t Zip::decompressCurrentSize() {
    std::lock_guard lock(unzipLocker);
    return sDecompressCurrentSize;
}

int64_t Zip::decompressAllSize() {
    std::lock_guard lock(unzipLocker);
    return sDecompressAllSize;
}

void Zip::JoinWorkers() {
    AllWorkers().JoinAll();
}

void Zip::_PostEnd(EndCall endCall, std::string text) {
    if (endCall) MainThreadActionQueue::Add([endCall, text] { endCall(text); });
}

// Parameters are taken by value because the routine goes on after its caller has returned. A
// request error is tried twice, a parse error once, and call runs one time on each way out, with
// null on failure.
engine::Routine Zip::GetZipFileInfo(std::string zipJsonFile, ListCall call) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto request = engine::web::WebRequest::Get(zipJsonFile);
        request->SendWebRequest();
        while (!request->isDone()) co_await engine::NextFrame{};
        if (!CoreHelper::IsWebRequestError(request.get())) {
            const std::string text = request->text();
            request.reset();
            std::string why;
            auto list = ZipFileList::TryFromJson(text, &why);
            if (!list) {
                // A list that does not parse will not parse the second time either.
                engine::Log::Error("Read " + zipJsonFile + " failed: " + why);
                if (call) call(nullptr);
                co_return;
            }
            // The list lives in this routine, so the pointer is good only during the call.
            if (call) call(&*list);
            co_return;
        }
        engine::Log::Error("Read " + zipJsonFile + " failed: " + request->error());
    }
    if (call) call(nullptr);
}

void Zip::UnZipFiles(const ZipFileList& zipListInfo, ProgressCall updateCall,
                     EndCall allFinishCall) {
    const std::string target = PathUtils::GetPersistentPath(LuaConst::osDir + "/");
    engine::Log::Info("Unzip to:" + target);
    {
        std::lock_guard lock(unzipLocker);
        // Set before the first package starts, since workers count against these at once. An
        // allSize of 1000 and a margin of 200 give a limit of 1200; negative values count as 0.
        sDecompressAllSize = zipListInfo.allSize;
        sDecompressCurrentSize = 0;
        sDecompressLimit =
            std::max<int64_t>(zipListInfo.allSize, 0) + std::max<int64_t>(unpackSizeMargin, 0);
    }
    auto job = std::make_shared<UnzipJob>();
    job->list = zipListInfo;
    job->target = target;
    job->updateCall = std::move(updateCall);
    job->allFinishCall = std::move(allFinishCall);
    if (job->list.zipFiles.empty()) {
        // Nothing to start means no package end would ever finish the unpack.
        _PostEnd(job->allFinishCall, std::string(kUnzipFinish));
        return;
    }
    // At least 1, because starting nothing would leave the list without an end.
    const size_t processors =
        static_cast<size_t>(std::max(1, engine::DeviceInfo::facts.processorCount));
    // Ten packages, eight processors and a maxThread of 3 start three here; the ends start the
    // other seven.
    const size_t n = std::min(
        {processors, static_cast<size_t>(std::max(1, maxThread)), job->list.zipFiles.size()});
    for (size_t i = 0; i < n; ++i) StartNextPackage(job);
}

void Zip::UnzipStreamingAsset(const std::string& zipFileName, const std::string& targetPath,
                              ProgressCall updateCall, EndCall endCall) {
    std::string why;
    // Only the name rules matter here, and the resolved path is dropped. A refusal still posts an
    // end, because OnPackageEnd counts one per package.
    if (!packages::ResolveInside("/", zipFileName, &why)) {
        engine::Log::Error("Refused package name \"" + zipFileName + "\": " + why);
        _PostEnd(std::move(endCall), std::string(kUnzipException) + "refused package name \"" +
                                         zipFileName + "\": " + why);
        return;
    }
    if (PathUtils::IsObbName(zipFileName)) {
        engine::Log::Info(":zipPath" + zipFileName);
        const auto folder = ObbFolder::Get();
        if (!folder) {
            _PostEnd(std::move(endCall),
                     std::string(kUnzipException) + "no expansion-file folder for " + zipFileName);
            return;
        }
        const std::string path = *folder + "/" + zipFileName;
        engine::Log::Info("obb:zipPath" + path);
        DoUnObbStreamingAsset(path, targetPath, std::move(updateCall), std::move(endCall));
        return;
    }
    const std::string address = PathUtils::ConvertToStreamingURL(zipFileName);
    engine::Log::Info(":zipPath" + address);
    IGameClient* client = GameClient::Get();
    if (!client) {
        _PostEnd(std::move(endCall),
                 std::string(kUnzipException) + "no client to copy " + zipFileName);
        return;
    }
    client->StartRoutine(
        DoUnzipStreamingAsset(address, targetPath, std::move(updateCall), std::move(endCall)));
}

void Zip::DoUnObbStreamingAsset(const std::string& zipFilePath, const std::string& targetPath,
                                ProgressCall updateCall, EndCall endCall) {
    std::unique_ptr<packages::ZipReader> archive;
    try {
        archive = packages::ZipReader::Open(zipFilePath);
    } catch (const std::exception& e) {
        // Reported as this package's end, so the unpack still completes.
        engine::Log::Error(e.what());
        _PostEnd(std::move(endCall), std::string(kUnzipException) + e.what());
        return;
    }
    _RunUnzipThread(std::move(archive), targetPath, std::move(updateCall), std::move(endCall));
}

engine::Routine Zip::DoUnzipStreamingAsset(std::string zipFilePath, std::string targetPath,
                                           ProgressCall updateCall, EndCall endCall) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // "a/x.zip" and "b/x.zip" would both copy to Cache/x.zip; the second one gets Cache/x.zip.1
    // while the first is held.
    const std::string cachePath = packages::AcquireTempPath(
        PathUtils::GetPersistentPath("Cache/" + FileNamePart(zipFilePath)));
    fs::create_directories(fs::path(cachePath).parent_path(), ec);
    // Takes the place of endCall from here on: it deletes the copy and then frees the name, in
    // that order, because the next holder's file could otherwise be deleted. It runs even when
    // endCall is empty.
    auto finish = [cachePath, endCall](const std::string& text) {
        std::error_code removeError;
        fs::remove(cachePath, removeError);
        packages::ReleaseTempPath(cachePath);
        if (endCall) endCall(text);
    };

    auto handler = std::make_unique<LargeFileDownloadHandler>(
        std::vector<std::byte>(kCopyBufferSize), cachePath, 0);
    auto request = std::make_unique<engine::web::WebRequest>(
        zipFilePath, std::string(engine::web::WebRequest::kGet), std::move(handler), nullptr);
    request->SendWebRequest();
    while (!request->isDone()) co_await engine::NextFrame{};
    const bool failed = CoreHelper::IsWebRequestError(request.get());
    const std::string error = request->error();
    request.reset();

    // Tested before failed, so a copy that made no file is reported as not found and its request
    // error is left out.
    if (!fs::exists(cachePath, ec)) {
        _PostEnd(finish, "zip : " + zipFilePath + " not found !");
        co_return;
    }
    // A failed copy leaves an empty or partial file that must not be unpacked as if whole.
    if (failed) {
        _PostEnd(finish, "zip : " + zipFilePath + " copy failed: " + error);
        co_return;
    }
    std::unique_ptr<packages::ZipReader> archive;
    try {
        archive = packages::ZipReader::Open(cachePath);
    } catch (const std::exception& e) {
        _PostEnd(finish, std::string(kUnzipException) + e.what());
        co_return;
    }
    engine::Log::Info("UnzipStreamingAsset_alreadyAlloc: zipPath:" + zipFilePath +
                      "  targetPath:" + targetPath);
    _RunUnzipThread(std::move(archive), targetPath, std::move(updateCall), finish);
}

// Runs on the caller's thread: it blocks until the archive is unpacked, returns the result and
// also queues it for endCallback.
std::string Zip::UnZip(packages::ZipReader& archive, const std::string& targetFold,
                       ProgressCall updateCallback, EndCall endCallback) {
    std::string result = UnzipInto(archive, targetFold, updateCallback);
    _PostEnd(std::move(endCallback), result);
    return result;
}

void Zip::_RunUnzipThread(std::unique_ptr<packages::ZipReader> archive, std::string target,
                          ProgressCall updateCall, EndCall endCall) {
    auto& workers = AllWorkers();
    workers.JoinFinished();
    auto worker = std::make_unique<Worker>();
    // Stays valid for the thread, because the list owns the Worker by pointer and frees it after
    // the join.
    Worker* w = worker.get();
    std::shared_ptr<packages::ZipReader> shared(std::move(archive));
    {
        // Held until the thread is assigned, so that JoinFinished and JoinAll cannot meet a Worker
        // without its thread.
        std::lock_guard lock(workers.mutex);
        workers.list.push_back(std::move(worker));
        w->thread =
            std::thread([w, shared, target = std::move(target), updateCall = std::move(updateCall),
                         endCall = std::move(endCall)]() mutable {
                std::string result = UnzipInto(*shared, target, updateCall);
                // Closed before the end is told, so the end may delete the package file.
                shared.reset();
                _PostEnd(std::move(endCall), std::move(result));
                // Set last, so that JoinFinished does not wait for an unpack still at work.
                w->done = true;
            });
    }
}

void Zip::Bind(lua::Module& m) {
    ZipFileList::Bind(m);
    using LuaProgress = std::function<void(float)>;
    using LuaEnd = std::function<void(std::string)>;
    auto end = [](LuaEnd f) -> EndCall {
        // An absent function stays empty, so the checks for an end callback skip it; a wrapper
        // around nothing would throw when called.
        if (!f) return {};
        return [f](const std::string& text) { f(text); };
    };
    lua::Class<Zip>(m, "Zip")
        .Static("GetZipFileInfo",
                [](const std::string& url, std::function<void(std::shared_ptr<ZipFileList>)> call) {
                    IGameClient* client = GameClient::Get();
                    if (!client) throw std::runtime_error("Zip.GetZipFileInfo: no client");
                    client->StartRoutine(GetZipFileInfo(url, [call](const ZipFileList* list) {
                        // Copied, because the scripts may keep the list after the routine has
                        // ended.
                        if (call) call(list ? std::make_shared<ZipFileList>(*list) : nullptr);
                    }));
                })
        .Static("UnZipFiles",
                [end](const ZipFileList* list, LuaProgress update, LuaEnd finish) {
                    if (!list) throw std::invalid_argument("Zip.UnZipFiles: no list");
                    UnZipFiles(*list, std::move(update), end(std::move(finish)));
                })
        .Static(
            "UnzipStreamingAsset",
            [end](const std::string& name, const std::string& target, LuaProgress update,
                  LuaEnd done) { UnzipStreamingAsset(name, target, std::move(update), end(done)); })
        .Static("DoUnObbStreamingAsset",
                [end](const std::string& path, const std::string& target, LuaProgress update,
                      LuaEnd done) {
                    DoUnObbStreamingAsset(path, target, std::move(update), end(done));
                })
        .Static("ZipAssets",
                [](const std::string& src, const std::string& target, const std::string& name,
                   int64_t block, std::optional<std::string> obbUrl) {
                    ZipAssets(src, target, name, block, obbUrl.value_or(""));
                })
        .Static("ZipAll", [](const std::string& src, const std::string& target,
                             const std::string& name) { ZipAll(src, target, name); })
        .Static("Compress",
                [](const std::string& src, const std::string& zipPath, const std::string& name,
                   int64_t block) { Compress(src, zipPath, name, block); })
        .StaticProperty("AllFiles", [] { return AllFiles; })
        .Static("maxThread", &maxThread);
}

}  // namespace corva
