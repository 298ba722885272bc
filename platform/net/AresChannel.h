#pragma once

#include <ares.h>

#include <map>
#include <memory>

#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"

namespace net {

// A resolver-library channel driven by a run loop: its sockets become descriptor watches and its
// next deadline one timer, so requests on it progress without blocking. Internal to this library.
class AresChannel : public std::enable_shared_from_this<AresChannel> {
 public:
  // `options`/`mask` as for ares_init_options; the socket-state callback is added here. Null with
  // `status` set when the library refuses.
  static std::shared_ptr<AresChannel> make(foundation::RunLoop& loop, ares_options options,
                                           int mask, int& status);
  // Destroying the channel ends its requests with ARES_EDESTRUCTION; callbacks must not touch
  // their owner then.
  ~AresChannel();
  AresChannel(const AresChannel&) = delete;
  AresChannel& operator=(const AresChannel&) = delete;

  ares_channel get() const { return channel_; }
  // Call after starting a request, so its deadline is on the loop.
  void armTimer();

 private:
  explicit AresChannel(foundation::RunLoop& loop) : loop_(loop) {}
  static void socketState(void* data, ares_socket_t fd, int readable, int writable);
  void process(ares_socket_t readFd, ares_socket_t writeFd);

  foundation::RunLoop& loop_;
  ares_channel channel_ = nullptr;
  std::map<ares_socket_t, foundation::RunLoop::Watch> watches_;
  foundation::Timer timer_;
  bool destroying_ = false;
  foundation::WeakFactory<AresChannel> weak_{this};
};

}  // namespace net
