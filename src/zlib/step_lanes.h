// The steps of one compression stream run one after another on a thread-pool thread that, when
// no step of the stream is waiting, waits a moment for the next before it leaves. The stream's
// state (some 300 KiB for deflate) then stays in that core's cache; a step on another core first
// fetches it again, which cost ~110 us per 64 KiB step (gzip of 256 MiB: 2.97 s on one core,
// 3.45 s with each step on whichever thread was free).
#ifndef KESH_ZLIB_STEP_LANES_H_
#define KESH_ZLIB_STEP_LANES_H_

#include <uv.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/env.h"

namespace kesh {
namespace zlib {

class StepLanes;

// A stream whose steps go through the lanes.
class Lane {
 public:
  virtual ~Lane() = default;

 protected:
  // On the lane's thread.
  virtual void RunStep() = 0;
  // On the loop thread: once per submitted step, after it ran.
  virtual void StepDone() = 0;
  // On the loop thread: a thread starts serving the lane, and has left it. The lane must live
  // from the one to the other.
  virtual void LaneStarted() = 0;
  virtual void LaneEnded() = 0;

 private:
  friend class StepLanes;
  StepLanes* owner_ = nullptr;
  std::mutex mutex_;
  bool running_ = false;               // a thread serves the lane; under mutex_
  std::atomic<bool> requested_{false};  // a step waits; set under mutex_
};

class StepLanes : public EnvironmentPart {
 public:
  explicit StepLanes(Environment* env);
  StepLanes(const StepLanes&) = delete;
  StepLanes& operator=(const StepLanes&) = delete;

  // Loop thread: runs the lane's next step; one at a time per lane.
  void Submit(Lane* lane);

 private:
  struct Run {
    uv_work_t work;
    Lane* lane;
  };

  static void RunLane(uv_work_t* work);
  static void RunEnded(uv_work_t* work, int status);
  bool AwaitStep(Lane* lane);
  void Complete(Lane* lane);
  static void OnComplete(uv_async_t* handle);

  uv_loop_t* loop_;
  uint64_t linger_ns_;
  uv_async_t complete_async_;
  std::mutex complete_mutex_;
  std::vector<Lane*> completed_;  // under complete_mutex_
  std::vector<Lane*> delivering_;
  size_t outstanding_ = 0;  // submitted and not yet delivered; loop thread only
};

}  // namespace zlib
}  // namespace kesh

#endif  // KESH_ZLIB_STEP_LANES_H_
