// A time limit on running script: a thread with a loop of its own asks the engine to stop the
// script when the limit passes. Lives on the main thread's stack around one run.
#ifndef KESH_WATCHDOG_H_
#define KESH_WATCHDOG_H_

#include <uv.h>

#include <atomic>
#include <cstdint>

namespace kesh {

class Engine;

class Watchdog {
 public:
  Watchdog(Engine* engine, uint64_t ms);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Ends the watch. True when the limit passed: the engine's termination request is then
  // withdrawn, unless the limit of an enclosing timed run has passed too.
  bool Stop();

 private:
  static void ThreadMain(void* arg);
  static void OnTimeout(uv_timer_t* timer);
  static void OnWake(uv_async_t* async);

  Engine* engine_;
  Watchdog* outer_;  // the watchdog of an enclosing timed run, if any
  uv_loop_t loop_;
  uv_async_t wake_;
  uv_timer_t timer_;
  uv_thread_t thread_;
  std::atomic<bool> timed_out_{false};
  bool stopped_ = false;
};

}  // namespace kesh

#endif  // KESH_WATCHDOG_H_
