/*
 * Waits for the unpack threads to finish, then closes the shared decompression UI.
 */
#include "client/content/packages/packages_state.h"

#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/zip.h"

namespace corva {

void ResetPackagesState() {
    Zip::JoinWorkers();
    DecompressedUI::GetInstance().Close();
}

}  // namespace corva
