// The scripting API's device facts, posts, picture download, capture and sign-in.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "client/core/core_helper.h"
#include "client/core/game_client.h"
#include "client/scripting/game_helper.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/device/device_info.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/camera_capture.h"
#include "engine/render/texture2d.h"
#include "engine/scene/routine.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace fs = std::filesystem;

namespace corva {

namespace {

using engine::web::WebRequest;
using engine::web::WebRequestAsyncOperation;

// Routines run on the installed client, the entry component once its first frame ran.
IGameClient& RoutineHost() {
    // Looked up afresh on each call, and a missing client throws instead of returning null, so
    // callers use the reference unchecked. The post methods call this before they build or log
    // anything; without a client they leave nothing half started.
    IGameClient* client = GameClient::Get();
    if (!client) throw std::runtime_error("GameMain.instance is null: no client to run on");
    return *client;
}

// Callback first, then the failure line.
void Answer(const std::string& url, const WebRequest& request,
            const GameHelper::PostCallback& callback) {
    // The callback's first argument says whether the post failed: true comes with the error text,
    // false with the response body. A failure is logged even without a callback, while a success
    // without one leaves no trace. A callback that throws on failure also skips the log line.
    if (CoreHelper::IsWebRequestError(&request)) {
        const std::string error = request.error();
        if (callback) callback(true, error);
        engine::Log::Info("Post " + url + " failed " + error);
    } else if (callback) {
        callback(false, request.text());
    }
}

// The request is owned by the routine frame, so a throwing callback or a destroyed host
// still releases it.
engine::Routine PostFormRoutine(std::unique_ptr<WebRequest> request, std::string url,
                                GameHelper::PostCallback callback) {
    // Everything used after the suspension (request, url, callback) is a by-value parameter and so
    // lives in the coroutine frame. References or views here would dangle once PostSync has
    // returned.
    std::shared_ptr<WebRequestAsyncOperation> op = request->SendWebRequest();
    co_await op;
    Answer(url, *request, callback);
}

// Ends in the same Answer call as PostFormRoutine, but polls isDone once per frame instead of
// awaiting the operation. A request that is already done on the first test is answered without
// giving up a frame.
engine::Routine PostJsonRoutine(std::unique_ptr<WebRequest> request, std::string url,
                                GameHelper::PostCallback callback) {
    request->SendWebRequest();
    while (!request->isDone()) co_await engine::NextFrame{};
    Answer(url, *request, callback);
}

// ---- picture cache ----

std::string PictureFolder() {
    // The trailing slash is part of the contract: LoadPicture, StorePicture and
    // DownloadTextureToULR append the name by plain string concatenation.
    return engine::Application::persistentDataPath + "/ImageBuffer/";
}

// A plain file name: no separators, no "..", nothing empty.
bool IsPictureName(std::string_view name) {
    // The ".." test looks anywhere in the name, so "a..b" is refused as well as "..". That is
    // stricter than a path needs, but it leaves no case to reason about when the name is appended
    // to the folder.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        // Backslash and colon count as separators too, since Windows reads them as folder and
        // drive marks. A zero byte would end the name early once it reaches a C file call.
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    }
    return true;
}

// Returns a texture the caller may hand on, or null with the reason in error. The 1 by 1 texture
// is just the object LoadImage fills; on failure it is destroyed here, so a failed decode leaves
// no asset behind.
engine::Texture2D* DecodePicture(std::span<const uint8_t> bytes, std::string* error) {
    auto* texture = engine::NewAsset<engine::Texture2D>(1, 1);
    if (!texture->LoadImage(bytes, error)) {
        engine::DestroyAsset(texture);
        return nullptr;
    }
    return texture;
}

engine::Texture2D* LoadPicture(const std::string& name) {
    // A load hook replaces the disk lookup completely: its answer is returned as it is, null
    // included, and the file below is not looked at.
    if (GameHelper::pictureCache.load) return GameHelper::pictureCache.load(name);
    const fs::path file = PictureFolder() + name;
    std::error_code ec;
    // The error_code form turns a missing folder or file into a quiet null, the ordinary cache
    // miss. A file that exists but does not decode also gives null, with an error line, and
    // DownloadTextureToULR tells the two apart by testing whether the file exists.
    if (!fs::is_regular_file(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of reading the file.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::string error;
    engine::Texture2D* texture = DecodePicture(bytes, &error);
    if (!texture) engine::Log::Error("ImageBuffer: " + file.string() + ": " + error);
    return texture;
}

// Written once: an existing picture of that name is kept.
void StorePicture(engine::Texture2D* texture, const std::string& name) {
    // The add hook is the counterpart of the load hook and likewise takes the place of the disk,
    // so the write-once rule below does not apply to it.
    if (GameHelper::pictureCache.add) {
        GameHelper::pictureCache.add(texture, name);
        return;
    }
    const std::string folder = PictureFolder();
    std::error_code ec;
    // A failure here is not tested, because it shows up right after: without the folder the stream
    // cannot open and the write check reports it.
    fs::create_directories(folder, ec);
    const fs::path file = folder + name;
    if (fs::exists(file, ec)) return;
    // Through a temporary name, so a cut-off write never leaves a damaged picture.
    const fs::path part = folder + name + ".part";
    // The picture is encoded again as PNG whatever format was downloaded, so the cached bytes need
    // not equal the server's.
    const std::vector<uint8_t> png = texture->EncodeToPNG();
    {
        // The inner block closes the stream before the rename below, so the buffered bytes are
        // handed over before the file takes its final name.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out) {
            engine::Log::Error("ImageBuffer: cannot write " + file.string());
            fs::remove(part, ec);
            return;
        }
    }
    // Source and target lie in the same folder, so this is a plain change of name and not a copy.
    // If it fails, the ".part" file is removed and the next download can try again.
    fs::rename(part, file, ec);
    if (ec) {
        engine::Log::Error("ImageBuffer: cannot write " + file.string() + ": " + ec.message());
        fs::remove(part, ec);
    }
}

// Url, callback and store name are taken by value because the routine outlives the call that
// started it. An empty storeAs means the picture is delivered but not cached.
engine::Routine DownloadPictureRoutine(std::string url,
                                       std::function<void(engine::Texture2D*)> callBack,
                                       std::optional<std::string> storeAs) {
    std::unique_ptr<WebRequest> request = WebRequest::Get(url);
    request->SetTimeout(GameHelper::pictureTimeout);
    std::shared_ptr<WebRequestAsyncOperation> op = request->SendWebRequest();
    co_await op;
    // Stays null both when the request fails and when its bytes are no readable picture. The two
    // cases share one log line, and the callback receives null for either.
    engine::Texture2D* texture = nullptr;
    if (!CoreHelper::IsWebRequestError(request.get())) {
        const std::span<const std::byte> data = request->data();
        std::string error;
        texture = DecodePicture(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
            &error);
    }
    if (!texture) engine::Log::Info("图片下载失败url=" + url);
    // Stored before the callback runs, because the callback receives the texture itself and may
    // alter or destroy it; encoding it afterwards could fail or save something else.
    if (texture && storeAs) StorePicture(texture, *storeAs);
    if (callBack) callBack(texture);
}

// Spreads the sign-in over frames: the configuration is set, one frame passes, sign-in starts,
// another frame passes, and then the continuation is attached. The configuration must come first,
// since SignIn is called without arguments and has nothing else from here to go by.
engine::Routine SignInRoutine(std::string webClientId,
                              std::function<void(std::shared_ptr<GameHelper::SignInTask>)> next) {
    using engine::device::GoogleSignInService;
    engine::device::GoogleSignInConfiguration config;
    config.webClientId = std::move(webClientId);
    config.useGameSignIn = false;
    config.requestIdToken = true;
    GoogleSignInService::Get().SetConfiguration(config);
    co_await engine::NextFrame{};
    std::shared_ptr<GameHelper::SignInTask> task = GoogleSignInService::Get().SignIn();
    co_await engine::NextFrame{};
    if (!task) throw std::runtime_error("GoogleSignIn: the sign-in service gave no task");
    // The service may finish on any thread; the continuation is a script function.
    task->ContinueOnMainThread([next = std::move(next)](GameHelper::SignInTask& t) {
        // shared_from_this hands the script its own share of the task, so a script that stores it
        // can still read the result after this lambda has returned. The task is passed whatever
        // its outcome; the script has to look at its state.
        if (next) next(t.shared_from_this());
    });
}

}  // namespace

// ---- device facts ----

void GameHelper::OpenUrl(std::string_view url) {
    // Opening is left to the urlOpener hook; with none installed the call does nothing. The view
    // is copied into a string the hook can hold on to.
    if (urlOpener) urlOpener(std::string(url));
}

int GameHelper::GetNetworkReachability() {
    // The editor answers a fixed 2 without consulting internetReachability, so scripts take the
    // same branch there whatever the machine's network does.
    if (engine::Application::isEditor()) return 2;
    return static_cast<int>(engine::Application::internetReachability);
}

std::string GameHelper::GetDeviceUniqueID() {
    return engine::DeviceInfo::facts.deviceUniqueIdentifier;
}

// Scripts compare against these numbers, so they are spelled out case by case instead of cast from
// the enumeration: reordering RuntimePlatform cannot change them. A value that matches no case
// falls through to 13, the same answer as LinuxPlayer.
int GameHelper::GetApplicationPlatform() {
    using P = engine::RuntimePlatform;
    switch (engine::Application::platform) {
        case P::OSXEditor:
            return 0;
        case P::OSXPlayer:
            return 1;
        case P::WindowsPlayer:
            return 2;
        case P::WindowsEditor:
            return 7;
        case P::IPhonePlayer:
            return 8;
        case P::Android:
            return 11;
        case P::LinuxPlayer:
            return 13;
        case P::LinuxEditor:
            return 16;
        case P::WebGLPlayer:
            return 17;
    }
    return 13;
}

float GameHelper::GetScrollWheelAxis() {
    return engine::Input::GetAxis("Mouse ScrollWheel");
}

// getifaddrs yields one entry per address, so an interface with several addresses appears several
// times. Entries are merged by name, and an interface without IPv4 still gets a record with an
// empty list. If the system call fails, the result is empty.
std::vector<GameHelper::NetInterface> GameHelper::_ListInterfaces() {
    std::vector<NetInterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    // Frees the list on each way out, including an exception from the string and vector work in
    // the loop.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> guard(list, &freeifaddrs);
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        const std::string name = a->ifa_name ? a->ifa_name : "";
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const NetInterface& n) { return n.name == name; });
        if (it == out.end()) {
            out.push_back(NetInterface{
                name, (a->ifa_flags & IFF_UP) != 0, (a->ifa_flags & IFF_LOOPBACK) != 0, {}});
            // push_back may move the vector's storage, which makes the old iterator invalid, so it
            // is taken again from the end.
            it = std::prev(out.end());
        }
        // The address pointer may be null for an interface that has none. The family must be
        // tested before the cast, because sockaddr_in is the right layout for AF_INET alone.
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) it->ipv4.emplace_back(text);
        }
    }
    return out;
}

