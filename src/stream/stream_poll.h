// After a large read from a stream, or a write that had to wait for room, the loop polls for a
// moment instead of sleeping: a peer that streams sends its next piece, or makes room, within
// microseconds, and being put to sleep and woken for it costs more than the wait.
#ifndef KESH_STREAM_POLL_H_
#define KESH_STREAM_POLL_H_

#include <uv.h>

#include <cstdint>

#include "core/env.h"

namespace kesh {

class StreamPoll : public EnvironmentPart {
 public:
  // The poll's handle never keeps the loop alive and closes with the environment's handles.
  explicit StreamPoll(Environment* env);

  // Activity on a stream: the loop polls until the linger time has passed without more.
  void Touch();

 private:
  static void OnIdle(uv_idle_t* handle);

  uv_idle_t idle_;
  const uint64_t linger_ns_;
  uint64_t last_ = 0;
  bool polling_ = false;
};

}  // namespace kesh

#endif  // KESH_STREAM_POLL_H_
