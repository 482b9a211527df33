// The c-ares channel of one Environment, driven by the event loop: a poll handle for every
// socket c-ares keeps open, and one timer that lets it notice time-outs while sockets are open.
#ifndef KESH_CARES_CHANNEL_H_
#define KESH_CARES_CHANNEL_H_

#include <ares.h>
#include <uv.h>

#include <map>

#include "core/env.h"

namespace kesh {

namespace cares_wrap {

class Channel : public EnvironmentPart {
 public:
  // Asserts that c-ares could be set up: without it no query could ever be sent.
  explicit Channel(Environment* env);
  // Queries still pending complete with ARES_EDESTRUCTION, which the query wrappers take
  // as a silent end.
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  ares_channel get() const { return channel_; }

 private:
  // One socket of c-ares and the poll handle watching it; freed when the handle has closed.
  struct Task {
    Channel* channel;
    ares_socket_t sock;
    uv_poll_t poll;
  };

  static void OnSocketState(void* data, ares_socket_t sock, int read, int write);
  static void OnPoll(uv_poll_t* handle, int status, int events);
  static void OnTimeout(uv_timer_t* handle);

  Task* StartTask(ares_socket_t sock);
  void EndTask(ares_socket_t sock);

  Environment* env_;
  ares_channel channel_ = nullptr;
  uv_timer_t timer_;  // its data is the Environment, which closes it at teardown
  std::map<ares_socket_t, Task*> tasks_;
};

}  // namespace cares_wrap
}  // namespace kesh

#endif  // KESH_CARES_CHANNEL_H_
