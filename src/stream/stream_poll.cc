#include "stream/stream_poll.h"

#include "core/linger.h"
#include "core/util.h"

namespace kesh {

StreamPoll::StreamPoll(Environment* env) : linger_ns_(LingerNs()) {
  CHECK(uv_idle_init(env->event_loop(), &idle_) == 0);
  idle_.data = env;
  uv_unref(reinterpret_cast<uv_handle_t*>(&idle_));
  env->RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&idle_));
}

void StreamPoll::Touch() {
  if (linger_ns_ == 0) return;
  last_ = uv_hrtime();
  if (polling_) return;
  polling_ = true;
  uv_idle_start(&idle_, OnIdle);
}

// An active idle handle keeps the loop from sleeping in its poll for I/O.
void StreamPoll::OnIdle(uv_idle_t* handle) {
  StreamPoll* self = static_cast<Environment*>(handle->data)->part<StreamPoll>();
  if (uv_hrtime() - self->last_ <= self->linger_ns_) return;
  self->polling_ = false;
  uv_idle_stop(handle);
}

}  // namespace kesh
