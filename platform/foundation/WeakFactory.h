#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace foundation {

// The one way a callback refers to the object that will receive it without keeping it alive.
// The receiver owns the factory as its last member (so it goes first, before any other member
// a callback could touch) and hands out weak references that expire with it, however the
// receiver itself is held: by value, by unique_ptr, or shared. Layout anchors hold their views
// this way, so a handle can be taken even inside the receiver's constructor.
template <typename T>
class WeakFactory {
 public:
  explicit WeakFactory(T* owner) : handle_(std::make_shared<T*>(owner)) {}
  WeakFactory(const WeakFactory&) = delete;
  WeakFactory& operator=(const WeakFactory&) = delete;

  std::weak_ptr<T*> weak() const { return handle_; }

  // A callback that runs `f` (a member function pointer, or anything taking `T&` first) only
  // while the receiver exists. A receiver that is shared is kept alive for the length of the
  // call, so `f` may drop the last other reference to it.
  template <typename F>
  auto bind(F f) const {
    return [ handle = weak(), f = std::move(f) ]<typename... Args>(
               Args && ... args) mutable -> void requires std::is_invocable_v<F&, T&, Args&&...> {
      const auto owner = handle.lock();
      if (!owner) return;
      T& receiver = **owner;
      if constexpr (requires { receiver.weak_from_this(); }) {
        const auto shared = receiver.weak_from_this();
        const auto keep = shared.lock();
        // Shared once and its last owner gone: it is being destroyed, and hears nothing more.
        if (!keep && everShared(shared)) return;
        std::invoke(f, receiver, std::forward<Args>(args)...);
      } else {
        std::invoke(f, receiver, std::forward<Args>(args)...);
      }
    };
  }

 private:
  template <typename U>
  static bool everShared(const std::weak_ptr<U>& weak) {
    const std::weak_ptr<U> never;
    return weak.owner_before(never) || never.owner_before(weak);
  }

  std::shared_ptr<T*> handle_;
};

}  // namespace foundation
