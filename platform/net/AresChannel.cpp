/*
 * Each c-ares channel is tied to a run loop in both directions. The library reports which sockets
 * it wants to read or write through socketState, which keeps one watch per descriptor; a firing
 * watch or deadline timer goes to process, which lets the library advance and then re-arms the
 * timer. Callbacks on the loop hold the channel weakly, while the library holds a bare pointer
 * that stays valid until ares_destroy.
 */
#include "net/AresChannel.h"

#include <poll.h>

#include <mutex>

namespace net {

std::shared_ptr<AresChannel> AresChannel::make(foundation::RunLoop& loop, ares_options options,
                                               int mask, int& status) {
  static std::once_flag once;
  std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
  std::shared_ptr<AresChannel> channel(new AresChannel(loop));
  options.sock_state_cb = &AresChannel::socketState;
  options.sock_state_cb_data = channel.get();
  status = ares_init_options(&channel->channel_, &options, mask | ARES_OPT_SOCK_STATE_CB);
  if (status != ARES_SUCCESS) {
    channel->channel_ = nullptr;
    // With channel_ null, the destructor skips ares_destroy when this unopened channel is dropped.
    return nullptr;
  }
  return channel;
}

AresChannel::~AresChannel() {
  destroying_ = true;
  if (channel_) ares_destroy(channel_);  // closes its sockets through socketState
}

void AresChannel::socketState(void* data, ares_socket_t fd, int readable, int writable) {
  auto* self = static_cast<AresChannel*>(data);
  const short events = (readable ? POLLIN : 0) | (writable ? POLLOUT : 0);
  auto it = self->watches_.find(fd);
  if (events == 0) {
    if (it != self->watches_.end()) self->watches_.erase(it);
  } else if (it != self->watches_.end()) {
    it->second.update(events);
  } else if (!self->destroying_) {
    // An error or hang-up counts as both readable and writable, so the library meets it whichever
    // direction it was waiting for.
    self->watches_[fd] =
        self->loop_.watch(fd, events, self->weak_.bind([fd](AresChannel& channel, short revents) {
          const bool in = revents & (POLLIN | POLLERR | POLLHUP);
          const bool out = revents & (POLLOUT | POLLERR | POLLHUP);
          channel.process(in ? fd : ARES_SOCKET_BAD, out ? fd : ARES_SOCKET_BAD);
        }));
  }
}

void AresChannel::process(ares_socket_t readFd, ares_socket_t writeFd) {
  ares_process_fd(channel_, readFd, writeFd);
  armTimer();
}

// The library's next deadline (a try that timed out, a retry) becomes one timer on the loop.
void AresChannel::armTimer() {
  timer_.invalidate();
  timeval tv{};
  // Null means no request is waiting on a deadline, so the loop is left without a timer.
  if (!ares_timeout(channel_, nullptr, &tv)) return;
  const double seconds = tv.tv_sec + tv.tv_usec / 1e6;
  timer_ = loop_.scheduledTimer(seconds, false, weak_.bind([](AresChannel& channel) {
    channel.process(ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  }));
}

}  // namespace net
