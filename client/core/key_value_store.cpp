/*
 * Forwards typed reads and writes of settings to engine::Prefs and offers the same static
 * functions to Lua. It holds no state of its own, so native callers and scripts work on the same
 * stored values. The setters and deletes here don't call Save; a caller that needs its change
 * written at a given moment calls it afterwards.
 */
#include "client/core/key_value_store.h"

#include "engine/core/prefs.h"
#include "lua/binder.h"

namespace corva::JSLib {

void KeyValueStore::SetInt(std::string_view key, int value) {
    engine::Prefs::SetInt(key, value);
}
int KeyValueStore::GetInt(std::string_view key, int defaultValue) {
    return engine::Prefs::GetInt(key, defaultValue);
}
void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    engine::Prefs::SetString(key, value);
}
// The result is a string of its own, so it stays valid after the key and defaultValue views have
// gone.
std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) {
    return engine::Prefs::GetString(key, defaultValue);
}
void KeyValueStore::SetFloat(std::string_view key, float value) {
    engine::Prefs::SetFloat(key, value);
}
float KeyValueStore::GetFloat(std::string_view key, float defaultValue) {
    return engine::Prefs::GetFloat(key, defaultValue);
}
void KeyValueStore::DeleteAll() {
    engine::Prefs::DeleteAll();
}
void KeyValueStore::DeleteKey(std::string_view key) {
    engine::Prefs::DeleteKey(key);
}
bool KeyValueStore::HasKey(std::string_view key) {
    return engine::Prefs::HasKey(key);
}
void KeyValueStore::Save() {
    engine::Prefs::Save();
}

void KeyValueStore::Bind(lua::Module& m) {
    // The quoted names are what scripts call, so renaming a C++ method must leave its string
    // alone. Each method is bound by its address, so each needs a single overload.
    lua::Class<KeyValueStore>(m, "JSLib.KeyValueStore")
        .Static("SetInt", &KeyValueStore::SetInt)
        .Static("GetInt", &KeyValueStore::GetInt)
        .Static("SetString", &KeyValueStore::SetString)
        .Static("GetString", &KeyValueStore::GetString)
        .Static("SetFloat", &KeyValueStore::SetFloat)
        .Static("GetFloat", &KeyValueStore::GetFloat)
        .Static("DeleteAll", &KeyValueStore::DeleteAll)
        .Static("DeleteKey", &KeyValueStore::DeleteKey)
        .Static("HasKey", &KeyValueStore::HasKey)
        .Static("Save", &KeyValueStore::Save);
}

}  // namespace corva::JSLib
