#pragma once
// Reading and writing zip packages (deflate, UTF-8 names) over libzip.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct zip;

namespace corva::packages {

// An open package for reading. Every failure throws std::runtime_error with a message.
class ZipReader {
  public:
    // Opens the file; an empty or damaged file is an error.
    static std::unique_ptr<ZipReader> Open(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    struct Entry {
        std::string name;  // raw bytes of the stored name (UTF-8 from our packer)
        uint64_t size = 0;
        bool isFolder = false;
        // A symbolic link, device or other entry that is neither file nor folder.
        bool isSpecial = false;
    };

    int64_t count() const;
    Entry entry(int64_t index) const;
    // Streams the entry's bytes to `sink` through `buffer`; returns the bytes delivered.
    // `sink` returns false to stop with an error.
    uint64_t Read(int64_t index, std::span<char> buffer,
                  const std::function<bool(const char*, size_t)>& sink) const;

  private:
    explicit ZipReader(zip* archive) : archive_(archive) {}
    zip* archive_;
};

// A package being written; entries are compressed when the package is closed.
class ZipWriter {
  public:
    // Creates (replaces) the file.
    static std::unique_ptr<ZipWriter> Create(const std::string& path, int level);
    // Discards a package that was not closed.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file at `sourcePath` under `name` (stored as UTF-8), dated `mtime`.
    void AddFile(std::string_view name, const std::string& sourcePath, std::time_t mtime);
    // Writes the directory and closes the file.
    void Close();
    bool open() const { return archive_ != nullptr; }
    const std::string& path() const { return path_; }

  private:
    ZipWriter(zip* archive, std::string path, int level)
        : archive_(archive), path_(std::move(path)), level_(level) {}
    zip* archive_;
    std::string path_;
    int level_;
};

}  // namespace corva::packages