// The address other devices could reach: not loopback, not a down interface, not a
// link-local address that only appears when no network gave one.
std::optional<std::string> GameHelper::_PickIP(const std::vector<NetInterface>& interfaces) {
    // Takes the list as an argument and makes no system call, so the choice depends on the input
    // alone. The first fitting address wins, in the order the system listed the interfaces.
    for (const NetInterface& n : interfaces) {
        if (!n.up || n.loopback) continue;
        for (const std::string& address : n.ipv4) {
            if (address.starts_with("169.254.") || address.starts_with("127.")) continue;
            return address;
        }
    }
    return std::nullopt;
}

std::optional<std::string> GameHelper::GetIP() {
    return _PickIP(_ListInterfaces());
}

// ---- capture, posts, pictures, sign-in ----

engine::Texture2D* GameHelper::CameraCapture(engine::Camera* renderCamera,
                                             engine::Camera* renderCamera1,
                                             engine::Camera* renderCamera2,
                                             const engine::Rect& rect,
                                             const std::string& filePath) {
    // An empty path is rejected before the folder check. Unlike the file methods, which return
    // false, a refusal here throws, and it does so before any camera is touched.
    if (filePath.empty() || !_AllowedPath("CameraCapture", filePath))
        throw std::invalid_argument("CameraCapture: the file path is not allowed");
    return engine::CaptureCameras(renderCamera, renderCamera1, renderCamera2, rect, filePath);
}

