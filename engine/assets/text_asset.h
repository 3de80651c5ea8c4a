#pragma once
// Text and bytes from a bundle: the text view and the byte view are the same data.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/asset.h"

namespace engine {

class TextAsset : public Asset {
  public:
    TextAsset() = default;
    TextAsset(std::string name, std::string data)
        : Asset(std::move(name)), data_(std::move(data)) {}
    std::string_view TypeName() const override { return "TextAsset"; }

    const std::string& text() const { return data_; }
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()};
    }
    void SetData(std::string data) { data_ = std::move(data); }

  private:
    std::string data_;
};

}  // namespace engine
