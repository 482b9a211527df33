/*
 * Runs a private libuv loop on a second thread, where the timer sets timed_out_ and asks the
 * engine to terminate. Stop wakes that loop, joins the thread and only then closes what is left,
 * since uv_async_send is the one call here that may cross threads. Nested watchdogs are chained
 * through outer_ and must stop innermost first.
 */
#include "vm/watchdog.h"

#include "core/engine.h"
#include "core/util.h"

namespace kesh {

namespace {

// Timed runs nest (a timed script may start another); only the main thread touches this.
Watchdog* innermost = nullptr;

}  // namespace

Watchdog::Watchdog(Engine* engine, uint64_t ms) : engine_(engine), outer_(innermost) {
  CHECK(uv_loop_init(&loop_) == 0);
  CHECK(uv_async_init(&loop_, &wake_, OnWake) == 0);
  wake_.data = this;
  CHECK(uv_timer_init(&loop_, &timer_) == 0);
  timer_.data = this;
  CHECK(uv_timer_start(&timer_, OnTimeout, ms, 0) == 0);
  CHECK(uv_thread_create(&thread_, ThreadMain, this) == 0);
  innermost = this;
}

Watchdog::~Watchdog() { Stop(); }

bool Watchdog::Stop() {
  if (stopped_) return timed_out_;
  stopped_ = true;
  innermost = outer_;
  uv_async_send(&wake_);
  CHECK(uv_thread_join(&thread_) == 0);
  uv_close(reinterpret_cast<uv_handle_t*>(&wake_), nullptr);
  uv_run(&loop_, UV_RUN_DEFAULT);  // finishes both closes
  CHECK(uv_loop_close(&loop_) == 0);
  if (!timed_out_) return false;
  // Cancel before looking at the outer watchdogs: one that expires after the cancel makes its own
  // request, which a later cancel would wipe out.
  engine_->CancelTermination();
  for (Watchdog* w = outer_; w; w = w->outer_) {
    if (w->timed_out_) {
      engine_->RequestTermination();
      break;
    }
  }
  return true;
}

void Watchdog::ThreadMain(void* arg) {
  auto* self = static_cast<Watchdog*>(arg);
  uv_run(&self->loop_, UV_RUN_DEFAULT);
  // wake_ stays open here because Stop still sends to it after a timeout.
  uv_close(reinterpret_cast<uv_handle_t*>(&self->timer_), nullptr);
}

void Watchdog::OnTimeout(uv_timer_t* timer) {
  auto* self = static_cast<Watchdog*>(timer->data);
  self->timed_out_ = true;
  self->engine_->RequestTermination();
  uv_stop(&self->loop_);
}

void Watchdog::OnWake(uv_async_t* async) { uv_stop(&static_cast<Watchdog*>(async->data)->loop_); }

}  // namespace kesh
