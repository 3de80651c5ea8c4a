// The build side of Zip: a content folder into size-limited packages and "zip.json".

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "client/content/packages/zip.h"
#include "client/content/packages/zip_archive.h"
#include "client/core/core_helper.h"
#include "engine/core/log.h"

namespace corva {

namespace {

namespace fs = std::filesystem;

// 40 MiB (41,943,040 bytes) of uncompressed content per block.
constexpr int64_t kZipAllBlockSize = 0x2800000;
// The one base name whose packages are numbered: "ZEV_1.obb", "ZEV_2.obb" and so on. Another name,
// say "base", yields just "base.obb" and so allows a single block.
constexpr std::string_view kNumberedBase = "ZEV_";

// The package being written, shared by the packing methods; null while none is open.
std::unique_ptr<packages::ZipWriter>& OutStream() {
    static std::unique_ptr<packages::ZipWriter> out;
    return out;
}

std::string JoinText(const std::string& folder, const std::string& rest) {
    if (!folder.empty() && folder.back() == '/') return folder + rest;
    return folder + "/" + rest;
}

// Regular files directly in `folder` (recursive: and below it), as folder + "/" + the
// relative path, sorted so that every machine packs in the same order.
std::vector<std::string> FilesOf(const std::string& folder, bool recursive) {
    std::vector<std::string> out;
    if (recursive) {
        for (auto& e : fs::recursive_directory_iterator(folder)) {
            if (e.is_regular_file()) {
                out.push_back(
                    JoinText(folder, e.path().lexically_relative(folder).generic_string()));
            }
        }
    } else {
        for (auto& e : fs::directory_iterator(folder)) {
            if (e.is_regular_file()) out.push_back(JoinText(folder, e.path().filename().string()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string LocalDateTimeText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // strftime has no milliseconds, so they are appended, padded to three digits: 7 ms becomes
    // ".007".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    char withMs[80];
    std::snprintf(withMs, sizeof withMs, "%s.%03d", text, static_cast<int>(ms));
    return withMs;
}

std::string FileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    return CoreHelper::GetMD5(in);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        // The text goes to a temporary file that then replaces the target, so a failed write
        // leaves the old file as it was. Flushing before the check brings out errors still hidden
        // in the buffer, and the scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("Cannot write " + tmp);
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("Cannot write " + path + ": " + ec.message());
}

}  // namespace

void Zip::_CloseOutStream() {
    auto& out = OutStream();
    if (!out) return;
    // Moved out first, so the shared slot is already empty if Close() throws.
    auto writer = std::move(out);
    writer->Close();
}

// Makes sure the package for the current block is open. ZipAssets starts with curZipBlock 0 and
// needZipBlock 1, so the first file opens block 1; later files reuse it until Compress raises
// needZipBlock to 2, and the next file then opens block 2.
void Zip::_updateOutStream(const std::string& zipPath, const std::string& zipFileName) {
    // A Compress run of its own (not through ZipAssets) finds no package open yet.
    if (curZipBlock == needZipBlock && OutStream()) return;
    curZipBlock = needZipBlock;
    std::string name = zipFileName == kNumberedBase
                           ? std::string(kNumberedBase) + std::to_string(curZipBlock) + ".obb"
                           : zipFileName + ".obb";
    if (std::find(zipList.zipFiles.begin(), zipList.zipFiles.end(), name) !=
        zipList.zipFiles.end()) {
        // A second block under the same name would replace the first one on disk.
        throw std::runtime_error("Package " + name +
                                 " would be written twice: the content is larger " +
                                 "than one block of " + std::to_string(blockCellSize) +
                                 " bytes; use the base name \"ZEV_\" or a larger block size");
    }
    zipList.zipFiles.push_back(name);
    _CloseOutStream();
    OutStream() = packages::ZipWriter::Create(zipPath + name, zipLevel);
}

// Collects the files, spreads them over blocks and fills in the sizes and stamp of zipList. Only
// allSize and allCompressSize start afresh here; the block counters, alreadyUseSize and zipFiles
// carry on from their present values, which ZipAssets resets beforehand.
void Zip::Compress(const std::string& source, const std::string& zipPath,
                   const std::string& zipFileName, int64_t _blockCellSize) {
    blockCellSize = _blockCellSize;
    zipList.allSize = 0;
    AllFiles = FilesOf(source, false);
    // Files directly in the source are taken without recursion, and of its subfolders just these
    // three are packed. Each must exist, though it may be empty.
    for (const char* sub : {"Lua", "Data", "AssetBundle"}) {
        const std::string folder = source + "/" + sub;
        if (!fs::is_directory(folder))
            throw std::runtime_error("Missing content folder: " + folder);
        auto files = FilesOf(folder, true);
        AllFiles.insert(AllFiles.end(), files.begin(), files.end());
    }
    std::string prefix = source;
    std::replace(prefix.begin(), prefix.end(), '\\', '/');

    const std::time_t now = std::time(nullptr);
    for (const std::string& file : AllFiles) {
        // Checked before a package is opened, so skipped files never leave an empty one.
        if (file.find(prefix) == std::string::npos) {
            engine::Log::Warning("Invalid Path:" + file);
            continue;
        }
        _updateOutStream(zipPath, zipFileName);
        // The entry name is the path after the source folder, leading slash included: with source
        // "out", "out/Lua/a.lua" is stored as "/Lua/a.lua".
        OutStream()->AddFile(file.substr(prefix.size()), file, now);
        const auto length = static_cast<int64_t>(fs::file_size(file));
        alreadyUseSize += length;
        zipList.allSize += length;
        // The limit counts uncompressed bytes and is tested after the file was added, so files are
        // never split and a block may overshoot. With a limit of 100 and files of 60, 60 and 10,
        // block 1 takes 120 and the third file goes to block 2. Nothing is opened here, so a block
        // filled by the last file leaves no empty package behind.
        if (alreadyUseSize >= blockCellSize) {
            needZipBlock = curZipBlock + 1;
            alreadyUseSize = 0;
            _CloseOutStream();
        }
    }
    if (!AllFiles.empty())
        engine::Log::Error("AllFiles.Count > 0:" + std::to_string(AllFiles.size()));
    // Closes the last, partly filled block. This must precede the size and MD5 steps below,
    // because libzip writes the package during the close.
    _CloseOutStream();

    zipList.allCompressSize = 0;
    for (const auto& name : zipList.zipFiles) {
        zipList.allCompressSize += static_cast<int64_t>(fs::file_size(zipPath + name));
    }
    const std::string stamp = LocalDateTimeText();
    engine::Log::Info(stamp);
    // A single package is stamped with the MD5 of its own bytes. Otherwise the stamp is the MD5 of
    // the local time text, so it changes between runs even when the content does not.
    zipList.md5 = zipList.zipFiles.size() == 1 ? FileMd5(zipPath + zipList.zipFiles.front())
                                               : CoreHelper::GetMD5(stamp);
}

void Zip::ZipAssets(const std::string& srcFolder, const std::string& targetFolder,
                    const std::string& zipFileName, int64_t blockSize, const std::string& obbUrl) {
    fs::create_directories(targetFolder);
    for (auto& e : fs::directory_iterator(targetFolder)) {
        // Old packages go first: if an earlier run made three blocks and this one makes two, the
        // third would otherwise stay behind.
        if (e.is_regular_file() && e.path().extension() == ".obb") fs::remove(e.path());
    }
    engine::Log::Info("ZipStreamingAsset " + srcFolder + "    " + targetFolder);
    curZipBlock = 0;
    needZipBlock = 1;
    alreadyUseSize = 0;
    zipList = ZipFileList{};
    try {
        Compress(srcFolder, targetFolder, zipFileName, blockSize);
        _CloseOutStream();
    } catch (...) {
        // Discards the package in progress without writing it, so the next run does not find it
        // still open.
        OutStream().reset();
        zipList.zipFiles.clear();
        throw;
    }
    engine::Log::Info(" + obb   " + obbUrl);
    zipList.obbName = obbUrl.empty() ? "" : zipFileName + ".obb";
    zipList.obbUrl = obbUrl;
    // Written last, once every package is closed and its size is known.
    WriteTextFile(targetFolder + "zip.json", zipList.ToJson());
    zipList.zipFiles.clear();
}

void Zip::ZipAll(const std::string& srcFolder, const std::string& targetFolder,
                 const std::string& zipFileName) {
    ZipAssets(srcFolder, targetFolder, zipFileName, kZipAllBlockSize, "");
}

int Zip::_GetFileSize(const std::string& file) {
    return static_cast<int>(fs::file_size(file));
}

// Measures by packing the file alone into a temporary package, so the result includes the zip
// headers as well as the compressed data. The process id in the name keeps parallel processes
// apart, but calls within one process share the file and must not overlap.
int64_t Zip::_GetZipSize(const std::string& file) {
    const fs::path tmp = fs::temp_directory_path() / ("tmp." + std::to_string(::getpid()) + ".zip");
    {
        auto writer = packages::ZipWriter::Create(tmp.string(), zipLevel);
        writer->AddFile(fs::path(file).filename().string(), file, std::time(nullptr));
        writer->Close();
    }
    const auto size = static_cast<int64_t>(fs::file_size(tmp));
    fs::remove(tmp);
    return size;
}

}  // namespace corva