void GameHelper::PostSync(std::string_view url, std::span<const std::string> keyValueList,
                          PostCallback callback) {
    // Fetched first, so a missing client throws before parameters are logged or a request is
    // built.
    IGameClient& host = RoutineHost();
    engine::web::FormFields fields;
    // Written as i + 1 < size because size - 1 would wrap around for an empty list. Five strings
    // give the pairs (0,1) and (2,3), and the fifth is dropped.
    for (size_t i = 0; i + 1 < keyValueList.size(); i += 2) {
        fields.emplace_back(keyValueList[i], keyValueList[i + 1]);
        // Values carry tokens and signatures: only the key reaches the log.
        engine::Log::Info("_PostSync Param " + keyValueList[i] + "  ***");
    }
    std::unique_ptr<WebRequest> request = WebRequest::PostForm(std::string(url), fields);
    request->SetTimeout(postTimeout);
    // The url is copied into an owned string because the view may be gone by the time the routine
    // resumes and logs it.
    host.StartRoutine(PostFormRoutine(std::move(request), std::string(url), std::move(callback)));
}

void GameHelper::PostJsonSync(std::string_view url, std::string_view jsonData,
                              PostCallback callback) {
    IGameClient& host = RoutineHost();
    // Assembled by hand because the body is raw JSON text, not form fields: the upload handler
    // carries the text, and the buffer handler collects the answer that Answer later reads.
    auto request =
        std::make_unique<WebRequest>(std::string(url), std::string(WebRequest::kPost),
                                     std::make_unique<engine::web::DownloadHandlerBuffer>(),
                                     std::make_unique<engine::web::UploadHandlerRaw>(jsonData));
    request->SetRequestHeader("Content-Type", "application/json");
    request->SetRequestHeader("Accept", "application/json");
    request->SetTimeout(postTimeout);
    host.StartRoutine(PostJsonRoutine(std::move(request), std::string(url), std::move(callback)));
}

