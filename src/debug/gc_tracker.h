// Garbage-collection tracking: one script function per environment is told of every
// collection, with the heap figures before and after it.
#ifndef KESH_DEBUG_GC_TRACKER_H_
#define KESH_DEBUG_GC_TRACKER_H_

#include <jsapi.h>
#include <uv.h>

#include <vector>

#include "core/env.h"
#include "debug/heap_statistics.h"

namespace kesh {

struct GcRecord {
  int type = 0;  // kScavenge or kMarkSweepCompact
  uint64_t timestamp = 0;  // nanoseconds of uv_hrtime
  HeapStatistics stats;
};

class GcTracker : public EnvironmentPart {
 public:
  static const int kScavenge = 1;
  static const int kMarkSweepCompact = 2;

  explicit GcTracker(Environment* env);
  ~GcTracker() override;

  bool tracking() const { return callback_.initialized(); }
  void Start(JS::HandleObject callback);
  void Stop();

 private:
  struct Pair {
    GcRecord before, after;
  };
  // The engine calls back inside a collection, where script must not run: pairs wait for
  // the loop to turn.
  void Queue(const GcRecord& before, const GcRecord& after);
  static void OnAsync(uv_async_t* handle);
  void Deliver();
  static void OnCollection(int type, bool begin, JSContext* cx);
  static void OnMajor(JSContext* cx, JSGCStatus status, JS::GCReason, void*);
  static void OnMinor(JSContext* cx, JS::GCNurseryProgress progress, JS::GCReason);

  Environment* env_;
  JS::PersistentRooted<JSObject*> callback_;
  uv_async_t async_;
  std::vector<Pair> pending_;
};

}  // namespace kesh

#endif  // KESH_DEBUG_GC_TRACKER_H_
