#pragma once
// Revealers of the texture fog of war: circles and axis-aligned rectangles in world space,
// grouped by the scripts' area id. The main thread writes their data while a pass on the
// fog worker may read it, so every write and the pass's read go through one lock.

#include <mutex>

#include "engine/math/vector.h"

namespace corva {

class IFOWRevealer {
  public:
    enum class Shape { Circle = 0, Rectangle = 1 };
    virtual ~IFOWRevealer() = default;
    virtual bool IsActivate() const = 0;
    virtual void SetActivate(bool active) = 0;
    virtual void Release() = 0;  // deactivates
    virtual Shape GetShape() const = 0;
    virtual int GetAreaId() const = 0;
};

class FOWRevealer : public IFOWRevealer {
  public:
    // The lock of every revealer's data.
    static std::mutex& DataLock();

    bool IsActivate() const override;
    void SetActivate(bool active) override;
    void Release() override { SetActivate(false); }
    Shape GetShape() const override { return mShape; }
    int GetAreaId() const override;
    int AreaId() const { return GetAreaId(); }
    void SetAreaId(int id);
    // For a reader that holds DataLock().
    bool IsActivateUnlocked() const { return mIsActivate; }

  protected:
    explicit FOWRevealer(Shape shape) : mShape(shape) {}
    bool mIsActivate = false;
    Shape mShape;
    int mAreaId = 0;
};

class FOWCircleRevealer : public FOWRevealer {
  public:
    FOWCircleRevealer() : FOWRevealer(Shape::Circle) {}
    engine::Vector3 GetPosition() const;
    float GetRadius() const;
    void UpdateData(engine::Vector3 position);
    // Sets everything and activates.
    void InitInfo(engine::Vector3 position, float radius, int areaId);
    // Unlocked reads, for a pass that holds the data lock.
    engine::Vector3 position() const { return mPosition; }
    float radius() const { return mRadius; }

  private:
    engine::Vector3 mPosition;
    float mRadius = 0;
};

class FOWRectRevealer : public FOWRevealer {
  public:
    FOWRectRevealer() : FOWRevealer(Shape::Rectangle) {}
    engine::Vector3 GetLeftBottom() const;
    engine::Vector3 GetRightTop() const;
    engine::Vector3 GetPosition() const { return {}; }  // never set
    void InitInfo(engine::Vector3 posLeftBt, engine::Vector3 posRightTop, int areaId);
    engine::Vector3 leftBottom() const { return mLeftBottom; }
    engine::Vector3 rightTop() const { return mRightTop; }

  private:
    engine::Vector3 mLeftBottom, mRightTop;
};

}  // namespace corva
