#pragma once
// The content packages: reading the package list, unpacking every package into the content
// root on at most two worker threads, and (build side) packing a content folder into
// size-limited packages with their list.
//
// Threads: every operation is called on the main thread, and every callback arrives there
// (progress and package ends through the main-thread action queue). Unpacking runs on one
// plain thread per package; its threads are joined when their package has ended.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/content/packages/zip_file_list.h"
#include "engine/scene/routine.h"

namespace lua {
class Module;
}

namespace corva {

namespace packages {
class ZipReader;
class ZipWriter;
}  // namespace packages

class Zip {
  public:
    using ZipFileList = corva::ZipFileList;
    using ProgressCall = std::function<void(float)>;
    using EndCall = std::function<void(const std::string&)>;
    using ListCall = std::function<void(const ZipFileList*)>;

    // Result texts of one package; the first is the only success.
    static constexpr std::string_view kUnzipSucceed = "Unzip succeed!";
    static constexpr std::string_view kUnzipException = "Unzip exception :";
    // What an unpack ends with when every package succeeded. Otherwise the completion
    // text starts with kUnzipFailedPrefix and names the failed packages.
    static constexpr std::string_view kUnzipFinish = "Unzip Finish";
    static constexpr std::string_view kUnzipFailedPrefix = "Unzip Failed:";

    // ---- unpacking ----
    static inline int maxThread = 2;
    // An unpack of a list stops once it has written more than the list's allSize plus this
    // many bytes: a package that inflates far past its list is refused.
    static inline int64_t unpackSizeMargin = 64 << 20;
    // Reads a list by address (file:// or http); call(list), or call(nullptr) when two
    // reads failed or the text is not a list. The caller runs the routine.
    static engine::Routine GetZipFileInfo(std::string zipJsonFile, ListCall call);
    // Unpacks every package of the list into the content root.
    static void UnZipFiles(const ZipFileList& zipListInfo, ProgressCall updateCall,
                           EndCall allFinishCall);
    // One package named as in the list, into targetPath (ending with "/").
    static void UnzipStreamingAsset(const std::string& zipFileName, const std::string& targetPath,
                                    ProgressCall updateCall, EndCall endCall);
    // The package file at zipFilePath, read in place (the expansion-file route).
    static void DoUnObbStreamingAsset(const std::string& zipFilePath, const std::string& targetPath,
                                      ProgressCall updateCall, EndCall endCall);
    // Copy of a shipped package into "Cache/", then unpack; run on the client facade.
    static engine::Routine DoUnzipStreamingAsset(std::string zipFilePath, std::string targetPath,
                                                 ProgressCall updateCall, EndCall endCall);
    // Unpacks an open package on the calling (worker) thread; posts the end and returns
    // the result text.
    static std::string UnZip(packages::ZipReader& archive, const std::string& targetFold,
                             ProgressCall updateCallback, EndCall endCallback);

    static int64_t decompressCurrentSize();
    static int64_t decompressAllSize();
    // Waits for every unpacking thread (tests, quit).
    static void JoinWorkers();

    // ---- packing (build side) ----
    static inline int64_t blockCellSize = 0x1E00000;
    static inline int64_t alreadyUseSize = 0;
    static inline int curZipBlock = 0;
    static inline int needZipBlock = 1;
    static inline int zipLevel = 3;
    static inline std::vector<std::string> AllFiles;
    static inline ZipFileList zipList;

    // Packs srcFolder into targetFolder (which ends with "/"): packages and "zip.json".
    // Throws std::runtime_error when the run fails; "zip.json" is then not written.
    static void ZipAssets(const std::string& srcFolder, const std::string& targetFolder,
                          const std::string& zipFileName, int64_t blockCellSize,
                          const std::string& obbUrl = "");
    static void ZipAll(const std::string& srcFolder, const std::string& targetFolder,
                       const std::string& zipFileName);
    static void Compress(const std::string& source, const std::string& zipPath,
                         const std::string& zipFileName, int64_t _blockCellSize);
    static int _GetFileSize(const std::string& file);
    static int64_t _GetZipSize(const std::string& file);

    static void Bind(lua::Module& m);

  private:
    static void _updateOutStream(const std::string& zipPath, const std::string& zipFileName);
    static void _CloseOutStream();
    static void _RunUnzipThread(std::unique_ptr<packages::ZipReader> archive, std::string target,
                                ProgressCall updateCall, EndCall endCall);
    static void _PostEnd(EndCall endCall, std::string text);
};

}  // namespace corva
