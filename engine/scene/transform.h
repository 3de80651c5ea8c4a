#pragma once
// Position, rotation and scale of an object, relative to its parent, and the parent/children
// hierarchy. Nothing world-space is cached: every world value is composed from the local values
// up the parent chain when asked, so it can never go stale.
// A transform does not own its children (the scene owns objects); it keeps raw pointers, and a
// dying transform unlinks itself from its parent and its children.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
  public:
    Transform();
    ~Transform() override;
    std::string_view TypeName() const override { return "Transform"; }

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    // Returns false and changes nothing when `parent` is this transform or one of its
    // descendants. With worldPositionStays the world position, rotation and (as far as it can
    // be expressed without shear) scale are kept; otherwise the local values are. The moved
    // transform becomes the parent's last child. Re-parenting to the current parent does
    // nothing.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Null (and an error line) when out of range.
    Transform* GetChild(int index) const;
    std::span<Transform* const> children() const { return children_; }
    // Index among the parent's children; 0 for a root (the scene orders its roots).
    int GetSiblingIndex() const;
    // Clamped into the parent's child range; no effect on a root.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Moves every child to the root, keeping its world position.
    void DetachChildren();
    // Descendant by a "a/b/c" path of child names (first match at each level); null if none or
    // the path is empty.
    Transform* Find(std::string_view path) const;
    // True for the transform itself too.
    bool IsChildOf(const Transform* parent) const;
    Transform* root();
    // The name of the object it belongs to.
    const std::string& objectName() const;

    // ---- local space ----
    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 v) { localPosition_ = v; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = Quaternion::Normalize(q); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    // In [0, 360), decomposed from the rotation (the angles set are not remembered).
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);
    // Copies the local values of another transform (the clone step of Instantiate).
    virtual void CopyLocalFrom(const Transform& other);

    // ---- world space (setters compute the local values under the current parent) ----
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // World scale as seen along the object's own axes; inexact under skewing parents.
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    // Forward through LookRotation (world up); right and up through the shortest turn.
    void SetForward(Vector3 v) { SetRotation(Quaternion::LookRotation(v)); }
    void SetRight(Vector3 v) { SetRotation(Quaternion::FromToRotation(Vector3::right(), v)); }
    void SetUp(Vector3 v) { SetRotation(Quaternion::FromToRotation(Vector3::up(), v)); }

    Matrix4x4 localToWorldMatrix() const;
    // Zero scale components map to zero rather than infinity.
    Matrix4x4 worldToLocalMatrix() const;

    // Points get position, rotation and scale; directions rotation only; vectors rotation
    // and scale.
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const;
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    // ---- movement ----
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    // In the axes of `relativeTo`, or world axes when it is null.
    void Translate(Vector3 translation, const Transform* relativeTo);
    // Euler angles (Z, X, Y order) about local or world axes.
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(float x, float y, float z, Space relativeTo = Space::Self) {
        Rotate(Vector3{x, y, z}, relativeTo);
    }
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    // Turns about a world axis through a world point, moving and rotating.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // Points forward at the target, up toward worldUp. No change when the target is here.
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform* target, Vector3 worldUp = Vector3::up());

  protected:
    // Called after the parent changed (not when SetParent refused or did nothing).
    virtual void OnParentChanged(Transform* oldParent) {}

  private:
    void Unlink();
    // Inverse of this level's local TRS, with zero scale components mapped to zero.
    Vector3 InverseLocal(Vector3 p) const;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
};

// A transform laid out in its parent's rectangle. The rectangle's size is
// parentSize * (anchorMax - anchorMin) + sizeDelta; the pivot sits at anchoredPosition from the
// anchor reference point, which is the parent rectangle lerped by the anchors, weighted by the
// pivot. Without a RectTransform parent the parent rectangle is empty, so the size is sizeDelta
// and the local position is anchoredPosition. The anchored position is what is stored: when
// the parent's rectangle changes, the local position follows.
class RectTransform : public Transform {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    std::string_view TypeName() const override { return "RectTransform"; }

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector3 anchoredPosition3D() const {
        return {anchoredPosition_.x, anchoredPosition_.y, localZ_};
    }
    void SetAnchoredPosition3D(Vector3 v) { anchoredPosition_ = {v.x, v.y}, localZ_ = v.z; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    // Keeps anchoredPosition, so the rectangle moves around the pivot.
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }

    // Corners relative to the anchors: offsetMin = lower-left, offsetMax = upper-right.
    // Setting one keeps the opposite corner in place.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // In local space, relative to the pivot.
    Rect rect() const;
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the rectangle to one edge of the parent, `inset` in from it, `size` across.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(std::span<Vector3, 4> corners) const;
    void GetWorldCorners(std::span<Vector3, 4> corners) const;
    std::array<Vector3, 4> GetWorldCorners() const;

    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 v) override;
    void CopyLocalFrom(const Transform& other) override;

  private:
    // The parent's rectangle, or an empty one without a RectTransform parent.
    Rect ParentRect() const;
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 pivot_{0.5f, 0.5f};
    float localZ_ = 0.0f;
};

}  // namespace engine
