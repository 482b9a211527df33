#include "fs/fs_lanes.h"

#include <atomic>
#include <cstddef>
#include <utility>

#include "core/env.h"
#include "core/linger.h"
#include "core/util.h"

namespace kesh {

namespace {

template <typename T>
uv_handle_t* AsHandle(T* handle) {
  return reinterpret_cast<uv_handle_t*>(handle);
}

}  // namespace

struct FSLanes::Lane {
  Lane(FSLanes* owner, uv_file fd) : owner(owner), fd(fd) {}

  FSLanes* const owner;
  const uv_file fd;
  // Loop thread only: submitted and not yet delivered; of those, handed to the pool, and
  // waiting for the loop's next turn.
  size_t outstanding = 0;
  size_t pooled = 0;
  size_t deferred = 0;
  // Shared with the thread serving the lane.
  std::mutex mutex;
  std::deque<Job> queue;           // under mutex
  bool running = false;            // a thread serves the queue; under mutex
  // Counted outside the lock, so that the waiting thread finds the lock free when it looks.
  // A request taken before its count arrived leaves the count at -1 for that moment.
  std::atomic<std::ptrdiff_t> queued{0};
};

FSLanes::FSLanes(Environment* env)
    : loop_(env->event_loop()), linger_ns_(LingerNs()) {
  CHECK(uv_async_init(loop_, &complete_async_, OnComplete) == 0);
  complete_async_.data = env;
  uv_unref(AsHandle(&complete_async_));
  env->RegisterHandleCleanup(AsHandle(&complete_async_));
  CHECK(uv_idle_init(loop_, &poll_idle_) == 0);
  poll_idle_.data = env;
  uv_unref(AsHandle(&poll_idle_));
  env->RegisterHandleCleanup(AsHandle(&poll_idle_));
}

FSLanes::~FSLanes() {
  // The loop has ended, so no thread serves a lane any more.
  for (auto& entry : lanes_) delete entry.second;
}

bool FSLanes::Busy(uv_file fd) const {
  auto it = lanes_.find(fd);
  return it != lanes_.end() && it->second->outstanding > 0;
}

void FSLanes::Submit(uv_file fd, uv_fs_t* req, Work work, uv_fs_cb done, Attempt attempt) {
  Lane*& slot = lanes_[fd];
  if (!slot) slot = new Lane(this, fd);
  Lane* lane = slot;
  lane->outstanding++;
  if (outstanding_++ == 0) uv_ref(AsHandle(&complete_async_));
  Job job{lane, req, std::move(work), done, std::move(attempt)};
  // Whatever comes after a deferred request on the descriptor waits behind it.
  if (lane->deferred > 0 || (job.attempt && lane->pooled == 0)) {
    lane->deferred++;
    deferred_.push_back(std::move(job));
    StartPolling();
    return;
  }
  Hand(std::move(job));
}

void FSLanes::Hand(Job job) {
  Lane* lane = job.lane;
  lane->pooled++;
  pooled_++;
  if (linger_ns_ > 0) {
    submitted_since_poll_ = true;
    StartPolling();
  }
  bool start;
  {
    std::lock_guard<std::mutex> lock(lane->mutex);
    lane->queue.push_back(std::move(job));
    start = !lane->running;
    lane->running = true;
  }
  lane->queued.fetch_add(1, std::memory_order_release);
  if (start) Start(lane);
}

// The requests deferred before this turn, in order. One that finishes here completes at once:
// nothing before it on its descriptor is left to deliver.
void FSLanes::TryDeferred() {
  std::vector<Job> trying;
  trying.swap(deferred_);
  for (Job& job : trying) {
    Lane* lane = job.lane;
    lane->deferred--;
    if (lane->pooled == 0 && job.attempt && job.attempt(loop_, job.req, &job.work)) {
      lane->outstanding--;
      if (--outstanding_ == 0) uv_unref(AsHandle(&complete_async_));
      job.done(job.req);
    } else {
      Hand(std::move(job));
    }
  }
}

void FSLanes::Start(Lane* lane) {
  Run* run = new Run;
  run->work.data = run;
  run->lane = lane;
  CHECK(uv_queue_work(loop_, &run->work, RunLane, RunEnded) == 0);
}

// On a thread-pool thread.
void FSLanes::RunLane(uv_work_t* work) {
  Lane* lane = static_cast<Run*>(work->data)->lane;
  while (AwaitJob(lane)) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(lane->mutex);
      CHECK(!lane->queue.empty());
      job = std::move(lane->queue.front());
      lane->queue.pop_front();
    }
    lane->queued.fetch_sub(1, std::memory_order_relaxed);
    job.work(lane->owner->loop_, job.req);
    lane->owner->Complete(std::move(job));
  }
}

// True once the lane's queue holds a request; false when none came in the linger time, after
// marking the lane unserved, so that the next request starts a new run.
bool FSLanes::AwaitJob(Lane* lane) {
  if (Linger(lane->owner->linger_ns_,
             [lane] { return lane->queued.load(std::memory_order_acquire) > 0; }))
    return true;
  std::lock_guard<std::mutex> lock(lane->mutex);
  if (!lane->queue.empty()) return true;
  lane->running = false;
  return false;
}

void FSLanes::RunEnded(uv_work_t* work, int) { delete static_cast<Run*>(work->data); }

// On a thread-pool thread.
void FSLanes::Complete(Job job) {
  {
    std::lock_guard<std::mutex> lock(complete_mutex_);
    completed_.push_back(std::move(job));
  }
  // A polling loop sees the flag without being woken. Both sides store, then load the other's
  // flag, in one order: when the loop stops polling it finds this completion.
  any_completed_.store(true, std::memory_order_seq_cst);
  if (!polling_.load(std::memory_order_seq_cst)) uv_async_send(&complete_async_);
}

void FSLanes::StartPolling() {
  uv_idle_start(&poll_idle_, OnPoll);
  polling_.store(true, std::memory_order_seq_cst);
}

// Runs the deferred requests and, while polling, delivers completions without waiting for
// their wake-up.
void FSLanes::OnPoll(uv_idle_t* handle) {
  FSLanes* self = static_cast<Environment*>(handle->data)->part<FSLanes>();
  if (self->any_completed_.load(std::memory_order_acquire)) self->Deliver();
  if (!self->deferred_.empty()) self->TryDeferred();
  uint64_t now = uv_hrtime();
  if (self->submitted_since_poll_) {
    self->submitted_since_poll_ = false;
    self->poll_since_ = now;
  }
  bool polling = self->pooled_ > 0 && now - self->poll_since_ <= self->linger_ns_;
  if (!self->deferred_.empty() || polling) return;
  uv_idle_stop(handle);
  self->polling_.store(false, std::memory_order_seq_cst);
  if (self->any_completed_.load(std::memory_order_seq_cst)) self->StartPolling();
}

void FSLanes::OnComplete(uv_async_t* handle) {
  static_cast<Environment*>(handle->data)->part<FSLanes>()->Deliver();
}

void FSLanes::Deliver() {
  {
    std::lock_guard<std::mutex> lock(complete_mutex_);
    delivering_.swap(completed_);
    any_completed_.store(false, std::memory_order_relaxed);
  }
  for (Job& job : delivering_) {
    job.lane->outstanding--;
    job.lane->pooled--;
    pooled_--;
    if (--outstanding_ == 0) uv_unref(AsHandle(&complete_async_));
    job.done(job.req);
  }
  delivering_.clear();
}

}  // namespace kesh
