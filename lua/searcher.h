#pragma once
// The module searcher over a script folder: "a.b" and "a/b" are the file a/b.lua below the
// folder. Names that could leave the folder (".." or "." parts, empty parts, a leading "/",
// backslashes) find nothing, so require reports them as not found.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lua/vm.h"

namespace lua {

// The file of a module relative to the script folder ("a/b.lua"), or nothing for a name
// that is refused.
std::optional<std::string> ModulePath(std::string_view name);

// Reads modules from root; the chunk name is "@" + the file's path (root joined with the
// module's path), so errors and tracebacks name the file.
ModuleSearcher FolderSearcher(std::filesystem::path root);

}  // namespace lua
