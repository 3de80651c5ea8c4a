#pragma once
// The static scripting API of the game layer, split over several files:
// - game_helper.cpp: calls into Lua through the hub, fire and forget or with results,
//   chunks, collections, and one-shot delayed calls. None of these touches the VM: calls go
//   through the hub ("Core_CallLua", "Core_DoLua", "Logic_GameGC"), whose subscriber routes
//   them to Lua, and delayed calls go to Sched.
// - game_helper_files.cpp: content paths, files and folders, digests, RSA, the signing text,
//   small arrays and lists for the scripts.
// - game_helper_device.cpp: device facts, posts, picture download, capture and sign-in.
// - game_helper_ui.cpp: UI hit tests and listeners, labels, the full-screen background,
//   rectangles, and world, screen and UI coordinates.
// Members that wait run as routines on the installed client (GameClient). Main thread only.

#include <any>
#include <array>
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
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace lua {
class Module;
}
namespace engine {
class Animator;
class Button;
class Camera;
class Canvas;
class DataAsset;
class GameObject;
class Graphic;
class MeshText;
class RectTransform;
class Text;
class Renderer;
class Texture2D;
class Transform;
class Object;
class Shader;
namespace tween {
class Tween;
}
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

    // ---- renderers, particles and scene objects (game_helper_render.cpp) ----
    // "Every renderer" is the object's own and those of its active descendants, each on its
    // own material copy. A null object is an error, except for the two colour setters.
    // CollectRenderers puts them into `out` (emptied first), in hierarchy order.
    static void CollectRenderers(engine::GameObject* obj, std::vector<engine::Renderer*>& out);
    static void SetShader(engine::GameObject* obj, engine::Shader* shader);
    static void SetRenderQueue(engine::GameObject* obj, int queue);
    static void SetLayerSortingOrder(engine::GameObject* obj, int layer, int sortingOrder);
    static void SetRenderSortingOrder(engine::GameObject* obj, int sortingOrder);
    static void SetRenderLayer(engine::GameObject* obj, int layer);
    static void SetRendersColorByID(engine::GameObject* obj, engine::Color c, int propertyId);
    static void SetRendersColor(engine::GameObject* obj, engine::Color c,
                                const std::string& propertyName);
    static void SetRendersAlphaByID(engine::GameObject* obj, float alpha, int propertyId);
    static void SetRendersAlpha(engine::GameObject* obj, float alpha,
                                const std::string& propertyName);
    static void SetShaderGlobalFloatByID(int propertyId, float value);
    static void SetShaderGlobalFloat(const std::string& propertyName, float value);
    static void ChangeRenderSettings(int ambientMode, engine::Color ambientSkyColor,
                                     engine::Color ambientEquatorColor,
                                     engine::Color ambientGroundColor, engine::Color fogColor,
                                     float fogStartDistance, float fogEndDistance);
    // Every particle system under the object, inactive ones included. A fraction is kept:
    // whole numbers only would make half-size effects vanish.
    static void SetPaticaleScale(engine::GameObject* gameObj, float scale);
    // The object's own system, and with containChildren those of its active descendants.
    static void SetParticleSystemColor(engine::GameObject* go, engine::Color color,
                                       bool containChildren);
    static void SetParticleSystemAlpha(engine::GameObject* go, float alpha, bool containChildren);
    // `t` is a scene object or any of its components.
    static void SetObjectLocPos(engine::Object* t, float x, float y, float z);
    static void SetObjectPos(engine::Object* t, float x, float y, float z);
    static void SetObjectRotate(engine::Object* t, float x, float y, float z);
    static void SetObjectScale(engine::Object* t, float x, float y, float z);
    static void ResetTransform(engine::Transform* transform, bool positon, bool scale,
                               bool rotation);
    static engine::Vector3 MultiplyPoint3x4(engine::Transform* tf, engine::Vector3 vt);
    // The child at a name or path below root, else root itself; null for a null root.
    static engine::Transform* GetBone(engine::Transform* root, std::string_view boneName);
    // Every child goes at once, not at the end of the frame.
    static void DestoryAllChild(engine::Transform* trans);
    // Runs `call` when the object is destroyed, after its bundle references are released.
    static void AddDestoryCall(engine::Transform* t, std::function<void()> call);
    static engine::Vector3 AngelToVector(float angel);
    static float VectorToAngle(engine::Vector3 vector);
    static float SignedAngle(engine::Vector3 a, engine::Vector3 b);
    // Where a 2D ray meets a collider, at z 0; nothing on a miss.
    static std::optional<engine::Vector3> GetHitPos(engine::Vector3 sPos, engine::Vector3 sdir);

