/*
 * Collects a response body chunk by chunk under a size limit, then turns it into a bundle once and
 * frees the bytes.
 */
#include "client/content/bundle_download_handler.h"

namespace corva {

bool BundleDownloadHandler::ReceiveData(std::span<const std::byte> data) {
    constexpr size_t kLimit = engine::web::DownloadHandlerBuffer::kDefaultLimit;
    // Subtracting avoids an overflowing sum; bytes_ never exceeds the limit, so the difference
    // cannot wrap.
    if (data.size() > kLimit - bytes_.size()) {
        SetError("Response body exceeds the buffer limit of " + std::to_string(kLimit) + " bytes");
        return false;
    }
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return true;
}

engine::AssetBundle* BundleDownloadHandler::assetBundle() {
    // Made once, and only from a complete body: half a transfer is no bundle.
    if (!made_ && isDone()) {
        // Set before loading, so a failed load is not repeated.
        made_ = true;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data());
        bundle_ = engine::Ref<engine::AssetBundle>(
            engine::AssetBundle::LoadFromMemory(std::span(p, bytes_.size()), origin_));
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    return bundle_.get();
}

}  // namespace corva
