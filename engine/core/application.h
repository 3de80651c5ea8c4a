#pragma once
// Application facts the client reads and tests set: folders, platform, editor flag,
// screen, reachability, quit request.

#include <string>

namespace engine {

enum class RuntimePlatform {
    LinuxPlayer,
    LinuxEditor,
    WindowsPlayer,
    WindowsEditor,
    OSXPlayer,
    OSXEditor,
    Android,
    IPhonePlayer,
    WebGLPlayer,
};

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

struct Application {
    static inline std::string persistentDataPath = "run-data";
    static inline std::string streamingAssetsPath = "content";
    static inline std::string temporaryCachePath = "run-data/cache";
    static inline std::string dataPath = ".";
    static inline std::string version = "1.0.0";
    static inline std::string identifier = "com.corva.client";
    static inline RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    static inline int targetFrameRate = -1;
    static inline bool runInBackground = false;
    static inline NetworkReachability internetReachability =
        NetworkReachability::ReachableViaLocalAreaNetwork;

    static bool isEditor();
    static bool isMobilePlatform();
    static std::string PlatformName();
    // Asks the frame loop to end after the current frame (OnApplicationQuit runs first).
    // A non-zero exitCode is kept (the first one wins) for a headless host's exit status.
    static void Quit(int code = 0) {
        quitRequested = true;
        if (code != 0 && exitCode == 0) exitCode = code;
    }
    static inline bool quitRequested = false;
    static inline int exitCode = 0;
    static inline bool isPlaying = true;

    static void Reset();  // every fact back to its start value, for tests
};

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 96;
    static inline bool fullScreen = false;
    static inline int sleepTimeout = -2;  // system setting
    static void SetResolution(int w, int h, bool full) {
        width = w;
        height = h;
        fullScreen = full;
    }
    static constexpr int NeverSleep = -1;

    static void Reset();  // start values, for tests
};

}  // namespace engine
