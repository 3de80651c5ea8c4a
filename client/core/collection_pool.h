#pragma once
// Process-wide pools of scratch lists and sets, so frequent work does not allocate a
// collection per use. A collection comes back emptied but keeps its storage. The taker owns
// it until it hands it back; one never returned is simply freed. Main thread only.
//
//   auto list = Core::ListPool<int>::Get();
//   ...
//   Core::ListPool<int>::Release(std::move(list));

#include <memory>
#include <unordered_set>
#include <vector>

#include "client/core/object_pool.h"

namespace corva::Core {

namespace pool_detail {
template <class C>
class CollectionPool {
  public:
    using Handle = std::unique_ptr<C>;

    static Handle Get() { return Pool().Get(); }
    static void Release(Handle collection) { Pool().Release(std::move(collection)); }
    static void Clear() { Pool().Clear(0); }
    static ObjectPool<Handle>& Pool() {
        static ObjectPool<Handle> s_pool(nullptr, [](Handle& c) { c->clear(); });
        return s_pool;
    }
};
}  // namespace pool_detail

template <class T>
class ListPool : public pool_detail::CollectionPool<std::vector<T>> {};

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class HashSetPool : public pool_detail::CollectionPool<std::unordered_set<T, Hash, Eq>> {};

}  // namespace corva::Core
