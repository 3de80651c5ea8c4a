/*
 * Settings live in a typed in-memory map that is filled from the JSON file once, by the first call
 * that needs it. Reads and changes touch only the map; Save alone writes the file. One mutex
 * guards it all, and LoadLocked expects the caller to hold it already.
 */
#include "engine/core/prefs.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
    std::mutex mutex;
    bool loaded = false;
    std::string error;
    // std::less<> allows lookup by string_view without building a string.
    std::map<std::string, Value, std::less<>> values;
    int saves = 0;
};

Store& S() {
    static Store s;
    return s;
}

// Worked out on each call, so a changed data folder applies from the next load or save.
std::filesystem::path FilePath() {
    return std::filesystem::path(Application::persistentDataPath) / "prefs.json";
}

void LoadLocked(Store& s) {
    if (s.loaded) return;
    // Set before reading, so a missing or bad file is not tried again until Unload.
    s.loaded = true;
    s.values.clear();
    s.error.clear();
    const auto path = FilePath();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return;
    // A folder or a pipe in its place cannot be read (a pipe would block the read).
    if (!std::filesystem::is_regular_file(status)) {
        s.error = path.string() + " is not a regular file";
        Log::Error("prefs: " + s.error + "; settings start empty");
        return;
    }
    std::ifstream in(path);
    if (!in) return;
    nlohmann::json doc;
    try {
        // With exceptions off, bad JSON comes back as a discarded value, which the check below
        // catches.
        doc = nlohmann::json::parse(in, nullptr, false);
    } catch (const std::exception&) {
        doc = nlohmann::json::value_t::discarded;
    }
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Warning("prefs: unreadable settings file, starting empty");
        return;
    }
    // Each entry carries its type, as in {"volume": {"t": "f", "v": 0.5}}. One whose tag and value
    // disagree is skipped and the rest still load.
    for (auto& [key, v] : doc.items()) {
        if (!v.is_object() || !v.contains("t") || !v.contains("v")) continue;
        const auto& t = v["t"];
        const auto& val = v["v"];
        if (t == "i" && val.is_number_integer())
            s.values[key] = val.get<int>();
        else if (t == "f" && val.is_number())
            s.values[key] = val.get<float>();
        else if (t == "s" && val.is_string())
            s.values[key] = val.get<std::string>();
    }
}

template <class T>
T Get(std::string_view key, T def) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    auto it = s.values.find(key);
    if (it == s.values.end()) return def;
    // The stored type must match exactly: after SetInt("a", 3), GetFloat("a", 1.5f) gives 1.5.
    if (auto* p = std::get_if<T>(&it->second)) return *p;
    return def;
}

// Replaces the old value and its type, so a key can change from int to string.
void Set(std::string_view key, Value v) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    s.values.insert_or_assign(std::string(key), std::move(v));
}

}  // namespace

int Prefs::GetInt(std::string_view key, int def) {
    return Get<int>(key, def);
}
float Prefs::GetFloat(std::string_view key, float def) {
    return Get<float>(key, def);
}
std::string Prefs::GetString(std::string_view key, std::string_view def) {
    return Get<std::string>(key, std::string(def));
}
void Prefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    // The explicit string is needed: a string_view does not convert to Value by itself.
    Set(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.values.find(key) != s.values.end();
}

void Prefs::DeleteKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
}

std::string Prefs::LoadError() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.error;
}

void Prefs::DeleteAll() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Marked as loaded without reading, or the next call would bring the old file's values back.
    // The file itself stays until Save.
    s.loaded = true;
    s.values.clear();
}

void Prefs::Save() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Load first, or a Save before any read would replace the file with an empty store.
    LoadLocked(s);
    // Counts attempts, including those that fail below.
    ++s.saves;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [key, v] : s.values) {
        if (auto* i = std::get_if<int>(&v))
            doc[key] = {{"t", "i"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v))
            doc[key] = {{"t", "f"}, {"v", *f}};
        else
            doc[key] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
    }
    std::error_code ec;
    auto path = FilePath();
    std::filesystem::create_directories(path.parent_path(), ec);
    // Write beside the file and rename, so a crash mid-write keeps the old settings.
    auto tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            Log::Error("prefs: cannot write " + tmp.string());
            return;
        }
        out << doc.dump(1);
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) Log::Error("prefs: cannot replace " + path.string() + ": " + ec.message());
}

int Prefs::saveCount() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.saves;
}

// Changes not yet saved are lost; the save count stays.
void Prefs::Unload() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.error.clear();
    s.values.clear();
}

}  // namespace engine
