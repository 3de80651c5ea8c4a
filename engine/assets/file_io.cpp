/*
 * Reads and writes whole files and reports failures as FileError values. A read looks in the map
 * of injected faults before it touches the disk; without a fault it opens the path, accepts a
 * regular file alone, measures it by seeking to the end and reads it in one call. A write fills a
 * randomly named file beside the target and then renames it into place. The fault map is one
 * process-wide object, filled through FileFaults and used up by ReadFileBytes.
 */
#include "engine/assets/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

namespace engine {

namespace {

// A positive `times` counts down with each read of the path; a negative one is left alone, so the
// fault stays.
struct Fault {
    FileError error;
    int times;
};

std::map<std::string, Fault>& Faults() {
    static std::map<std::string, Fault> f;
    return f;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

FileError FromErrno(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
            return FileError::NotFound;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where the two names share one value, a second case label for it would not compile.
        case EWOULDBLOCK:
#endif
        case ETXTBSY:
            return FileError::Locked;
        default:
            return FileError::Io;
    }
}

}  // namespace

std::string_view FileErrorText(FileError error) {
    switch (error) {
        case FileError::None:
            return "ok";
        case FileError::NotFound:
            return "file not found";
        case FileError::Locked:
            return "file is locked";
        case FileError::Io:
            return "I/O error";
    }
    return "I/O error";
}

FileError ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    auto& faults = Faults();
    if (auto it = faults.find(path); it != faults.end()) {
        FileError e = it->second.error;
        // The error is copied out first because erasing destroys the entry. With `times` 2, the
        // first read leaves 1, the second reaches 0 and erases the fault, and the third goes to
        // the disk.
        if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
        return e;
    }
    // Opened without blocking and checked before reading: a pipe or device in place of a
    // file would hang the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    struct stat st {};
    // A directory can be opened read-only without an error, so this check is what turns it into
    // Io.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileError::Io;
    }
    // Once fdopen succeeds the stream owns the descriptor and FileCloser closes both; the
    // descriptor is closed by hand just on the paths where no stream exists.
    File f(::fdopen(fd, "rb"));
    if (!f) {
        ::close(fd);
        return FileError::Io;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return FileError::Io;
    long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return FileError::Io;
    out.resize(static_cast<size_t>(size));
    // An empty file skips the read and succeeds with `out` empty. A short read counts as a
    // failure, and the partly filled buffer is emptied.
    if (size > 0 && std::fread(out.data(), 1, out.size(), f.get()) != out.size()) {
        out.clear();
        return FileError::Io;
    }
    return FileError::None;
}

FileError WriteFileAtomic(const std::string& path, std::span<const uint8_t> data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // The result is not checked here: if the folder is still missing, opening the temporary file
    // fails and reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    static std::mt19937_64 rng{std::random_device{}()};
    std::string tmp = path + ".tmp" + std::to_string(rng() % 1000000000);
    {
        File f(std::fopen(tmp.c_str(), "wb"));
        if (!f) return FromErrno(errno);
        if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) {
            f.reset();
            fs::remove(tmp, ec);
            return FileError::Io;
        }
        // FileCloser drops the result of fclose, so buffered bytes are pushed out here, where a
        // full disk can still be reported before the old file is replaced.
        if (std::fflush(f.get()) != 0) {
            f.reset();
            fs::remove(tmp, ec);
            return FileError::Io;
        }
    }
    // The block above has ended, so the stream is closed before its file takes the target's name.
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return FileError::Io;
    }
    return FileError::None;
}

void FileFaults::InjectRead(std::string path, FileError error, int times) {
    // A stored count of 0 would never be erased by ReadFileBytes and would act like a negative
    // one.
    if (times == 0) return;
    Faults()[std::move(path)] = {error, times};
}

void FileFaults::Clear() {
    Faults().clear();
}

}  // namespace engine
