#pragma once
// The maths values as the scripts see them (math_bind.cpp and math_vector_bind.cpp, in
// corva_engine_bind): Vector2/3/4, Vector2Int/3Int, Quaternion, Color, Rect, RectInt, Ray,
// Bounds and Mathf. Values cross as copies stored in their userdata.

namespace lua {
class Module;
}

namespace engine {

void BindMathTypes(lua::Module& m);  // every type above, the vectors included
void BindVectorTypes(lua::Module& m);

}  // namespace engine
