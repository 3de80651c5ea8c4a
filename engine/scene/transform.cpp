/*
 * Composes world values by recursing up the parent chain, and stores world values by converting
 * them into local ones under the current parent. Position is read and written through the virtual
 * localPosition and SetLocalPosition, so the same world-space code serves RectTransform, which
 * derives its position from anchors and the parent's rectangle. The hierarchy is linked both ways:
 * a transform's parent_ and its entry in that parent's children_ must change together. The cost of
 * a world value grows with the depth of the transform.
 */
#include "engine/scene/transform.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

// 1/s per component, 0 where s is 0: a collapsed axis maps back to 0, not to infinity.
Vector3 SafeInverseScale(Vector3 s) {
    // The test is exact, so only a true zero is caught; a scale of 0.001 still inverts to about
    // 1000.
    auto inv = [](float v) { return v == 0.0f ? 0.0f : 1.0f / v; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}

}  // namespace

Transform::Transform() = default;

Transform::~Transform() {
    Unlink();
}

void Transform::Unlink() {
    // Whichever side dies first tells the other, so no pointer outlives its target.
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_ = nullptr;
    }
    // Surviving children become roots with their local values untouched, so their world placement
    // may jump. OnParentChanged is not called on them.
    for (Transform* child : children_) child->parent_ = nullptr;
    children_.clear();
}

// ---- hierarchy ----

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return true;
    // IsChildOf counts the transform itself, so one test refuses both self-parenting and a
    // descendant. A cycle would make every walk up parent_ endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: '" + parent->objectName() + "' is '" + objectName() +
                   "' or one of its children; the hierarchy is unchanged");
        return false;
    }
    Vector3 worldPos;
    Quaternion worldRot;
    Matrix4x4 worldMatrix;
    // Has to be read before parent_ changes, since all three values are composed through the old
    // parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldMatrix = localToWorldMatrix();
    }

    Transform* oldParent = parent_;
    if (parent_) {
        auto& siblings = parent_->children_;
        // Relies on the parent's list holding this transform: erasing the end iterator would be
        // undefined.
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);

    if (worldPositionStays) {
        // Both setters already work under the new parent. The rotation must be in place before the
        // scale step, which reads localRotation_.
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Scale that keeps the world axes' lengths: the diagonal of R^-1 * P^-1 * W, where W is
        // the old world matrix, P the new parent's and R the new local rotation.
        Matrix4x4 local = parent_ ? parent_->worldToLocalMatrix() * worldMatrix : worldMatrix;
        // With no rotation, an object of world scale 2 moved under a parent of scale 4 gets local
        // scale 2 / 4 = 0.5.
        Matrix4x4 scaleOnly = Matrix4x4::Rotate(Quaternion::Inverse(localRotation_)) * local;
        localScale_ = {scaleOnly(0, 0), scaleOnly(1, 1), scaleOnly(2, 2)};
    }
    // Called last, so an override sees the new parent and the final local values.
    OnParentChanged(oldParent);
    return true;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("Transform child out of bounds: index " + std::to_string(index) + " of " +
                   std::to_string(childCount()) + " under '" + objectName() + "'");
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    // The index is the final position, counted after removal. Moving A in [A, B, C] to 5 clamps to
    // 2; erasing leaves [B, C], and inserting at 2 gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount() - 1);
}

void Transform::DetachChildren() {
    // Works on a copy because each SetParent call erases the child from children_, which would
    // invalidate the loop.
    std::vector<Transform*> kids = children_;
    for (Transform* child : kids) child->SetParent(nullptr, true);
}

Transform* Transform::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Transform* at = this;
    while (true) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        // Only direct children are searched, and the first match is final: for "a/b", if the first
        // "a" has no "b", the result is null even when a second "a" has one.
        for (Transform* child : at->children_)
            if (child->objectName() == name) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) return const_cast<Transform*>(at);
        path.remove_prefix(slash + 1);
    }
}

bool Transform::IsChildOf(const Transform* parent) const {
    if (!parent) return false;
    for (const Transform* t = this; t; t = t->parent_)
        if (t == parent) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

const std::string& Transform::objectName() const {
    // Falls back to the component's own name when it has no game object.
    return gameObject() ? gameObject()->name() : name();
}

// ---- local space ----

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    SetLocalPosition(p);
    SetLocalRotation(q);
}

void Transform::CopyLocalFrom(const Transform& other) {
    // The virtual accessors on both sides let either transform derive its position instead of
    // storing it.
    SetLocalPosition(other.localPosition());
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}

// ---- world space ----

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 p) {
    // On an axis the parent scales to 0 the local value becomes 0, whatever p asks for.
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion q) {
    // Solves parent * local = q for local; SetLocalRotation then normalises the result.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // The world matrix seen in the object's own rotated axes: its diagonal is the scale.
    Matrix4x4 m = Matrix4x4::Rotate(Quaternion::Inverse(rotation())) * localToWorldMatrix();
    // Skew ends up off the diagonal and is dropped.
    return {m(0, 0), m(1, 1), m(2, 2)};
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    // Both calls convert relative to the parent, so neither depends on the other's result.
    SetRotation(q);
    SetPosition(p);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    // The factors of TRS inverted and in reverse order: the rightmost acts first, removing the
    // position, then the rotation, then the scale.
    Matrix4x4 inv = Matrix4x4::Scale(SafeInverseScale(localScale_)) *
                    Matrix4x4::Rotate(Quaternion::Inverse(localRotation_)) *
                    Matrix4x4::Translate(-localPosition());
    return parent_ ? inv * parent_->worldToLocalMatrix() : inv;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    // Scale, then rotation, then position, then the same for each ancestor. A point at x = 1 under
    // scale 2 and position 10 lands at 2 + 10 = 12.
    Vector3 q = localRotation_ * Vector3::Scale(localScale_, p) + localPosition();
    return parent_ ? parent_->TransformPoint(q) : q;
}

