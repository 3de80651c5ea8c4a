/*
 * Answers platform questions from the settable platform field, not from the build target, so tests
 * can pose as another platform. The two Reset functions restore the static facts; their values
 * repeat the initialisers in the header, so a default has to change in both places.
 */
#include "engine/core/application.h"

namespace engine {

bool Application::isEditor() {
    // WebGLPlayer and the desktop players are neither editor nor mobile.
    return platform == RuntimePlatform::LinuxEditor || platform == RuntimePlatform::WindowsEditor ||
           platform == RuntimePlatform::OSXEditor;
}

bool Application::isMobilePlatform() {
    return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer;
}

std::string Application::PlatformName() {
    switch (platform) {
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::LinuxEditor:
            return "LinuxEditor";
        case RuntimePlatform::WindowsPlayer:
            return "WindowsPlayer";
        case RuntimePlatform::WindowsEditor:
            return "WindowsEditor";
        case RuntimePlatform::OSXPlayer:
            return "OSXPlayer";
        case RuntimePlatform::OSXEditor:
            return "OSXEditor";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        case RuntimePlatform::WebGLPlayer:
            return "WebGLPlayer";
    }
    // Reached only when platform holds a number outside the enumeration.
    return "LinuxPlayer";
}

void Application::Reset() {
    persistentDataPath = "run-data";
    streamingAssetsPath = "content";
    temporaryCachePath = "run-data/cache";
    dataPath = ".";
    version = "1.0.0";
    identifier = "com.corva.client";
    platform = RuntimePlatform::LinuxPlayer;
    targetFrameRate = -1;
    runInBackground = false;
    internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    quitRequested = false;
    // Quit keeps the first non-zero code, so a leftover 2 would hide a later Quit(3).
    exitCode = 0;
    isPlaying = true;
}

void Screen::Reset() {
    width = 1280;
    height = 720;
    dpi = 96;
    fullScreen = false;
    sleepTimeout = -2;
}

}  // namespace engine
