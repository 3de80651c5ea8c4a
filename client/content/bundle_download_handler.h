#pragma once
// A web request's body kept in memory and made into an asset bundle on the main thread, at
// the first ask once the request is done: the bundle requests of the browser build.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/scene/object.h"
#include "engine/web/download_handler.h"

namespace corva {

class BundleDownloadHandler final : public engine::web::DownloadHandler {
  public:
    // `origin` names the bundle in log lines.
    explicit BundleDownloadHandler(std::string origin) : origin_(std::move(origin)) {}

    // The bundle, or null when the body is not one (or has not fully arrived).
    engine::AssetBundle* assetBundle();

  private:
    bool ReceiveData(std::span<const std::byte> data) override;
    std::span<const std::byte> GetData() const override { return bytes_; }

    std::string origin_;
    std::vector<std::byte> bytes_;
    bool made_ = false;
    engine::Ref<engine::AssetBundle> bundle_;
};

}  // namespace corva
