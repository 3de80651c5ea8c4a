#pragma once
// The engine's maths in one include. Conventions: left-handed, Y up, +Z forward; Euler angles
// applied Z, then X, then Y and read back in [0, 360); screen and texture origin bottom-left.

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/mathf.h"
#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/math/quaternion.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
