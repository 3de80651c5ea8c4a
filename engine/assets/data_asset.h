#pragma once
// A configuration asset: a class name and its fields as JSON, read by whoever knows the
// class (skill and effect display configs, level records).

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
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

// Builds the asset of one data class from its "data" (a derived DataAsset with typed
// fields); throws (std::exception) for bad data: the load then gives null and an error line.
// Registering a class again replaces it. Classes without a maker load as plain DataAssets.
using DataClassMaker = std::function<std::unique_ptr<DataAsset>(const nlohmann::json& data)>;
void RegisterDataClass(std::string className, DataClassMaker make);

}  // namespace engine
