#pragma once
// A configuration asset: a class name and its fields as JSON, read by whoever knows the
// class (skill and effect display configs, level records).

#include <nlohmann/json.hpp>

#include <string>

#include "engine/assets/asset.h"

namespace engine {

class DataAsset : public Asset {
  public:
    DataAsset() = default;
    DataAsset(std::string name, std::string className, nlohmann::json data)
        : Asset(std::move(name)), className_(std::move(className)), data_(std::move(data)) {}
    std::string_view TypeName() const override { return "DataAsset"; }

    const std::string& className() const { return className_; }
    const nlohmann::json& data() const { return data_; }

  private:
    std::string className_;
    nlohmann::json data_;
};

}  // namespace engine
