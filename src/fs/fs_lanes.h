// Asynchronous file requests on one descriptor run in order on a thread-pool thread that, when
// its queue runs dry, waits a moment for the next request before it leaves. A stream's steady
// reads or writes then cost no thread wake-up each: on small requests that wake-up costs more
// than the work. For the same reason the loop polls instead of sleeping for as long while
// requests it has just submitted are under way.
//
// A request that may be tried without blocking (a read of data already in the page cache)
// waits instead for the loop's next turn, after the script that made it has returned, and is
// tried there on the loop thread; only when that cannot finish it does it go to the pool.
#ifndef KESH_FS_LANES_H_
#define KESH_FS_LANES_H_

#include <uv.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/env.h"

namespace kesh {

class FSLanes : public EnvironmentPart {
 public:
  // Performs the request synchronously on a thread-pool thread, leaving its outcome in `req`.
  using Work = std::function<void(uv_loop_t* loop, uv_fs_t* req)>;
  // Tries the request on the loop thread without blocking: true when that finished it (its
  // outcome in `req`), false when `work` must still run on the pool; it may replace `work`
  // with what is left to do.
  using Attempt = std::function<bool(uv_loop_t* loop, uv_fs_t* req, Work* work)>;

  explicit FSLanes(Environment* env);
  ~FSLanes();
  FSLanes(const FSLanes&) = delete;
  FSLanes& operator=(const FSLanes&) = delete;

  // Whether requests on `fd` are under way in its lane: later ones must queue behind them.
  bool Busy(uv_file fd) const;
  // Queues `work` on fd's lane; `done` runs on the loop thread, on a later turn, once it has
  // been performed. With an `attempt`, the request is first tried on the loop thread when
  // nothing made before it on fd is still under way.
  void Submit(uv_file fd, uv_fs_t* req, Work work, uv_fs_cb done, Attempt attempt = nullptr);

 private:
  struct Lane;
  struct Job {
    Lane* lane;
    uv_fs_t* req;
    Work work;
    uv_fs_cb done;
    Attempt attempt;
  };
  struct Run {
    uv_work_t work;
    Lane* lane;
  };

  void Hand(Job job);
  void Start(Lane* lane);
  void TryDeferred();
  void StartPolling();
  static void RunLane(uv_work_t* work);
  static void RunEnded(uv_work_t* work, int status);
  static bool AwaitJob(Lane* lane);
  void Complete(Job job);
  void Deliver();
  static void OnComplete(uv_async_t* handle);
  static void OnPoll(uv_idle_t* handle);

  uv_loop_t* loop_;
  uint64_t linger_ns_;
  uv_async_t complete_async_;
  uv_idle_t poll_idle_;  // active while the loop polls for completions
  bool submitted_since_poll_ = false;
  uint64_t poll_since_ = 0;  // when the poll first saw the last submission
  std::mutex complete_mutex_;
  std::vector<Job> completed_;  // under complete_mutex_
  std::atomic<bool> any_completed_{false};
  std::atomic<bool> polling_{false};  // the poll idle runs: completions need no wake-up
  std::vector<Job> delivering_;
  std::vector<Job> deferred_;  // waiting for the loop's next turn
  std::unordered_map<uv_file, Lane*> lanes_;  // a lane is kept once made
  size_t outstanding_ = 0;  // submitted and not yet delivered
  size_t pooled_ = 0;       // handed to the pool and not yet delivered
};

}  // namespace kesh

#endif  // KESH_FS_LANES_H_
