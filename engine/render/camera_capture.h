#pragma once
// Capture of what up to three cameras see into a picture of a screen rectangle's size. The
// cameras render, in order, into one render texture (later ones over earlier ones, so their
// clear settings decide what shows through: engine/render/camera.h says what a render leaves
// on this headless engine); the rectangle is read from it into a new texture, which is also
// written as a JPEG file.

#include <string>

#include "engine/math/rect.h"

namespace engine {

class Camera;
class RenderTexture;
class Texture2D;

// Points `camera` at `target` and renders it once, then camera2 and camera3 the same way when
// given; afterwards every given camera renders to the screen. Without `camera` nothing
// happens.
void RenderCamerasInto(RenderTexture* target, Camera* camera, Camera* camera2, Camera* camera3);

// Renders the cameras into a render texture of the rectangle's size (fractions cut, depth
// buffer 2), reads the rectangle from it into a new 32-bit texture without mipmaps, destroys
// the render texture and writes the picture as JPEG to `fileName` (replacing any file;
// missing folders are not created). The texture is the caller's. Throws
// std::invalid_argument without `camera` or for an empty or oversized rectangle, and
// std::runtime_error when the file cannot be written (the texture is then destroyed too).
Texture2D* CaptureCameras(Camera* camera, Camera* camera2, Camera* camera3, const Rect& rect,
                          const std::string& fileName);

}  // namespace engine
