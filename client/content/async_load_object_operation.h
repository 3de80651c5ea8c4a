#pragma once
// The waitable result of the loader's waitable loads: a frame-stepped routine can
// `co_await` it (it has isDone()); SetResult completes it.

#include "engine/scene/object.h"

namespace lua {
class Module;
}

namespace corva {

class AsyncLoadObjectOperation {
  public:
    bool isDone() const { return isDone_; }
    bool keepWaiting() const { return !isDone_; }
    // Null when the load failed or the object has been destroyed since.
    engine::Object* result() const { return result_.get(); }
    void SetResult(engine::Object* obj) {
        result_ = engine::Ref<engine::Object>(obj);
        isDone_ = true;
    }

    static void Bind(lua::Module& m);

  private:
    bool isDone_ = false;
    engine::Ref<engine::Object> result_;
};

}  // namespace corva
