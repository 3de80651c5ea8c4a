#pragma once
// Capture of what cameras see inside a screen rectangle. Nothing renders on this headless
// engine, so the picture is the rectangle's size in opaque black; it is still written as a
// JPEG file and returned, so callers' file handling and sizes can be checked.

#include <span>
#include <string>

#include "engine/math/rect.h"

namespace engine {

class Camera;
class Texture2D;

// A new texture of the rectangle's size (fractions cut), also written as JPEG to `fileName`
// (replacing any file; missing folders are not created). Throws std::invalid_argument for an
// empty or oversized rectangle and std::runtime_error when the file cannot be written.
Texture2D* CaptureCameras(std::span<Camera* const> cameras, const Rect& rect,
                          const std::string& fileName);

}  // namespace engine
