#pragma once
// Names that arrive from packages, package lists and URLs become files only inside the
// folder they were meant for, and temporary files are never shared by two transfers.

#include <optional>
#include <string>
#include <string_view>

namespace corva::packages {

// The path of `name` below `folder` (joined as text; `folder` ends with "/"), or nothing
// with the reason in `why`. One leading "/" is dropped (the packer writes it); a ".."
// segment, a drive letter, a backslash, a NUL, or a second leading "/" refuse the name.
std::optional<std::string> ResolveInside(std::string_view folder, std::string_view name,
                                         std::string* why = nullptr);

// A temporary file name for `base` that no other running transfer holds: `base` itself
// when it is free, else `base` + "." + n. Release it when the transfer ends.
std::string AcquireTempPath(const std::string& base);
void ReleaseTempPath(const std::string& path);

// Replaces `target` with `source` in one step (rename on one file system). False, with
// the reason in `why`, when that fails; `target` is then unchanged.
bool ReplaceFile(const std::string& source, const std::string& target, std::string* why);

}  // namespace corva::packages
