#pragma once
// The scripts' facade over the engine's key-value settings store: every operation passes its
// arguments on unchanged and returns the store's answer. Main thread only.

#include <string>
#include <string_view>

namespace lua {
class Module;
}

namespace corva::JSLib {

struct KeyValueStore {
    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue);
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue);
    static void DeleteAll();
    static void DeleteKey(std::string_view key);
    static bool HasKey(std::string_view key);
    // Writes pending changes to storage.
    static void Save();

    // JSLib.KeyValueStore for the scripts, every operation.
    static void Bind(lua::Module& m);
};

}  // namespace corva::JSLib
