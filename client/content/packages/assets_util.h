#pragma once
// Puts the shipped content in place before the scripts run: the base content step (unpack
// the packages unless the content root already holds this content) and the expansion-file
// download, both shown on the unpacking screen. Main thread; not visible to the scripts.

#include <functional>
#include <string>

#include "client/content/packages/zip_file_list.h"
#include "engine/scene/routine.h"

namespace corva {

class AssetsUtil {
  public:
    // The shipped list being installed.
    static inline ZipFileList _zipFileInfo;
    // Real time between a Retry click and the new attempt.
    static inline float retryDelaySeconds = 0.3f;
    // The completion text of the last unpack that did not finish every package (start-up
    // goes on without them); empty when none failed.
    static inline std::string unpackFailure;

    // Calls finishCall once the content root holds the shipped content. When the shipped
    // list cannot be read, a Retry-or-Quit window is shown instead.
    static void Decompress(std::function<void()> finishCall);
    // Downloads the expansion file from obbFilePath to targetPath and checks it against md5;
    // endCall once it is in place. A failure shows the Retry-or-Quit window. Run it on the
    // client facade.
    static engine::Routine LoadObbAsset(std::string obbFilePath, std::string targetPath,
                                        std::string md5, std::function<void(float)> updateCall,
                                        std::function<void()> endCall);
    // True in the editor; otherwise whether the content root holds "version.json".
    static bool IsAssetsDecompressed();
    // The unpack with the screen.
    static void _TryDecompress(std::function<void()> finishCall);

    // content root + "zip.json".
    static std::string PersistentListPath();
};

}  // namespace corva
