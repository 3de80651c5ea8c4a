#pragma once
// The key-value settings store. Values are typed: reading a key with another type gives
// the default. Save() writes the store to "prefs.json" in the persistent data folder; the
// store is read from there on first use.

#include <string>
#include <string_view>

namespace engine {

struct Prefs {
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void Save();
    // Why the settings file could not be read (it is not a regular file); empty when it
    // was read or is missing.
    static std::string LoadError();
    static int saveCount();  // how often Save ran, for tests
    // Forgets the in-memory store so the next read loads the file again (a restart).
    static void Unload();
};

}  // namespace engine
