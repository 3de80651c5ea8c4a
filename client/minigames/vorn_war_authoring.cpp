/*
 * Turns scene markers laid out by hand into march-line records, keeps a paintable cell mask, and
 * relays trigger contacts. A control line asks each child row for its point, measures the points
 * against the listed attack buildings, and returns one record per direction. The grid's maskMap is
 * a flat array that painting never resizes, so it has to be filled by RefreshMaskMap,
 * SetMapBlockMask or stored data before SetMaskValue has any effect.
 */
#include "client/minigames/vorn_war_authoring.h"

#include <algorithm>
#include <cmath>

#include "client/units/physics_relays.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Vector3;

VornWarBuildMarchLinePoint VornWarTroopRow::GetTroopRowData() const {
    VornWarBuildMarchLinePoint p;
    p.pos = transform()->position();
    // Local positions leave out the row's own rotation and scale.
    for (engine::Transform* c : transform()->children()) p.subPoss.push_back(c->localPosition());
    return p;
}

float VornWarControlLine::GetTotalLength() const {
    const auto kids = transform()->children();
    if (kids.size() < 2) return 0;
    const Vector3 first = kids.front()->position();
    float total = 0;
    // Each child is measured from the first, not from its neighbour: children at 0, 3 and 5 along
    // a line give 3 + 5 = 8.
    for (size_t i = 1; i < kids.size(); ++i) total += Vector3::Distance(kids[i]->position(), first);
    return total;
}

float VornWarControlLine::PassLength(const BuildInfo& info,
                                     const std::vector<VornWarBuildMarchLinePoint>& points) {
    if (points.size() < 2) return 0;
    const Vector3 c{info.pos_x, info.pos_y, info.pos_z};
    const float r = info.attack_range;
    const Vector3 p0 = points.front().pos;
    // The comparison is strict, so a point exactly on the rim counts as outside.
    const bool startInside = Vector3::Distance(c, p0) < r;
    float sum = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const Vector3 e = points[i].pos;
        if (Vector3::Distance(c, e) < r) {
            sum += Vector3::Distance(e, p0);
            continue;
        }
        if (!startInside) continue;
        // Where the path from P0 to E leaves the circle, found from E's side.
        const Vector3 d = (p0 - e).normalized();
        // t is how far from E the path passes closest to the centre, and q is half the chord
        // there. With c at the origin, r = 5, P0 (0, 0, 3) and E (10, 0, 3), t is 10, q is 4, the
        // rim is met at (4, 0, 3) and 4 is added.
        const float t = Vector3::Dot(d, c - e);
        const Vector3 foot = e + d * t;
        const float q2 = r * r - (c - foot).sqrMagnitude();
        // Rounding can take the square a hair below zero when P0 sits near the rim.
        const float q = std::sqrt(std::max(q2, 0.0f));
        const Vector3 x = e + d * (t - q);
        sum += Vector3::Distance(x, p0);
    }
    return sum;
}

