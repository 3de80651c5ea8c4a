#pragma once
// The hex maze board: cells laid out in a scrolling view from their keys (column x 1000 +
// row), each handed to the scripts as it is made, plus one box cell beside the first cell of
// the widest column; and the cells' image type with its own shader. Main thread only.

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"

namespace corva {

class HexMazeCreator : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HexMazeCreator";
    std::string_view TypeName() const override { return kTypeName; }
    static constexpr int kRows = 12;  // rows above 11 are not built

    engine::Ref<engine::RectTransform> cell;
    std::vector<int> positions;
    engine::Ref<engine::ScrollRect> scroll;
    engine::Vector2 padding;
    float left = 0;
    int maxCnt = 6;
    float offset = 0;
    float boxOffset = 300;
    bool isCreateBox = true;
    bool create = false;
    float up = 0;
    std::map<int, engine::Ref<engine::GameObject>> points;
    std::function<void(int, engine::GameObject*)> createCall;

    void CreateMaze() { CreateMaze(positions); }
    void CreateMaze(const std::vector<int>& keys);
    void Clear();

    template <class D>
    static void Describe(D& d) {
        using C = HexMazeCreator;
        d.template Base<engine::Component>();
        d.Stored("cell", &C::cell);
        d.Stored("positions", &C::positions);
        d.Stored("scroll", &C::scroll);
        d.Stored("padding", &C::padding);
        d.Stored("left", &C::left);
        d.Stored("maxCnt", &C::maxCnt);
        d.Stored("offset", &C::offset);
        d.Stored("boxOffset", &C::boxOffset);
        d.Field("isCreateBox", &C::isCreateBox);
        d.Stored("create", &C::create);
        d.ScriptField("createCall", &C::createCall);
        d.Method("CreateMaze", [](C& c) { c.CreateMaze(); });
        d.Method("CreateMaze", [](C& c, const std::vector<int>& keys) { c.CreateMaze(keys); });
    }

  private:
    engine::GameObject* MakeCell(int key, engine::Vector2 at);
};

class MazeHexImage : public engine::Image {
  public:
    static constexpr std::string_view kTypeName = "MazeHexImage";
    static constexpr std::string_view kShader = "Custom/UI/MazeHexImage";
    std::string_view TypeName() const override { return kTypeName; }
    MazeHexImage() = default;
    MazeHexImage(const MazeHexImage& other) : Image(other) {}

    // Made from the maze shader on first read when none is set, and kept.
    engine::Material* hexMaterial();
    void SetHexMaterial(engine::Material* m);

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Image>();
        d.ScriptProperty("material", &MazeHexImage::hexMaterial, &MazeHexImage::SetHexMaterial);
    }

  protected:
    void OnDestroy() override;

  private:
    engine::Ref<engine::Material> kept_;
    engine::Ref<engine::Material> made_;  // the one made here, destroyed with the image
};

}  // namespace corva
