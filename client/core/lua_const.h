#pragma once

#include <string>

namespace lua {
class Module;
}

namespace corva {

// Script-folder settings and release switches; the scripts may read and set every field.
struct LuaConst {
    // Editor-side folders under the engine's data folder while nothing was stored, so they
    // follow a data folder set after start; the client reads neither.
    static std::string luaDir();
    static void SetLuaDir(std::string dir) { _luaDir = std::move(dir); }
    static std::string toluaDir();
    static void SetToluaDir(std::string dir) { _toluaDir = std::move(dir); }
    // Platform folder name: the content root is persistent data + "/" + osDir + "/".
    static inline std::string osDir = "Android";
    static inline std::string zbsDir;
    static inline bool openLuaSocket = true;
    static inline bool openLuaDebugger = true;
    static inline bool useReleaseResource = false;
    static inline bool useReleaseLua = false;
    static inline bool useReleaseConfig = false;

    // The script folder: computed from the persistent data folder while the stored text
    // is empty, so a script that clears it gets the default back.
    static const std::string& luaResDir();
    static void SetLuaResDir(std::string dir) { _luaResDir = std::move(dir); }

    // Back to the first-touch state, for tests that change the data folder.
    static void Reset();

    static void Bind(lua::Module& m);

  private:
    static inline std::string _luaResDir;
    static inline std::string _luaDir;
    static inline std::string _toluaDir;
};

}  // namespace corva