std::string GameHelper::PictureKey(std::string_view url) {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // kept. A url ending in a slash gives an empty name, which IsPictureName refuses.
    std::string_view name = url.substr(url.find_last_of('/') + 1);
    // Cuts at the last dot: "pic.v2.png" becomes "pic.v2", and "pic.png?v=1.2" becomes
    // "pic.png?v=1". Urls that differ just in folder or extension share one key.
    if (const size_t dot = name.find_last_of('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

void GameHelper::DownloadTextureToULR(std::string_view url,
                                      std::function<void(engine::Texture2D*)> callBack,
                                      const std::optional<std::string>& picName) {
    // This path returns without calling the callback, so a script waiting for an answer gets none.
    if (url.empty()) {
        engine::Log::Info("The url is empty!!!!!!!!!!!!!!!!!!!!!!");
        return;
    }
    // The URL's own cache name; one that is no plain file name is neither read nor written.
    std::optional<std::string> key = PictureKey(url);
    if (!IsPictureName(*key)) {
        engine::Log::Error("DownloadTextureToULR: refused picture name \"" + *key + "\" of " +
                           std::string(url));
        key.reset();
    }
    if (key) {
        if (engine::Texture2D* cached = LoadPicture(*key)) {
            // A cache hit answers at once, inside this call, while a download answers in a later
            // one. Callers must cope with both orders. Hits also need no installed client.
            if (callBack) callBack(cached);
            return;
        }
        // A picture file that would not load is damaged: drop it so the download replaces it.
        std::error_code ec;
        const fs::path file = PictureFolder() + *key;
        if (fs::exists(file, ec)) {
            engine::Log::Warning("ImageBuffer: removed the damaged picture " + file.string());
            fs::remove(file, ec);
        }
    }
    // Lookup goes by the url's key, but picName, when given, decides the name stored. With key "a"
    // and picName "b", the call reads "a" and writes "b". A refused picName stops the storing, not
    // the download.
    std::optional<std::string> storeAs = key;
    if (picName) {
        storeAs = *picName;
        if (!IsPictureName(*picName)) {
            engine::Log::Error("DownloadTextureToULR: refused picture name \"" + *picName + "\"");
            storeAs.reset();
        }
    }
    RoutineHost().StartRoutine(
        DownloadPictureRoutine(std::string(url), std::move(callBack), std::move(storeAs)));
}

void GameHelper::GoogleSignIn(std::string_view googleWebClientId,
                              std::function<void(std::shared_ptr<SignInTask>)> continuation) {
    // The id is copied for the routine, which reads it after this call may have returned. Without
    // an installed client this throws and the continuation is not called.
    RoutineHost().StartRoutine(
        SignInRoutine(std::string(googleWebClientId), std::move(continuation)));
}

// ---- scripts ----

void GameHelper::BindDevice(lua::Module& m) {
    using engine::device::GoogleSignInUser;
    using Strings = std::vector<std::string>;
    // What the sign-in continuation is handed.
    lua::Class<GoogleSignInUser>(m, "GoogleSignInUser")
        .Field("IdToken", &GoogleSignInUser::idToken)
        .Field("Email", &GoogleSignInUser::email);
    // The script sees the task through getters, so it can test the outcome before reading Result
    // or Exception.
    lua::Class<SignInTask>(m, "GoogleSignInTask")
        .Property("IsCompleted", [](const SignInTask& t) { return t.isDone(); })
        .Property("IsCompletedSuccessfully",
                  [](const SignInTask& t) { return t.IsCompletedSuccessfully(); })
        .Property("IsFaulted", [](const SignInTask& t) { return t.IsFaulted(); })
        .Property("IsCanceled", [](const SignInTask& t) { return t.IsCanceled(); })
        .Property("Result", [](const SignInTask& t) { return t.result(); })
        .Property("Exception", [](const SignInTask& t) { return t.FailureText(); });

    // Lambdas stand where the C++ signature takes views or spans: the binder supplies owned
    // strings and lists, which live for the length of the call. PostSync turns a null list into an
    // empty one, so the post goes out without fields. BindFiles registers further functions under
    // the same name.
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("OpenUrl", [](const std::string& url) { OpenUrl(url); })
        .Static("CloseUrl", &GameHelper::CloseUrl)
        .Static("GetNetworkReachability", &GameHelper::GetNetworkReachability)
        .Static("GetDeviceUniqueID", &GameHelper::GetDeviceUniqueID)
        .Static("GetApplicationPlatform", &GameHelper::GetApplicationPlatform)
        .Static("GetScrollWheelAxis", &GameHelper::GetScrollWheelAxis)
        .Static("BeginSample", [](const std::string& msg) { BeginSample(msg); })
        .Static("EndSample", &GameHelper::EndSample)
        .Static("ClearConsole", &GameHelper::ClearConsole)
        .Static("GetIP", &GameHelper::GetIP)
        .Static("CameraCapture", &GameHelper::CameraCapture)
        .Static("PostSync",
                [](const std::string& url, const std::optional<Strings>& list,
                   const PostCallback& cb) { PostSync(url, list.value_or(Strings{}), cb); })
        .Static("PostJsonSync", [](const std::string& url, const std::string& json,
                                   const PostCallback& cb) { PostJsonSync(url, json, cb); })
        .Static("DownloadTextureToULR",
                [](const lua::Lenient<std::string>& url,
                   const std::function<void(engine::Texture2D*)>& cb,
                   const std::optional<std::string>& picName) {
                    DownloadTextureToULR(url.value, cb, picName);  // null: the empty-url line
                })
        .Static("GoogleSignIn", [](const std::string& id,
                                   const std::function<void(std::shared_ptr<SignInTask>)>& next) {
            // Passing the string as a view is enough here, since GoogleSignIn makes its own copy
            // before the routine starts.
            GoogleSignIn(id, next);
        });
}

}  // namespace corva
