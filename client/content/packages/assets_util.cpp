/*
 * Installs the shipped game data on disk and fetches one large extra file, telling the player
 * about both on the DecompressedUI screen. Decompress reads the shipped package list and hands it
 * to OnShippedList, which either finishes at once, because the stored list has the same md5, or
 * clears the content folder and starts _TryDecompress. The list is written back only after a
 * complete unpack, so its presence is the record of success. LoadObbAsset runs on its own as a
 * routine: size request, download to a temporary file, size and MD5 checks, then replacement of
 * the target. Failures to read the list or fetch the file end in ShowChoice, whose Retry starts
 * the same step again.
 */
#include "client/content/packages/assets_util.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <system_error>

#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/large_file_download_handler.h"
#include "client/content/packages/safe_path.h"
#include "client/content/packages/zip.h"
#include "client/content/path_utils.h"
#include "client/core/core_helper.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/web/web_request.h"

namespace corva {

namespace {

namespace fs = std::filesystem;

// 65536 bytes, the size of the buffer LoadObbAsset hands to its download handler.
constexpr size_t kObbBufferSize = 0x10000;

// The arguments of one LoadObbAsset call, held by value so that a Retry click can repeat it after
// the failed routine has ended.
struct ObbArgs {
    std::string url;
    std::string target;
    std::string md5;
    std::function<void(float)> updateCall;
    std::function<void()> endCall;
};

// A Retry click waits for its delayed start; further clicks until then are ignored.
engine::tween::Tween sRetry;

// Runs retry only after a Retry click and the delay. If the screen cannot be opened, it logs and
// returns, and retry is never called.
void ShowChoice(const std::string& body, std::function<void()> retry) {
    auto& ui = DecompressedUI::GetInstance();
    if (!ui.isOpen() && !ui.Open()) {
        engine::Log::Error("AssetsUtil: no screen for the Retry-or-Quit window");
        return;
    }
    ui.ShowWindow(
        "Retry", "Quit", body,
        [retry] {
            if (sRetry.IsActive()) return;
            sRetry = engine::tween::Tweens::DelayedCall(
                AssetsUtil::retryDelaySeconds,
                [retry] {
                    // The window is hidden before retry runs, because retry may fail and show a
                    // window of its own, which hiding afterwards would close.
                    DecompressedUI::GetInstance().HideWindow();
                    retry();
                },
                true);
        },
        [] {
            DecompressedUI::GetInstance().HideWindow();
            if (auto* client = GameClient::Get()) client->QuitGame();
        });
}

// The lambda copies args, since the routine that owns the original returns right after this call.
void ShowObbRetry(const ObbArgs& args) {
    ShowChoice(DecompressedUI::GetInstance().Text("DownloadObbFailed"), [args] {
        if (auto* client = GameClient::Get()) {
            client->StartRoutine(AssetsUtil::LoadObbAsset(args.url, args.target, args.md5,
                                                          args.updateCall, args.endCall));
        }
    });
}

// Accepts a text only if all of it is one non-negative number that fits int64_t. "1024" gives
// 1024; "", "-5", "1024 " and an overflowing number give nullopt. "0" is valid, so callers must
// not divide by the result unchecked.
std::optional<int64_t> ParseLength(const std::string& text) {
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Throws when the file cannot be opened. LoadObbAsset calls it on another thread, and the
// exception reaches the routine through the future.
std::string FileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    return CoreHelper::GetMD5(in);
}

// Writes a neighbouring ".tmp" file first and then swaps it in, so a failed write leaves the
// existing list as it was.
bool WriteListFile(const std::string& path, const std::string& text) {
    std::error_code ec;
    // The error is not tested here: without the folder the stream cannot open, and the check after
    // the flush returns false.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings a late write error into the stream state before it is tested. The
        // enclosing block then closes the file ahead of the replacement.
        out.flush();
        if (!out) return false;
    }
    std::string why;
    if (!packages::ReplaceFile(tmp, path, &why)) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Decides between retrying, finishing and unpacking; a null list means it could not be read.
// finishCall is passed along each path, so it runs once the chosen path completes.
void OnShippedList(const ZipFileList* list, const std::function<void()>& finishCall) {
    if (!list) {
        // Without the list nothing can be installed; the player chooses instead of waiting
        // on a screen that never moves.
        engine::Log::Error("AssetsUtil: the shipped zip.json could not be read");
        auto& ui = DecompressedUI::GetInstance();
        // Opened before Text is called, because the texts live on the screen object and come back
        // empty without it. The fixed sentence below covers that case.
        if (!ui.isOpen()) ui.Open();
        std::string body = ui.Text("ReadListFailed");
        if (body.empty()) body = "The game data could not be read.";
        ShowChoice(body, [finishCall] { AssetsUtil::Decompress(finishCall); });
        return;
    }
    // Copied now because _TryDecompress unpacks from this member and later writes it out as the
    // stored list.
    AssetsUtil::_zipFileInfo = *list;
    const std::string persistent = AssetsUtil::PersistentListPath();
    std::error_code ec;
    if (fs::exists(persistent, ec)) {
        std::ifstream in(persistent, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        engine::Log::Info("jsonStr:--------------" + text.str());
        auto stored = ZipFileList::TryFromJson(text.str());
        // A stored list that does not parse counts as different, so damaged data leads to a new
        // unpack instead of an error.
        if (stored && stored->md5 == list->md5) {
            engine::Log::Info("解压过并且md5相等");
            if (finishCall) finishCall();
            return;
        }
    }
    const std::string contentFolder = PathUtils::GetPersistentPath(LuaConst::osDir);
    // The old content goes before the unpack, and the stored list lies in the same folder. An
    // interrupted unpack therefore leaves no list that would make the next start skip it. A failed
    // delete is logged and the unpack still goes ahead.
    fs::remove_all(contentFolder, ec);
    if (ec) engine::Log::Error("Cannot delete " + contentFolder + ": " + ec.message());
    AssetsUtil::_TryDecompress(finishCall);
}

}  // namespace

std::string AssetsUtil::PersistentListPath() {
    return PathUtils::GetPersistentPath(LuaConst::osDir + "/zip.json");
}

// Tests only that the file exists, not which content it belongs to; the md5 comparison happens in
// Decompress.
bool AssetsUtil::IsAssetsDecompressed() {
    if (engine::Application::isEditor()) return true;
    std::error_code ec;
    return fs::exists(PathUtils::GetPersistentPath(LuaConst::osDir + "/version.json"), ec);
}

// Returns before the list is read. Without a client there is nothing to run the routine on, and
// finishCall is not called.
void AssetsUtil::Decompress(std::function<void()> finishCall) {
    IGameClient* client = GameClient::Get();
    if (!client) {
        engine::Log::Error("AssetsUtil.Decompress: no client to run on");
        return;
    }
    client->StartRoutine(Zip::GetZipFileInfo(
        PathUtils::ConvertToStreamingURL("zip.json"),
        [finishCall](const ZipFileList* list) { OnShippedList(list, finishCall); }));
}

// Expects _zipFileInfo to be set already, as OnShippedList does. The unpack runs even if the
// screen fails to open.
void AssetsUtil::_TryDecompress(std::function<void()> finishCall) {
    auto& ui = DecompressedUI::GetInstance();
    if (!ui.isOpen()) ui.Open();
    Zip::UnZipFiles(
        _zipFileInfo,
        [](float p) {
            // NaN has to be replaced before the clamp: its comparisons are all false, so
            // std::clamp would return it unchanged. After that, -3 becomes 0 and 130 becomes 100.
            if (std::isnan(p)) p = 0;
            p = std::clamp(p, 0.0f, 100.0f);
            auto& screen = DecompressedUI::GetInstance();
            const std::string state = screen.Text("UnzipState");
            const std::string progress = FormatText(screen.Text("UnzipProgress"), {p});
            screen.UpdateProgress(p, state, progress);
        },
        [finishCall](const std::string& s) {
            engine::Log::Info("<color=#00ff00>[Unzip]</color>" + s);
            DecompressedUI::GetInstance().Close();
            const std::string json = _zipFileInfo.ToJson();
            const std::string path = PersistentListPath();
            engine::Log::Info(json);
            engine::Log::Info(path);
            // Any text other than kUnzipFinish counts as a failure. finishCall runs in both cases,
            // after the screen is closed.
            if (s == Zip::kUnzipFinish) {
                if (!WriteListFile(path, json)) engine::Log::Error("Cannot write " + path);
            } else {
                unpackFailure = s;
                // Without the stored list the next start unpacks everything again.
                engine::Log::Error("Not all packages were unpacked; " + path +
                                   " is not written, so the next start unpacks again");
            }
            if (finishCall) finishCall();
        });
}

// The parameters are taken by value because the routine outlives the caller's expression across
// its waits. Every failure shows the retry window and ends the routine without calling endCall.
engine::Routine AssetsUtil::LoadObbAsset(std::string obbFilePath, std::string targetPath,
                                         std::string md5, std::function<void(float)> updateCall,
                                         std::function<void()> endCall) {
    const ObbArgs args{obbFilePath, targetPath, md5, updateCall, endCall};
    auto& ui = DecompressedUI::GetInstance();
    if (!ui.isOpen()) ui.Open();
    engine::Log::Info("obbFilePath:" + obbFilePath);

    auto head = engine::web::WebRequest::Head(obbFilePath);
    head->SendWebRequest();
    while (!head->isDone()) co_await engine::NextFrame{};
    if (CoreHelper::IsWebRequestError(head.get())) {
        engine::Log::Error("请求 Head 出错:" + head->error());
        ShowObbRetry(args);
        co_return;
    }
    const auto length = ParseLength(head->GetResponseHeader("Content-Length"));
    head.reset();
    if (!length) {
        engine::Log::Error("请求 Head 出错:no valid Content-Length");
        ShowObbRetry(args);
        co_return;
    }

    // The download goes to a file of its own and replaces the target only once checked.
    std::error_code ec;
    fs::create_directories(fs::path(targetPath).parent_path(), ec);
    // Each exit below must release this path again, whether the download succeeded or not.
    const std::string tmp = packages::AcquireTempPath(targetPath + ".download");
    auto handler =
        std::make_unique<LargeFileDownloadHandler>(std::vector<std::byte>(kObbBufferSize), tmp, 0);
    // The request takes ownership of the handler, so h is valid only until request.reset().
    LargeFileDownloadHandler* h = handler.get();
    const int64_t announced = *length;
    h->DownloadProcess = [updateCall, announced](int64_t received) {
        if (!updateCall) return;
        // With 1000 bytes announced and 250 received this reports 0.25. An announced length of 0
        // reports 0 and avoids the division.
        updateCall(announced > 0 ? static_cast<float>(received) / static_cast<float>(announced)
                                 : 0.0f);
    };
    auto request = std::make_unique<engine::web::WebRequest>(
        obbFilePath, std::string(engine::web::WebRequest::kGet), std::move(handler), nullptr);
    request->SendWebRequest();
    while (!request->isDone()) co_await engine::NextFrame{};
    h->DownloadProcess = nullptr;
    if (CoreHelper::IsWebRequestError(request.get())) {
        // Cancel goes through h and so must come before the reset that destroys the handler.
        h->Cancel();
        engine::Log::Error("资源加载出错:" + request->error());
        request.reset();
        packages::ReleaseTempPath(tmp);
        ShowObbRetry(args);
        co_return;
    }
    request.reset();

    // Shared exit for failures after the download: it deletes the temporary file, releases its
    // path and offers the retry.
    auto fail = [&](const std::string& why) {
        engine::Log::Error("资源加载出错:" + why);
        fs::remove(tmp, ec);
        packages::ReleaseTempPath(tmp);
        ShowObbRetry(args);
    };
    const auto size = fs::file_size(tmp, ec);
    // ec is tested first because file_size returns a huge value on error. A file of 900 bytes with
    // 1000 announced fails here, before any time is spent on hashing.
    if (ec || static_cast<int64_t>(size) != announced) {
        fail("received " + std::to_string(ec ? 0 : size) + " of " + std::to_string(announced) +
             " bytes");
        co_return;
    }
    // Hashing a large file takes seconds: it runs on a thread of its own.
    auto digest = std::async(std::launch::async, [tmp] { return FileMd5(tmp); });
    // Polls with a zero timeout once per frame, so the main thread keeps drawing while the hash is
    // computed.
    while (digest.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        co_await engine::NextFrame{};
    }
    std::string actual;
    try {
        // get() rethrows what FileMd5 threw on its thread, which turns an unreadable file into an
        // ordinary failure.
        actual = digest.get();
    } catch (const std::exception& e) {
        fail(e.what());
        co_return;
    }
    // Only the expected value is lower-cased, so the comparison relies on GetMD5 returning
    // lower-case digits.
    if (actual != Lower(md5)) {
        fail("MD5 " + actual + " differs from " + md5);
        co_return;
    }
    std::string why;
    if (!packages::ReplaceFile(tmp, targetPath, &why)) {
        fail("cannot move the file into place: " + why);
        co_return;
    }
    packages::ReleaseTempPath(tmp);
    if (endCall) endCall();
}

}  // namespace corva
