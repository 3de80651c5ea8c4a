/*
 * Builds a scrollable hexagonal maze from whole-number keys and manages the material of a hexagon
 * image. CreateMaze clears the old cells, sorts the keys into rows, sizes the scroll content and
 * then has MakeCell clone, place and record each cell in points, which the next Clear relies on.
 * The image makes its material on first request and tracks the one it made apart from the one in
 * use.
 */
#include "client/minigames/hex_maze.h"

#include <algorithm>
#include <string>

#include "engine/assets/asset.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Vector2;

void HexMazeCreator::Clear() {
    for (auto& [key, go] : points)
        if (engine::GameObject* g = go.get()) engine::Destroy(g);
    points.clear();
}

// The cell is recorded before createCall runs, so the callback can already find it in points.
engine::GameObject* HexMazeCreator::MakeCell(int key, Vector2 at) {
    engine::RectTransform* content = scroll ? scroll->content.get() : nullptr;
    engine::GameObject* go = engine::GameObject::Instantiate(cell->gameObject(), content, false);
    go->SetName(std::to_string(key));
    go->transform()->SetLocalScale(engine::Vector3::one());
    if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform()))
        rt->SetAnchoredPosition(at);
    points[key] = engine::Ref<engine::GameObject>(go);
    if (createCall) createCall(key, go);
    return go;
}

void HexMazeCreator::CreateMaze(const std::vector<int>& keys) {
    // Returns before Clear, so without a template the existing maze stays.
    if (!cell) return;
    const engine::Rect cellRect = cell->rect();
    const float w = cellRect.width, h = cellRect.height;
    Clear();
    // Columns per row, in input order.
    std::vector<std::vector<int>> rows(kRows);
    int widest = 0;
    for (int key : keys) {
        // A key is column * 1000 + row: 3004 means column 3, row 4.
        const int r = key % 1000, c = key / 1000;
        widest = std::max(widest, c);
        if (r >= 0 && r < kRows) rows[static_cast<size_t>(r)].push_back(c);
    }
    const float b = isCreateBox ? boxOffset : 0;
    const float step = padding.x + w;
    engine::RectTransform* content = scroll ? scroll->content.get() : nullptr;
    engine::RectTransform* viewport = scroll ? scroll->viewport.get() : nullptr;
    Vector2 size = content ? content->rect().size() : Vector2{};
    if (content) {
        const Vector2 view = viewport ? viewport->rect().size() : Vector2{};
        const Vector2 want{b + step * static_cast<float>(widest / 2) + 3 * left, size.y};
        // Content is never narrower than the viewport.
        size = Vector2::Max(view, want);
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, size.x);
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, size.y);
    }
    up = (size.y - h * static_cast<float>(maxCnt)) * 0.5f;
    // Centres the columns but keeps at least left as margin; half a cell is added because x marks
    // a cell's middle.
    const float x0 =
        std::max((size.x - b - static_cast<float>(widest / 2) * step) * 0.5f, left) + w * 0.5f;
    for (int r = 0; r < kRows; ++r) {
        for (int c : rows[static_cast<size_t>(r)]) {
            const int key = c * 1000 + r;
            // (c - 1) / 2 truncates towards zero, as the layout expects for column 0.
            float x = x0 + step * static_cast<float>((c - 1) / 2);
            const float y = -(up + (h * 0.5f + padding.y) * static_cast<float>(r));
            // Columns 1 and 2 share slot 0, 3 and 4 share slot 1; odd rows shift by half a step so
            // the hexagons interlock.
            if (r % 2 == 1) x += step * 0.5f;
            // Slants the rows around row 1: with offset 4, row 3 moves by -4 and row 0 by 2.
            x += offset * -0.5f * static_cast<float>(r - 1);
            MakeCell(key, {x, y});
            // Raising widest means no later cell can match, so just one box is made. If column 5
            // matches in row 2, its key is -6002; the minus sign sets it apart from cells.
            if (isCreateBox && c == widest) {
                widest += 1;
                MakeCell(-(widest * 1000 + r), {x + boxOffset, y});
            }
        }
    }
}

// Without the shader nothing is kept, so the base material is returned and the next call tries
// again.
engine::Material* MazeHexImage::hexMaterial() {
    if (!kept_) {
        if (engine::Shader::Find(std::string(kShader))) {
            made_ = engine::Ref<engine::Material>(
                engine::NewAsset<engine::Material>(std::string(kShader)));
            kept_ = made_;
            Graphic::SetMaterial(kept_.get());
        }
    }
    return kept_ ? kept_.get() : material();
}

void MazeHexImage::SetHexMaterial(engine::Material* m) {
    if (m == kept_.get()) return;
    kept_ = engine::Ref<engine::Material>(m);
    Graphic::SetMaterial(m);
    SetMaterialDirty();
}

// Destroys only the material made here; one passed to SetHexMaterial stays with its owner.
void MazeHexImage::OnDestroy() {
    if (engine::Material* m = made_.get()) engine::DestroyAsset(m);
}

}  // namespace corva
