#pragma once
// Whole-file reads and writes for content, with the error kinds the loader tells apart and
// fault hooks for tests (a file that reads as locked, or fails with another I/O error).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class FileError { None, NotFound, Locked, Io };
std::string_view FileErrorText(FileError error);

// Reads the whole file. `out` is cleared first; on failure it stays empty.
FileError ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
// Writes through a temporary file in the same folder and renames it over `path`, so a
// failure leaves the old file as it was.
FileError WriteFileAtomic(const std::string& path, std::span<const uint8_t> data);

struct FileFaults {
    // Reads of that exact path fail with `error` (`times` < 0: until cleared).
    static void InjectRead(std::string path, FileError error, int times = -1);
    static void Clear();
};

}  // namespace engine
