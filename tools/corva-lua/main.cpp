// corva-lua: runs a Lua script in a VM set up as the client's: the same builtin modules,
// text chunks only, and modules found relative to the script's folder (standard input's:
// the working folder).
//
//   corva-lua [script.lua | -] [args...]
//
// The arguments are in the global table arg (arg[0] is the script). A Lua error is printed
// with its traceback on standard error and the exit code is 1; 2 means the script could not
// be read.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lua/searcher.h"
#include "lua/state.h"

namespace {

bool ReadAll(const std::string& path, std::string* out) {
    if (path == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        *out = ss.str();
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "-";
    std::string source;
    if (!ReadAll(path, &source)) {
        std::cerr << "corva-lua: cannot read " << path << "\n";
        return 2;
    }
    // A "#!" first line is not Lua; blank it and keep the line numbers.
    if (!source.empty() && source[0] == '#') {
        source.erase(0, source.find('\n'));
    }

    std::filesystem::path root = std::filesystem::current_path();
    if (path != "-") {
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        root = parent.empty() ? std::filesystem::path(".") : parent;
    }

    try {
        lua::State::Options options;
        options.searcher = lua::FolderSearcher(root);
        lua::State vm(std::move(options));
        std::vector<std::string> args(argv + (argc > 1 ? 1 : argc), argv + argc);
        lua_State* L = vm.L();
        lua_createtable(L, static_cast<int>(args.size()), 1);
        for (size_t i = 0; i < args.size(); ++i) {
            lua_pushlstring(L, args[i].data(), args[i].size());
            lua_rawseti(L, -2, static_cast<int>(i));
        }
        lua_setglobal(L, "arg");

        const lua::Result r = vm.DoString(source, path == "-" ? "=stdin" : "@" + path);
        vm.Tick();
        if (!r.ok()) {
            std::cerr << "corva-lua: " << r.Text() << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "corva-lua: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
