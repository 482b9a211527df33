/*
 * Turns the engine's collection callbacks into calls of a script function made later from the
 * event loop. The start of a collection stores a record in state shared by the thread; its end
 * takes a second one, queues the pair on each tracker of the thread and wakes that tracker's async
 * handle. Deliver then builds the objects and calls the function. The first tracker to start
 * installs the engine callbacks, and the last to stop removes them.
 */
#include "debug/gc_tracker.h"

#include <js/GCAPI.h>

#include <algorithm>

#include "core/async_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

// The collections of one engine context, which are the collections of one thread.
struct ThreadTracking {
  std::vector<GcTracker*> trackers;
  // Indexed by the type constants, 1 and 2, so entry 0 stays unused. With separate entries, a
  // minor collection inside a major one writes before[1] and leaves the major one's before[2]
  // intact.
  GcRecord before[3];  // by type: a major collection starts with a minor one inside it
};
thread_local ThreadTracking this_thread;

GcRecord TakeRecord(JSContext* cx, int type) {
  GcRecord record;
  record.type = type;
  record.timestamp = uv_hrtime();
  record.stats = ReadHeapStatistics(cx);
  return record;
}

// Null when a step failed. The timestamp stays exact as a double up to 2^53 nanoseconds, about 104
// days.
JSObject* RecordObject(JSContext* cx, const GcRecord& record) {
  JS::RootedObject obj(cx, JS_NewPlainObject(cx));
  if (!obj) return nullptr;
  const char* type = record.type == GcTracker::kScavenge ? "scavenge" : "mark-sweep-compact";
  if (!SetStringProperty(cx, obj, "type", type) || !SetNumberProperty(cx, obj, "flags", 0) ||
      !SetNumberProperty(cx, obj, "timestamp", static_cast<double>(record.timestamp)) ||
      !SetHeapStatistics(cx, obj, record.stats))
    return nullptr;
  return obj;
}

}  // namespace

GcTracker::GcTracker(Environment* env) : env_(env) {
  uv_async_init(env->event_loop(), &async_, OnAsync);
  async_.data = env;
  uv_unref(reinterpret_cast<uv_handle_t*>(&async_));
  env->RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&async_));
}

// Without this the thread's list would keep a pointer to a destroyed tracker, and the next
// collection would use it.
GcTracker::~GcTracker() {
  if (tracking()) Stop();
}

void GcTracker::Start(JS::HandleObject callback) {
  callback_.init(env_->cx(), callback);
  if (this_thread.trackers.empty()) {
    JS_SetGCCallback(env_->cx(), OnMajor, nullptr);
    JS::SetGCNurseryCollectionCallback(env_->cx(), OnMinor);
  }
  this_thread.trackers.push_back(this);
}

void GcTracker::Stop() {
  auto& list = this_thread.trackers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty()) {
    JS_SetGCCallback(env_->cx(), nullptr, nullptr);
    JS::SetGCNurseryCollectionCallback(env_->cx(), nullptr);
  }
  // From here tracking() is false, and pairs not yet delivered are dropped.
  callback_.reset();
  pending_.clear();
}

void GcTracker::OnCollection(int type, bool begin, JSContext* cx) {
  if (begin) {
    this_thread.before[type] = TakeRecord(cx, type);
    return;
  }
  GcRecord after = TakeRecord(cx, type);
  for (GcTracker* tracker : this_thread.trackers) tracker->Queue(this_thread.before[type], after);
}

void GcTracker::OnMajor(JSContext* cx, JSGCStatus status, JS::GCReason, void*) {
  OnCollection(kMarkSweepCompact, status == JSGC_BEGIN, cx);
}

void GcTracker::OnMinor(JSContext* cx, JS::GCNurseryProgress progress, JS::GCReason) {
  OnCollection(kScavenge, progress == JS::GCNurseryProgress::GC_NURSERY_COLLECTION_START, cx);
}

void GcTracker::Queue(const GcRecord& before, const GcRecord& after) {
  pending_.push_back(Pair{before, after});
  // libuv may merge several sends into one wake-up, so Deliver has to take the whole queue each
  // time.
  uv_async_send(&async_);
}

void GcTracker::OnAsync(uv_async_t* handle) {
  static_cast<Environment*>(handle->data)->part<GcTracker>()->Deliver();
}

void GcTracker::Deliver() {
  JSContext* cx = env_->cx();
  JSAutoRealm ar(cx, env_->global());
  std::vector<Pair> pairs;
  // Building the objects and running the callback can set off collections that append to pending_.
  // Swapping first keeps this loop's vector unchanged; new pairs wait for the next wake-up.
  pairs.swap(pending_);
  for (const Pair& pair : pairs) {
    // A callback may have stopped the tracking, or started it again with another function.
    if (!tracking()) return;
    JS::RootedValue fn(cx, JS::ObjectValue(*callback_.get()));
    JS::RootedValueArray<2> args(cx);
    JSObject* before = RecordObject(cx, pair.before);
    if (!before) return;
    // Rooted before the second object is made, since that allocation may collect or move the
    // first.
    args[0].setObject(*before);
    JSObject* after = RecordObject(cx, pair.after);
    if (!after) return;
    args[1].setObject(*after);
    JS::RootedValue rval(cx);
    MakeCallback(env_, JS::NullHandleValue, fn, args, &rval);
  }
}

}  // namespace kesh
