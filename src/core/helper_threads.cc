#include "core/helper_threads.h"

#include <jstypes.h>
#include <js/HelperThreadAPI.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "core/errors.h"

namespace kesh {

namespace {

// The stack the engine plans its helpers' recursion for.
const size_t kStackBytes = 2 * 1024 * 1024;

// Never destroyed: helpers may still wait on it while the process exits.
struct Pool {
  std::mutex mutex;
  std::condition_variable work_came;
  size_t max_threads = 0;
  size_t started = 0;
  size_t idle = 0;
  size_t pending = 0;  // pieces of work asked for and not yet taken
};
Pool& pool = *new Pool;

void* Work(void*) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    pool.idle++;
    pool.work_came.wait(lock, [] { return pool.pending > 0; });
    pool.idle--;
    pool.pending--;
    lock.unlock();
    JS::RunHelperThreadTask();
    lock.lock();
  }
}

bool StartThread() {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  bool ok = pthread_attr_setstacksize(&attr, kStackBytes) == 0 &&
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
            pthread_create(&thread, &attr, Work, nullptr) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

// Called by the engine, under its own lock, once for each piece of work it has for a helper:
// it must not wait for anything the engine holds.
void Dispatch(JS::DispatchReason) {
  std::lock_guard<std::mutex> lock(pool.mutex);
  pool.pending++;
  if (pool.pending > pool.idle && pool.started < pool.max_threads) {
    if (StartThread())
      pool.started++;
    else if (pool.started == 0)
      FatalError("kesh::Dispatch", "cannot start a helper thread");
  }
  pool.work_came.notify_one();
}

}  // namespace

void UseHelperThreads(size_t count) {
  pool.max_threads = count;
  JS::SetHelperThreadTaskCallback(Dispatch, count, kStackBytes);
}

}  // namespace kesh
