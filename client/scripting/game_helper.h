#pragma once
// The static scripting API of the game layer, split over several files:
// - game_helper.cpp: calls into Lua through the hub, fire and forget or with results,
//   chunks, collections, and one-shot delayed calls. None of these touches the VM: calls go
//   through the hub ("Core_CallLua", "Core_DoLua", "Logic_GameGC"), whose subscriber routes
//   them to Lua, and delayed calls go to Sched.
// - game_helper_files.cpp: content paths, files and folders, digests, RSA, the signing text,
//   small arrays and lists for the scripts.
// - game_helper_device.cpp: device facts, posts, picture download, capture and sign-in.
// Members that wait run as routines on the installed client (GameClient). Main thread only.

#include <any>
#include <chrono>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "client/core/delegate.h"
#include "client/core/type_name.h"
#include "engine/device/google_sign_in.h"
#include "engine/math/rect.h"

namespace lua {
class Module;
}
namespace engine {
class Animator;
class Camera;
class DataAsset;
class GameObject;
class Renderer;
class Texture2D;
}  // namespace engine

namespace corva {

class GameHelper {
  public:
    // Publishes "Core_DoLua" with the code.
    static void Do(std::string_view lua);
    // Requests "Core_CallLua": every result of the Lua function, or nothing when no one
    // answers, there is no VM or no such function. A Lua error is thrown to the caller.
    static std::optional<ObjectArray> Call(std::string_view funcName, const ObjectArray& args);

    // Publishes "Core_CallLua" with the arguments as an array; never throws for a Lua error
    // (the hub logs it).
    template <class... A>
    requires(sizeof...(A) >= 1 &&
             sizeof...(A) <= 4) static void CallLuaFunction(std::string_view funcName,
                                                            const A&... args) {
        PublishCall(funcName, ObjectArray{Box(args)...});
    }
    // Requests "Core_CallLua" and gives the first result as R: nothing for no result or
    // nil; a Lua number serves any arithmetic R. A first result of another type throws
    // std::bad_any_cast; a Lua error is thrown to the caller.
    template <class R, class... A>
    requires(sizeof...(A) >= 1 &&
             sizeof...(A) <= 2) static std::optional<R> InvokeLuaFunction(std::string_view funcName,
                                                                          const A&... args) {
        std::optional<ObjectArray> results = Call(funcName, ObjectArray{Box(args)...});
        if (!results || results->empty() || !(*results)[0].has_value()) return std::nullopt;
        const std::any& first = (*results)[0];
        if constexpr (std::is_arithmetic_v<R> && !std::is_same_v<R, bool>) {
            if (const double* d = std::any_cast<double>(&first)) return static_cast<R>(*d);
        }
        return std::any_cast<R>(first);
    }

    // A key plays through "PlayAudio2D", a text holding "Assets/" through
    // "PlayAudio2DByPath"; an empty text plays nothing.
    static void PlayAudio2D(std::string_view keyOrPath);
    // Publishes "Logic_GameGC".
    static void GameGC();
    // Runs cb once on the main thread after delayS seconds; the timer id (never 0).
    static int DelayedCall(float delayS, Action cb);
    // Cancels a timer; unknown and fired ids (0 too) are ignored.
    static void RemoveTimer(int id);

    // ---- content paths and loads ----
    // The client's release-resources setting; false without a client.
    static bool UseReleaseResource();
    // Whether the file exists, in its "_Base/" form first (working-directory paths).
    static bool IsFileValid(std::string_view resPath);
    // The "_Base/" form of the path when that file exists, else the path.
    static std::string GetFilePath(std::string_view resPath);
    // The first existing lower-detail variant for the level, down to the template itself.
    static std::optional<std::string> GetLODPath(std::string_view path, int lod);
    // A new instance of a built-in template, or null.
    static engine::GameObject* LoadGOFromResource(std::string_view resName);
    // The pack-battle level record at the resource path, or null.
    static engine::DataAsset* LoadVornWarLevel(std::string_view path);

    // ---- files and folders ----
    // Paths must lie inside the application's folders (persistent data, cache, shipped
    // content, data folder, working directory): anything else is refused with an error line.
    static bool IsFileExists(std::string_view path);
    static bool IsDirExists(std::string_view path);
    // True also when the file is already absent from an existing folder.
    static bool DeleteFile(std::string_view path);
    static bool CreateDir(std::string_view path);
    static bool CreateDirByFilePath(std::string_view filePath);
    // An existing destination is always replaced; with overwrite false that is warned about.
    static void FileCopy(std::string_view src, std::string_view dest, bool overwrite);
    static bool DeleteDir(std::string_view path);

    // ---- digests, encryption, text ----
    static std::string GetMD5(std::string_view input);
    // From the stream's position to its end; the stream stays open.
    static std::string GetMD5(std::istream& stream);
    // RSA with PKCS #1 v1.5 padding under a public key given as RSAKeyValue XML (Base64
    // Modulus and Exponent); the cipher text as Base64. Throws on a bad key or a too long
    // input.
    static std::string GetRsa(std::string_view input, std::string_view publicKey);
    // The sorted signing text of key, value, key, value ... (see the .cpp).
    static std::string GetPelvuSignStr(std::span<const std::string> keyValueList);
    // Spaces become no-break spaces, so a label does not wrap at them.
    static std::string ReplaceSpace(std::string_view str);

    // Internal steps of the above.
    struct RsaKey;
    struct RsaKeyDeleter {
        void operator()(RsaKey* key) const;
    };
    static std::unique_ptr<RsaKey, RsaKeyDeleter> CreateEncryptRSA(std::string_view publicKey);
    static std::string GetPelvuSign(std::span<const std::string> keyValueList);
    static std::string SortString(std::string_view input);
    static bool HasChinese(std::string_view value);
    static std::string GetUnicodeStr(std::string_view value);

