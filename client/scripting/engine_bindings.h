#pragma once
// The engine's basic types as the scripts see them: global tables named after the engine's
// types (Vector3, Quaternion, GameObject, Transform, Time, Debug, ...). Vectors, quaternions,
// colours, rectangles, rays and bounds cross as values (copies stored in their userdata);
// scene objects, components and assets cross as the one Lua value of each native object,
// which reads as null (IsNull) once the object is destroyed.
//
// Static shortcuts are functions, as in the engine's own API: Vector3.zero(),
// Quaternion.identity(), Color.red().
//
// Runs before the client's own classes are bound, so that they can name engine bases.

namespace lua {
class Module;
}

namespace corva {

void BindEngine(lua::Module& m);

}  // namespace corva
