#pragma once
// Which renderers some camera sees. After each late step every renderer's world box is tested
// against the view of every enabled camera; a renderer that comes into or goes out of every
// view tells the components of its object that listen (the engine's became-visible and
// became-invisible notices). A disabled or inactive renderer counts as unseen.

namespace engine {

class Camera;
class Renderer;

class VisibilityListener {
  public:
    virtual ~VisibilityListener() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

// Whether the renderer's world box lies at least partly inside the camera's view.
bool IsInView(const Camera& camera, const Renderer& renderer);
// The pass the frame runs after the late step.
void UpdateRendererVisibility();

}  // namespace engine
