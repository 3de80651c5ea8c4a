/*
 * Maps run-time types to short names and wraps the parenting calls so that null or destroyed
 * objects are tolerated. The GameObject overloads reduce the parent to its transform and pass it
 * to the Transform overloads, where the work is done.
 */
#include "client/core/type_name.h"

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::detail {

std::string_view BuiltinTypeName(const std::type_info& type) {
    // Types are compared exactly, with no conversions, so a type missing from the list gets the
    // engine's short name at the end.
    if (type == typeid(std::string) || type == typeid(std::string_view) ||
        type == typeid(const char*))
        return "String";
    if (type == typeid(int32_t)) return "Int32";
    if (type == typeid(uint32_t)) return "UInt32";
    if (type == typeid(int64_t)) return "Int64";
    if (type == typeid(uint64_t)) return "UInt64";
    if (type == typeid(int16_t)) return "Int16";
    if (type == typeid(uint16_t)) return "UInt16";
    if (type == typeid(uint8_t)) return "Byte";
    if (type == typeid(int8_t)) return "SByte";
    if (type == typeid(bool)) return "Boolean";
    if (type == typeid(float)) return "Single";
    if (type == typeid(double)) return "Double";
    // char is distinct from both int8_t and uint8_t, so this test cannot be merged with theirs.
    if (type == typeid(char)) return "Char";
    if (type == typeid(ObjectArray)) return "Object[]";
    if (type == typeid(std::vector<uint8_t>)) return "Byte[]";
    if (type == typeid(std::vector<std::string>)) return "String[]";
    return engine::ShortTypeName(type);
}

}  // namespace corva::detail

namespace corva {

void GameObectExtends::SetParent(engine::GameObject* obj, engine::Transform* parent) {
    if (!obj || !obj->alive()) return;
    // A destroyed parent counts as null, so the object moves to the top level instead of staying
    // where it was.
    obj->transform()->SetParent(parent && parent->alive() ? parent : nullptr, true);
}

void GameObectExtends::SetParent(engine::GameObject* obj, engine::GameObject* parent) {
    SetParent(obj, parent && parent->alive() ? parent->transform() : nullptr);
}

void GameObectExtends::SetParentAndAlignPos(engine::GameObject* obj, engine::Transform* parent) {
    if (!obj || !obj->alive()) return;
    SetParent(obj, parent);
    // Must follow SetParent: a local position is relative to the new parent, and reparenting keeps
    // the world position, which would change a zero set earlier.
    obj->transform()->SetLocalPosition(engine::Vector3::zero());
}

void GameObectExtends::SetParentAndAlignPos(engine::GameObject* obj, engine::GameObject* parent) {
    SetParentAndAlignPos(obj, parent && parent->alive() ? parent->transform() : nullptr);
}

engine::GameObject* GameObectExtends::AddChildAndAlignPos(engine::GameObject* parent,
                                                          std::string_view name) {
    // The object is made whatever the parent is; with a null or destroyed one it ends up at the
    // top level, at the origin.
    engine::GameObject* go = engine::GameObject::Create(std::string(name));
    SetParentAndAlignPos(go, parent);
    return go;
}

void GameObectExtends::SafeRelease(engine::GameObject* obj) {
    if (obj && obj->alive()) engine::Destroy(obj);
}

}  // namespace corva
