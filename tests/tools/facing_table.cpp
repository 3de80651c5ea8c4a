// Prints the engine maths' Euler and look rotations, and the role facings built on them, as
// JSON lines for scripts/check_facing.py to compare with an independent rotation library.

#include <cstdio>

#include "client/units/model_role_controllers.h"
#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// Nine significant digits carry a float through text and back unchanged, so the comparison sees
// the engine's exact values. No comma is printed here or in PrintV; callers put the separators
// between fields.
void PrintQ(const char* key, Quaternion q) {
    std::printf("\"%s\": [%.9g, %.9g, %.9g, %.9g]", key, q.x, q.y, q.z, q.w);
}
void PrintV(const char* key, Vector3 v) {
    std::printf("\"%s\": [%.9g, %.9g, %.9g]", key, v.x, v.y, v.z);
}

}  // namespace

int main() {
    // Rows are x, y, z angles. Some are negative or above 180, such as -135 and 350, so wrapping
    // is covered too.
    const float eulers[][3] = {{0, 90, 0},     {90, 0, 0},      {0, 0, 90},    {30, 45, 60},
                               {-20, 200, 10}, {45, -135, 270}, {89, 10, 0},   {10, 350, 5},
                               {60, 0, 120},   {0, 180, 0},     {135, 20, 40}, {300, 75, 15}};
    for (auto& e : eulers) {
        const Quaternion q = Quaternion::Euler(e[0], e[1], e[2]);
        std::printf("{\"kind\": \"euler\", ");
        PrintV("in", {e[0], e[1], e[2]});
        std::printf(", ");
        PrintQ("q", q);
        std::printf(", ");
        // One rotation has several Euler triples: 350 and -10 about the same axis are equal. The
        // readback may differ from "in" and still be right.
        PrintV("readback", q.eulerAngles());
        std::printf(", ");
        PrintV("forward", q * Vector3::forward());
        std::printf("}\n");
    }
    // Each row is a direction, then an up vector. Not all directions have unit length ({1, 2, 3}
    // does not), and up is not always at right angles to them.
    const float looks[][6] = {{1, 0, 1, 0, 1, 0},   {0, 0, -1, 0, 1, 0},    {1, 2, 3, 0, 1, 0},
                              {-3, -1, 2, 0, 1, 0}, {0.5f, -4, 1, 0, 1, 0}, {2, 0, -1, 1, 1, 0},
                              {0, 1, 1, 0, 1, 0},   {1, -1, -1, 0, 0, 1}};
    for (auto& l : looks) {
        const Vector3 dir{l[0], l[1], l[2]}, up{l[3], l[4], l[5]};
        const Quaternion q = Quaternion::LookRotation(dir, up);
        std::printf("{\"kind\": \"look\", ");
        PrintV("dir", dir);
        std::printf(", ");
        PrintV("up", up);
        std::printf(", ");
        PrintQ("q", q);
        std::printf(", ");
        PrintV("readback", q.eulerAngles());
        std::printf("}\n");
    }
    // Role facings: a unit turned to a heading; its sprite's index, mirror and world yaw.
    engine::ResetWorld();
    auto* root = engine::GameObject::Create("role");
    auto* sprite = engine::GameObject::Create("sprite");
    sprite->transform()->SetParent(root->transform());
    auto* sr = sprite->AddComponent<engine::SpriteRenderer>();
    corva::RoleController role;
    role.SetGameObject(root);
    const float headings[][2] = {{0, 0},   {0, 30},   {0, -30}, {0, 22.5f}, {0, 100},
                                 {0, 180}, {0, -170}, {20, 60}, {-35, 140}, {10, -80}};
    for (auto& h : headings) {
        const Quaternion q = Quaternion::Euler(h[0], h[1], 0);
        // No row has a yaw of 77, so the root's rotation differs from q even for the first row,
        // {0, 0}.
        root->transform()->SetRotation(Quaternion::Euler(0, 77, 0));  // a change each time
        role.SetRotation(q, true);
        std::printf("{\"kind\": \"role\", \"pitch\": %.9g, \"yaw\": %.9g, ", h[0], h[1]);
        PrintQ("q", q);
        // The flag and the sprite's rotation come from the scene objects, not from role, so they
        // must be read after SetRotation and before the next row turns the root again.
        std::printf(", \"flip\": %s, ", sr->flipX ? "true" : "false");
        PrintQ("sprite", sprite->transform()->rotation());
        std::printf("}\n");
    }
    engine::ResetWorld();
    return 0;
}