std::vector<VornWarBuildMarchLine> VornWarControlLine::GetLineData() const {
    const auto kids = transform()->children();
    std::vector<VornWarBuildMarchLinePoint> points;
    for (engine::Transform* k : kids) {
        auto* row = k->gameObject()->GetComponent<VornWarTroopRow>();
        if (!row) {
            engine::Log::Error("VornWarControlLine.GetLineData: '" + gameObject()->name() +
                               "': the control point '" + k->gameObject()->name() +
                               "' has no VornWarTroopRow");
            // One bad child drops the points already gathered, so callers get a whole line or an
            // empty list.
            return {};
        }
        points.push_back(row->GetTroopRowData());
    }
    auto tagOf = [](const engine::Ref<engine::GameObject>& go) -> NodeTag* {
        return go ? go->GetComponent<NodeTag>() : nullptr;
    };
    NodeTag* a = tagOf(start);
    NodeTag* b = tagOf(end);
    if (!a || !b) {
        // When both tags are missing, the message names the start.
        engine::Log::Error("VornWarControlLine.GetLineData: '" + gameObject()->name() + "': the " +
                           std::string(a ? "end" : "start") + " building has no NodeTag");
        return {};
    }
    VornWarBuildMarchLine fwd;
    fwd.key = a->id + "_" + b->id;
    fwd.ctrlPoints = points;
    fwd.totalLength = GetTotalLength();
    for (const BuildInfo& info : attackBuilds) {
        const float len = PassLength(info, points);
        if (len > 0) fwd.attackBuilds.push_back({info.id, len});
    }
    // Copies fwd, because its attackBuilds are still needed for the reverse record.
    std::vector<VornWarBuildMarchLine> out{fwd};
    if (isDoubleDirection) {
        VornWarBuildMarchLine back;
        back.key = b->id + "_" + a->id;
        // Only the order of the rows turns round; each row keeps its member offsets unchanged.
        back.ctrlPoints.assign(points.rbegin(), points.rend());
        back.totalLength = 0;
        back.attackBuilds = fwd.attackBuilds;
        out.push_back(std::move(back));
    }
    return out;
}

void VornWarControlLine::Remove() {
    // Destroys the object this component sits on, so no member may be used after this call.
    engine::DestroyImmediate(gameObject());
}

// ---- grid ----

void VornWarGrid::RefreshMaskMap() {
    // Widened before multiplying, so large counts do not overflow an int; a negative row or col
    // gives an empty map. Refreshing also wipes whatever was painted.
    const int64_t cells = static_cast<int64_t>(std::max(row, 0)) * std::max(col, 0);
    maskMap.assign(static_cast<size_t>(cells), 0);
}

std::vector<uint8_t> VornWarGrid::GetMapBlockMask() const {
    std::vector<uint8_t> out(maskMap.size());
    // Only the low byte survives: 257 comes out as 1 and -1 as 255.
    for (size_t i = 0; i < maskMap.size(); ++i) out[i] = static_cast<uint8_t>(maskMap[i] & 0xff);
    return out;
}

void VornWarGrid::SetMapBlockMask(const std::vector<uint8_t>& mask) {
    maskMap.assign(mask.begin(), mask.end());
}

void VornWarGrid::SetMaskValue(int v, Vector3 pos, int s) {
    if (s <= 0 || row <= 0 || col <= 0) return;
    // Written as a negation so that a NaN width is refused too.
    if (!(width > 0) || !std::isfinite(pos.x) || !std::isfinite(pos.z)) {
        engine::Log::Error("VornWarGrid.SetMaskValue: '" + gameObject()->name() +
                           "': a cell width of " + std::to_string(width) +
                           " or a position that is not finite paints nothing");
        return;
    }
    // Clamped in double before the cast: a far-off position must not overflow an int.
    auto cell = [this](float coord, float shift, int half, int count) {
        const float q = (coord + shift) / width;
        double c = std::floor(static_cast<double>(q)) + half;
        c = std::clamp(c, 0.0, static_cast<double>(count - 1));
        return static_cast<int>(c);
    };
    const float reach = width * static_cast<float>(s - 1);
    const int c0 = cell(pos.x, -reach, col / 2, col), c1 = cell(pos.x, reach, col / 2, col);
    const int r0 = cell(pos.z, -reach, row / 2, row), r1 = cell(pos.z, reach, row / 2, row);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            // Row by row: column 5 of row 2 in a grid of 10 columns is index 25.
            const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * col;
            // A mask set from a shorter array holds fewer cells than the grid.
            if (i < maskMap.size()) maskMap[i] = v;
        }
}

// ---- collision relay ----

void VornWarCollision::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject* go = other.gameObject();
    auto* that = go ? go->GetComponent<VornWarCollision>() : nullptr;
    // Bodies without this component and bodies of the same type are ignored; the callback gets the
    // other body's id, not this one's.
    if (!that || that->type == type) return;
    if (OnCollisionEnterCallBack) OnCollisionEnterCallBack(that->id);
}

}  // namespace corva
