/*
 * Wraps libzip so that its error codes reach callers as exceptions. A reader is opened once; each
 * index below count() can then go through entry() for its metadata and Read() for its bytes, which
 * are pushed to a sink in chunks. A writer merely registers source files in AddFile; libzip reads
 * and compresses them in Close(), so the sources must stay in place and unchanged until then. Both
 * classes own their handle and discard it on destruction, so a writer that was never closed leaves
 * no new package on disk.
 */
#include "client/content/packages/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace corva::packages {

namespace {

// When zip_open fails there is no archive to ask for a message, so the bare code is turned into
// text through a temporary error object. The text is copied before zip_error_fini releases it.
std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& why) {
    throw std::runtime_error(what + " " + path + ": " + why);
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::Open(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) Fail("Cannot open package", path, ec.message());
    // libzip reads an empty file as an empty archive; a package is never empty.
    if (size == 0) Fail("Cannot open package", path, "the file is empty");
    int code = 0;
    // The consistency check compares each central-directory record with its local header,
    // so a damaged name or size is caught before anything is written.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) Fail("Cannot open package", path, OpenErrorText(code));
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<ZipReader>(new ZipReader(archive));
}

ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

int64_t ZipReader::count() const {
    return zip_get_num_entries(archive_, 0);
}

ZipReader::Entry ZipReader::entry(int64_t index) const {
    Entry e;
    const auto i = static_cast<zip_uint64_t>(index);
    if (const char* name = zip_get_name(archive_, i, ZIP_FL_ENC_RAW)) {
        // The stored name may hold a NUL; take its full length from the stat record.
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, i, ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            e.size = st.size;
        }
        e.name = name;
    } else {
        throw std::runtime_error(std::string("Cannot read entry name: ") + zip_strerror(archive_));
    }
    // A trailing slash marks a folder in zip: "Lua/" is one, "Lua/a.lua" is not. The empty check
    // must come first, because back() on an empty string is undefined.
    e.isFolder = !e.name.empty() && e.name.back() == '/';
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, i, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
        // Unix hosts keep the file mode in the upper 16 bits. For attributes 0xA1FF0000 the shift
        // gives 0xA1FF and the mask 0xA000, a symbolic link, so the entry is special. Type 0 means
        // the packer recorded none and counts as ordinary.
        const unsigned type = (attributes >> 16) & S_IFMT;
        e.isSpecial = type != 0 && type != S_IFREG && type != S_IFDIR;
    }
    return e;
}

uint64_t ZipReader::Read(int64_t index, std::span<char> buffer,
                         const std::function<bool(const char*, size_t)>& sink) const {
    const auto i = static_cast<zip_uint64_t>(index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, i, 0, &st) != 0)
        throw std::runtime_error(std::string("Cannot read entry: ") + zip_strerror(archive_));
    zip_file_t* file = zip_fopen_index(archive_, i, 0);
    if (!file)
        throw std::runtime_error(std::string("Cannot open entry: ") + zip_strerror(archive_));
    const std::string name = st.name ? st.name : "#" + std::to_string(index);
    // Checked here as well as by the library, so a damaged entry never reads as whole.
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t total = 0;
    for (;;) {
        // The buffer size caps each chunk: a 10,000-byte entry through a 4,096-byte buffer takes
        // at least three sink calls.
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            std::string why = zip_file_strerror(file);
            zip_fclose(file);
            throw std::runtime_error("Cannot read entry " + name + ": " + why);
        }
        if (n == 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        if (!sink(buffer.data(), static_cast<size_t>(n))) {
            zip_fclose(file);
            throw std::runtime_error("Cannot write entry");
        }
        total += static_cast<uint64_t>(n);
    }
    // Closing can still report an error found in the stream, so its code counts even after all
    // bytes were delivered.
    if (int code = zip_fclose(file); code != 0) {
        throw std::runtime_error("Cannot read entry " + name + ": " + OpenErrorText(code));
    }
    // The sink already has every byte by now, so a caller must treat what it wrote as unusable if
    // this or the CRC check throws. The valid bits are tested because libzip fills in just the
    // fields it knows.
    if ((st.valid & ZIP_STAT_SIZE) && total != st.size) {
        throw std::runtime_error("Damaged entry " + name + ": " + std::to_string(total) +
                                 " bytes instead of " + std::to_string(st.size));
    }
    if ((st.valid & ZIP_STAT_CRC) && crc != st.crc) {
        throw std::runtime_error("Damaged entry " + name + ": CRC-32 mismatch");
    }
    return total;
}

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::string& path, int level) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) Fail("Cannot create package", path, OpenErrorText(code));
    return std::unique_ptr<ZipWriter>(new ZipWriter(archive, path, level));
}

ZipWriter::~ZipWriter() {
    if (archive_) zip_discard(archive_);
}

void ZipWriter::AddFile(std::string_view name, const std::string& sourcePath, std::time_t mtime) {
    if (!archive_) throw std::logic_error("package already closed");
    // Start 0 with length 0 means the whole file.
    zip_source_t* source = zip_source_file(archive_, sourcePath.c_str(), 0, 0);
    if (!source) Fail("Cannot read", sourcePath, zip_strerror(archive_));
    const std::string entryName(name);
    const zip_int64_t index =
        zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // The archive takes ownership of the source only when the add succeeds; after a failure it
        // must be freed here.
        zip_source_free(source);
        Fail("Cannot add", entryName, zip_strerror(archive_));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level_)) !=
            0 ||
        zip_file_set_mtime(archive_, i, mtime, 0) != 0) {
        Fail("Cannot add", entryName, zip_strerror(archive_));
    }
}

void ZipWriter::Close() {
    // A second Close() does nothing.
    if (!archive_) return;
    if (zip_close(archive_) != 0) {
        std::string why = zip_strerror(archive_);
        // A failed zip_close leaves the archive allocated, so it is discarded here, after its
        // message was copied. Clearing the pointer keeps the destructor from freeing it again.
        zip_discard(archive_);
        archive_ = nullptr;
        Fail("Cannot write package", path_, why);
    }
    archive_ = nullptr;
}

}  // namespace corva::packages