    // ---- arrays and lists (tables for the scripts) ----
    static std::vector<int> CreateIntArray(int length);
    static std::vector<float> CreateFloatArray(int length);
    static std::vector<double> CreateDoubleArray(int length);
    static std::vector<std::string> CreateStringList(int length);
    static std::vector<std::string> WarpStringList(std::span<const std::string> arr);
    static std::vector<std::string> GetStringList() { return {}; }
    static std::vector<std::string> GetStrList() { return {}; }

    // ---- device facts ----
    static void OpenUrl(std::string_view url);
    static void CloseUrl() {}
    // 0 none, 1 carrier data, 2 local network; always 2 in the editor.
    static int GetNetworkReachability();
    static std::string GetDeviceUniqueID();
    // 0 macOS editor, 1 macOS player, 2 Windows player, 7 Windows editor, 8 iOS,
    // 11 Android, 13 Linux player, 16 Linux editor, 17 WebGL.
    static int GetApplicationPlatform();
    static float GetScrollWheelAxis();
    static void BeginSample(std::string_view msg) {}
    static void EndSample() {}
    static void ClearConsole() {}
    // The first IPv4 address of an interface that is up and not loopback, skipping
    // link-local addresses; nothing when there is none.
    static std::optional<std::string> GetIP();

    // One interface as the system lists it.
    struct NetInterface {
        std::string name;
        bool up = true;
        bool loopback = false;
        std::vector<std::string> ipv4;  // unicast addresses in order, dotted
    };
    static std::vector<NetInterface> _ListInterfaces();
    static std::optional<std::string> _PickIP(const std::vector<NetInterface>& interfaces);

    // ---- renderers (game_helper_renderers.cpp) ----
    // "Every renderer under an object": its own and those of its active descendants, in
    // hierarchy order, into `out` (emptied first). A null object is an error.
    static void CollectRenderers(engine::GameObject* obj, std::vector<engine::Renderer*>& out);
    static void SetRenderSortingOrder(engine::GameObject* obj, int sortingOrder);

    // ---- animators (defined with the unit controllers, client/units) ----
    // Every bool parameter that is true becomes false; nothing without an animator.
    static void ResetAnimatorBools(engine::Animator* animator);
    // Every trigger that is set is reset.
    static void ResetAnimatorTriggers(engine::Animator* animator);
    // The first random sequence behaviour of the parameter gets the sequence id and starts.
    static void SetRandomSequence(engine::Animator* animator, const std::string& param, int id);

    // ---- capture, posts, pictures, sign-in ----
    // The cameras' picture of the rectangle, written as JPEG to filePath and returned.
    static engine::Texture2D* CameraCapture(engine::Camera* renderCamera,
                                            engine::Camera* renderCamera1,
                                            engine::Camera* renderCamera2, const engine::Rect& rect,
                                            const std::string& filePath);

    // (failed, text): the body, or the error text of a network or HTTP failure.
    using PostCallback = std::function<void(bool failed, const std::string& text)>;
    // A form post of key, value, key, value ...; the callback runs on the main thread.
    static void PostSync(std::string_view url, std::span<const std::string> keyValueList,
                         PostCallback callback);
    // A JSON post (Content-Type and Accept application/json).
    static void PostJsonSync(std::string_view url, std::string_view jsonData,
                             PostCallback callback);
    // A picture from the "ImageBuffer" cache at once, else downloaded, cached and handed over
    // (null after a failure). Cached under picName when given, else under the URL's digest.
    static void DownloadTextureToULR(std::string_view url,
                                     std::function<void(engine::Texture2D*)> callBack,
                                     const std::optional<std::string>& picName);

    using SignInTask = engine::device::Task<engine::device::GoogleSignInUser>;
    // Configures and starts the sign-in; the continuation gets the finished task on the main
    // thread, whatever its outcome.
    static void GoogleSignIn(std::string_view googleWebClientId,
                             std::function<void(std::shared_ptr<SignInTask>)> continuation);

    // Time limits of the posts and picture downloads (tests shorten them).
    static inline std::chrono::milliseconds postTimeout{std::chrono::seconds(10)};
    static inline std::chrono::milliseconds pictureTimeout{std::chrono::seconds(30)};
    // Where OpenUrl goes; empty on a headless desktop, which has no browser to ask.
    static inline std::function<void(const std::string& url)> urlOpener;
    // The picture cache; empty members use the "ImageBuffer" folder of the persistent data.
    struct PictureCache {
        std::function<engine::Texture2D*(const std::string& name)> load;
        std::function<void(engine::Texture2D* texture, const std::string& name)> add;
    };
    static inline PictureCache pictureCache;
    // The cache name of a URL: its file name (after the last "/") less the text from its
    // last dot, the name the scripts' picture loads use.
    static std::string PictureKey(std::string_view url);

    static void Bind(lua::Module& m);

  private:
    // Whether a script-given path lies in the application's folders; logs a refusal.
    static bool _AllowedPath(std::string_view member, std::string_view path);
    static void BindFiles(lua::Module& m);
    static void BindDevice(lua::Module& m);
    static void BindRenderers(lua::Module& m);
    static void PublishCall(std::string_view funcName, ObjectArray args);
    // Texts travel as std::string, so the array holds no pointer into the caller's memory.
    template <class T>
    static std::any Box(const T& v) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(v));
        } else {
            return v;
        }
    }
};

}  // namespace corva
