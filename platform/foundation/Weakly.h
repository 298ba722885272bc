#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace foundation {

// A callback that must not keep its owner alive: `f` runs with the locked owner (a member
// function pointer, or anything taking the strong pointer first) only while the owner exists,
// and the owner stays alive for the length of the call. Arguments are passed through; the
// callable takes exactly the arguments `f` takes after the owner.
template <typename T, typename F>
auto weakly(std::weak_ptr<T> owner, F f) {
  return [ owner = std::move(owner), f = std::move(f) ]<typename... Args>(
             Args && ... args) -> void requires std::is_invocable_v < const F&,
         std::shared_ptr<T>
  &, Args&&... > {
    if (auto strong = owner.lock()) std::invoke(f, strong, std::forward<Args>(args)...);
  };
}

template <typename T, typename F>
auto weakly(const std::shared_ptr<T>& owner, F f) {
  return weakly(std::weak_ptr<T>(owner), std::move(f));
}

}  // namespace foundation