Vector3 Transform::InverseLocal(Vector3 p) const {
    return Vector3::Scale(SafeInverseScale(localScale_),
                          Quaternion::Inverse(localRotation_) * (p - localPosition()));
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // The recursion undoes the outermost ancestor first and this level last, the reverse of
    // TransformPoint.
    return InverseLocal(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Vector3 Transform::InverseTransformDirection(Vector3 d) const {
    return Quaternion::Inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(Vector3 v) const {
    // Leaves out the position, so moving the object or its ancestors does not change the result.
    Vector3 q = localRotation_ * Vector3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(q) : q;
}

Vector3 Transform::InverseTransformVector(Vector3 v) const {
    Vector3 q = parent_ ? parent_->InverseTransformVector(v) : v;
    return Vector3::Scale(SafeInverseScale(localScale_), Quaternion::Inverse(localRotation_) * q);
}

// ---- movement ----

void Transform::Translate(Vector3 translation, Space relativeTo) {
    // Directions ignore scale, so a translation of length 3 moves 3 world units even on an object
    // scaled by 2.
    SetPosition(position() +
                (relativeTo == Space::World ? translation : TransformDirection(translation)));
}

void Transform::Translate(Vector3 translation, const Transform* relativeTo) {
    SetPosition(position() +
                (relativeTo ? relativeTo->TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes; multiplying the world rotation
    // on the left turns about world axes.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    Vector3 p = position();
    // Rotates the offset from the point. Around the origin, 90 degrees about Y takes (0, 0, 1) to
    // (1, 0, 0).
    SetPosition(point + q * (p - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 forward = worldPosition - position();
    // A zero vector gives LookRotation no direction to face.
    if (forward.sqrMagnitude() == 0.0f) return;
    SetRotation(Quaternion::LookRotation(forward, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

// ---- RectTransform ----

Rect RectTransform::ParentRect() const {
    // Recurses through rect() until a parent is missing or is not a RectTransform.
    if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Vector2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    // With both anchors at (1, 1), t is (1, 1) for any pivot; in a 200 by 100 parent with a
    // centred pivot the reference is (-100, -50) + (200, 100) = (100, 50), its top right corner.
    Vector2 t = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return pr.position() + Vector2::Scale(pr.size(), t);
}

Rect RectTransform::rect() const {
    // In a parent 200 wide, anchors 0.25 to 0.75 and sizeDelta 10 give 200 * 0.5 + 10 = 110; pivot
    // 0.5 then puts the left edge at -55.
    Vector2 size = Vector2::Scale(ParentRect().size(), anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector3 RectTransform::localPosition() const {
    Vector2 p = AnchorReference() + anchoredPosition_;
    return {p.x, p.y, localZ_};
}

void RectTransform::SetLocalPosition(Vector3 v) {
    // Subtracts what localPosition() adds. The result fits the current anchors, pivot and parent
    // rectangle; changing those later moves the object.
    anchoredPosition_ = Vector2{v.x, v.y} - AnchorReference();
    localZ_ = v.z;
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // From position 10, size 100 and pivot 0.5 the offsets are -40 and 60. Setting the minimum to
    // -30 gives offset 10, size 90 and position 15, so the maximum stays 15 + 45 = 60.
    Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    // Solves the size formula of rect() for sizeDelta: size 300 in a parent 200 wide with anchors
    // 0 to 1 stores 100.
    sizeDelta_[i] = size - ParentRect().size()[i] * (anchorMax_[i] - anchorMin_[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    float anchor = fromEnd ? 1.0f : 0.0f;
    anchorMin_[i] = anchor;
    anchorMax_[i] = anchor;
    sizeDelta_[i] = size;
    // Measures from the edge to the pivot, inward being negative at the top and right. Right edge,
    // inset 10, size 50, pivot 0.5 gives -10 - 25 = -35, so the rectangle spans -60 to -10. The
    // other axis is untouched.
    anchoredPosition_[i] = fromEnd ? -inset - size * (1.0f - pivot_[i]) : inset + size * pivot_[i];
}

void RectTransform::GetLocalCorners(std::span<Vector3, 4> corners) const {
    Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0.0f};
    corners[1] = {r.xMin(), r.yMax(), 0.0f};
    corners[2] = {r.xMax(), r.yMax(), 0.0f};
    corners[3] = {r.xMax(), r.yMin(), 0.0f};
}

void RectTransform::GetWorldCorners(std::span<Vector3, 4> corners) const {
    // The caller's span first holds the local corners and is then converted in place.
    GetLocalCorners(corners);
    for (Vector3& c : corners) c = TransformPoint(c);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> corners;
    GetWorldCorners(corners);
    return corners;
}

void RectTransform::CopyLocalFrom(const Transform& other) {
    auto* o = dynamic_cast<const RectTransform*>(&other);
    if (!o) {
        // A plain source has no layout, so the base version copies its position through
        // SetLocalPosition, which turns it into an anchored position here.
        Transform::CopyLocalFrom(other);
        return;
    }
    // Copies the stored layout and not the derived local position, so a copy under a different
    // parent is laid out by that parent's rectangle.
    anchorMin_ = o->anchorMin_;
    anchorMax_ = o->anchorMax_;
    anchoredPosition_ = o->anchoredPosition_;
    sizeDelta_ = o->sizeDelta_;
    pivot_ = o->pivot_;
    localZ_ = o->localZ_;
    SetLocalRotation(o->localRotation());
    SetLocalScale(o->localScale());
}

}  // namespace engine
