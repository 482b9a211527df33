#include "zlib/step_lanes.h"

#include "core/linger.h"
#include "core/util.h"

namespace kesh {
namespace zlib {

namespace {

// A step that compresses 64 KiB takes ~0.7 ms, and the loop, asleep meanwhile, takes longer to
// wake than after a short file request: 40 to 640 us for one step in six under load. With
// 250 us instead of 100 the lane left half as often; gzip of 256 MiB ~3.41 s -> ~3.30 s.
constexpr uint64_t kStepLingerNs = 250 * 1000;

uv_handle_t* AsHandle(uv_async_t* handle) { return reinterpret_cast<uv_handle_t*>(handle); }

}  // namespace

StepLanes::StepLanes(Environment* env)
    : loop_(env->event_loop()), linger_ns_(LingerNs(kStepLingerNs)) {
  CHECK(uv_async_init(loop_, &complete_async_, OnComplete) == 0);
  complete_async_.data = env;
  uv_unref(AsHandle(&complete_async_));
  env->RegisterHandleCleanup(AsHandle(&complete_async_));
}

void StepLanes::Submit(Lane* lane) {
  lane->owner_ = this;
  if (outstanding_++ == 0) uv_ref(AsHandle(&complete_async_));
  bool start;
  {
    std::lock_guard<std::mutex> lock(lane->mutex_);
    lane->requested_.store(true, std::memory_order_release);
    start = !lane->running_;
    lane->running_ = true;
  }
  if (!start) return;
  lane->LaneStarted();
  // A run that just left may not have ended yet: each run has its own work request.
  Run* run = new Run;
  run->work.data = run;
  run->lane = lane;
  CHECK(uv_queue_work(loop_, &run->work, RunLane, RunEnded) == 0);
}

// On a thread-pool thread.
void StepLanes::RunLane(uv_work_t* work) {
  Lane* lane = static_cast<Run*>(work->data)->lane;
  StepLanes* self = lane->owner_;
  while (self->AwaitStep(lane)) {
    // No next step is submitted before this one's completion is delivered.
    lane->requested_.store(false, std::memory_order_relaxed);
    lane->RunStep();
    self->Complete(lane);
  }
}

// True once a step waits; false when none came in the linger time, after marking the lane
// unserved, so that the next step starts a new run.
bool StepLanes::AwaitStep(Lane* lane) {
  if (Linger(linger_ns_, [lane] { return lane->requested_.load(std::memory_order_acquire); }))
    return true;
  std::lock_guard<std::mutex> lock(lane->mutex_);
  if (lane->requested_.load(std::memory_order_relaxed)) return true;
  lane->running_ = false;
  return false;
}

void StepLanes::RunEnded(uv_work_t* work, int) {
  Run* run = static_cast<Run*>(work->data);
  Lane* lane = run->lane;
  delete run;
  lane->LaneEnded();
}

// On a thread-pool thread.
void StepLanes::Complete(Lane* lane) {
  {
    std::lock_guard<std::mutex> lock(complete_mutex_);
    completed_.push_back(lane);
  }
  uv_async_send(&complete_async_);
}

void StepLanes::OnComplete(uv_async_t* handle) {
  StepLanes* self = static_cast<Environment*>(handle->data)->part<StepLanes>();
  {
    std::lock_guard<std::mutex> lock(self->complete_mutex_);
    self->delivering_.swap(self->completed_);
  }
  for (Lane* lane : self->delivering_) {
    if (--self->outstanding_ == 0) uv_unref(AsHandle(&self->complete_async_));
    lane->StepDone();
  }
  self->delivering_.clear();
}

}  // namespace zlib
}  // namespace kesh
