/*
 * Pools temporary render textures and keeps the log that stands in for drawing. A temporary is
 * handed out by marking it in use and returned by clearing that mark, so the texture itself lives
 * on for the next request of the same shape. Blits and clears each append a call record and are
 * tied together by the shared active target: a blit sets it, a clear reads it.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/graphics.h"

namespace engine {

namespace {

struct Pool {
    std::vector<Ref<RenderTexture>> all;
    Ref<RenderTexture> active;
    std::vector<RenderCall> calls;
};

Pool& State() {
    static Pool pool;
    return pool;
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture2D(std::max(width, 1), std::max(height, 1), TextureFormat::RGBA32, false),
      depth_(std::max(depth, 0)),
      format_(format) {}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth,
                                           RenderTextureFormat format) {
    Pool& p = State();
    // Destroyed textures leave null entries, which the loop below would dereference.
    std::erase_if(p.all, [](const Ref<RenderTexture>& t) { return !t; });
    const int w = std::max(width, 1), h = std::max(height, 1), d = std::max(depth, 0);
    for (const Ref<RenderTexture>& t : p.all) {
        // Compared with the clamped values, as the constructor stores them: a request for 0 x 188
        // can reuse a free 1 x 188 texture.
        if (t->inUse_ || t->width() != w || t->height() != h || t->depth_ != d ||
            t->format_ != format)
            continue;
        t->inUse_ = true;
        return t.get();
    }
    auto* t = NewAsset<RenderTexture>(width, height, depth, format);
    t->temporary_ = true;
    t->inUse_ = true;
    p.all.emplace_back(t);
    return t;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    if (!texture || !texture->alive()) return;
    if (!texture->temporary_ || !texture->inUse_) {
        Log::Error("RenderTexture.ReleaseTemporary: \"" + texture->name() +
                   "\" is not a temporary texture in use");
        return;
    }
    texture->inUse_ = false;
}

int RenderTexture::temporariesInUse() {
    int n = 0;
    for (const Ref<RenderTexture>& t : State().all)
        if (t && t->inUse_) ++n;
    return n;
}

RenderTexture* RenderTexture::active() {
    return State().active.get();
}

void RenderTexture::SetActive(RenderTexture* texture) {
    State().active = texture;
}

void RenderTexture::Reset() {
    Pool& p = State();
    for (const Ref<RenderTexture>& t : p.all)
        if (t) DestroyAsset(t.get());
    p.all.clear();
    p.active = nullptr;
}

const std::vector<RenderCall>& RenderLog::calls() {
    return State().calls;
}

void RenderLog::Record(RenderCall call) {
    auto& calls = State().calls;
    // Dropping half at once keeps the costly shift of the remaining calls rare: at 8192 calls the
    // oldest 4096 go, and the new one makes 4097.
    if (calls.size() >= kMaxCalls)
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(kMaxCalls / 2));
    calls.push_back(std::move(call));
}

void RenderLog::Clear() {
    State().calls.clear();
}

void Graphics::Blit(RenderTexture* source, RenderTexture* dest, Material* mat, int pass) {
    RenderCall c;
    c.kind = RenderCall::Kind::Blit;
    c.source = source;
    c.destination = dest;
    c.material = mat;
    c.pass = pass;
    RenderLog::Record(std::move(c));
    // Leaves the destination active, so a GL::Clear that follows is logged against it.
    RenderTexture::SetActive(dest);
}

void GL::Clear(bool clearDepth, bool clearColor, Color backgroundColor) {
    RenderCall c;
    c.kind = RenderCall::Kind::Clear;
    c.destination = RenderTexture::active();
    c.clearDepth = clearDepth;
    c.clearColor = clearColor;
    c.backgroundColor = backgroundColor;
    RenderLog::Record(std::move(c));
}

}  // namespace engine