    // ---- animators (defined with the unit controllers, client/units) ----
    // Every bool parameter that is true becomes false; nothing without an animator.
    static void ResetAnimatorBools(engine::Animator* animator);
    // Every trigger that is set is reset.
    static void ResetAnimatorTriggers(engine::Animator* animator);
    // The first random sequence behaviour of the parameter gets the sequence id and starts.
    static void SetRandomSequence(engine::Animator* animator, const std::string& param, int id);

    // ---- UI and screen space ----
    // Whether the current event system's raycast at the pointer hits anything; false without
    // an event system.
    static bool IsPointerOverUIObject();
    // Whether the canvas's graphic raycaster hits anything there; a canvas without one throws.
    static bool IsPointerOverUIObject(engine::Canvas* canvas, engine::Vector2 screenPosition);
    // Adds the callback to the click listeners of the button on root's child (a name or a
    // slash-separated path); a missing child is an error line.
    static void AddButtonCallback(engine::Transform* root, std::string_view childName,
                                  std::function<void()> callback);
    // Every listener code added goes, then `call` is added; a null button does nothing.
    static void ResetListener(engine::Button* button, std::function<void()> call);
    // Counts the label from startValue: shows startValue + trunc(endValue x p) as the tween's
    // p runs from 0 to 1, so the last number is startValue + endValue.
    static engine::tween::Tween DONumber(engine::Text* target, int startValue, int endValue,
                                         float duration);
    // Anchor codes 0 upper left ... 8 lower right; another code is an error line.
    static void SetTextAnchor(engine::Text* text, int anchor);
    static void SetTextWithEllipsis(engine::MeshText* textComponent, std::string_view value);
    // On the label's own font material.
    static void SetTextKyeword(engine::MeshText* text, bool enable, std::string_view name);
    // Keeps the colour, sets its alpha; a null graphic does nothing.
    static void SetAlpha(engine::Graphic* image, float alpha);
    // Sizes bg to cover the screen without distortion from the reference resolution of the
    // scaler on "UI/Canvas" (`canvas` is not consulted); logs "SetFullScreen:...".
    static void SetFullScreen(engine::GameObject* canvas, engine::RectTransform* bg);
    // Narrows the rectangle to `size` when it is wider; never widens.
    static void UIMatchWidth(engine::RectTransform* r, float size);
    static void ForceRebuildLayoutImmediate(engine::RectTransform* rt);
    // World (or local) corners, bottom-left first, into the one shared array, which is
    // returned: copy what you keep.
    static std::array<engine::Vector3, 4>& GetRectCorners(engine::RectTransform* gui,
                                                          bool worldSpace);
    static engine::Vector3 GetRectReferenceCorner(engine::RectTransform* gui, bool worldSpace);
    static engine::Vector3 WorldToScreenPoint(engine::Camera* camera, engine::Vector3 pos);
    // The world point seen by cameraOfWorld, as a local point of the rectangle
    // parentTransform seen by cameraOfUI (not checked to lie inside it).
    static engine::Vector2 TranslatePointFromWorldToUI(engine::Camera* cameraOfUI,
                                                       engine::Camera* cameraOfWorld,
                                                       engine::Transform* parentTransform,
                                                       engine::Vector3 worldPoint);
    static inline std::array<engine::Vector3, 4> s_Corners{};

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
    static void BindRender(lua::Module& m);
    static void BindFiles(lua::Module& m);
    static void BindDevice(lua::Module& m);
    static void BindUi(lua::Module& m);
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

// The transform extension client code uses; the same as GameHelper::DestoryAllChild.
struct GameHelperExtension {
    static void DestoryAllChild(engine::Transform* trans);
};

}  // namespace corva
