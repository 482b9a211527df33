// The v8 binding: the engine's heap figures, collection tracking, and the engine flags that
// can change while the process runs.
#include <js/GCAPI.h>

#include <sstream>
#include <string>

#include "core/args.h"
#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/options.h"
#include "core/util.h"
#include "debug/gc_tracker.h"
#include "debug/heap_statistics.h"

namespace kesh {

namespace {

// getHeapStatistics()
bool GetHeapStatistics(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject stats(cx, JS_NewPlainObject(cx));
  // The figures are read into a local record first, so defining the properties does not alter the
  // numbers being reported.
  if (!stats || !SetHeapStatistics(cx, stats, ReadHeapStatistics(cx))) return false;
  args.rval().setObject(*stats);
  return true;
}

// startGarbageCollectionTracking(callback)
bool StartGarbageCollectionTracking(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kFunction, "callback must be a function"}})) return false;
  GcTracker* tracker = Environment::GetCurrent(cx)->part<GcTracker>();
  // A second start is refused rather than replacing the function: Start initialises a persistent
  // root, which must be empty at that point. Script that wants another function has to stop first.
  if (tracker->tracking()) return ThrowError(cx, "garbage collection tracking is already started");
  JS::RootedObject callback(cx, &args[0].toObject());
  tracker->Start(callback);
  args.rval().setUndefined();
  return true;
}

// stopGarbageCollectionTracking()
bool StopGarbageCollectionTracking(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  GcTracker* tracker = Environment::GetCurrent(cx)->part<GcTracker>();
  if (!tracker->tracking()) return ThrowError(cx, "garbage collection tracking is not started");
  // Script may call this from inside the tracking callback; Deliver checks tracking() before each
  // pair and gives up the rest.
  tracker->Stop();
  args.rval().setUndefined();
  return true;
}

// setFlagsFromString(flags): flags the engine cannot change after start, and flags it does
// not know, are ignored.
bool SetFlagsFromString(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kString, "flags must be a string"}})) return false;
  Utf8Value text(cx, args[0]);
  if (!text.ok()) return false;
  std::istringstream words(*text);
  std::string flag;
  // Words are split at whitespace and applied one by one from left to right. A flag's value must
  // therefore be part of the same word, and flags already applied stay in force if a later one
  // fails.
  while (words >> flag) {
    // Both records start from the defaults for each word and only `after` is handed to the parser,
    // so a field that differs between them was set by this word. Settings of earlier words do not
    // carry over into the comparison.
    EngineOptions before, after;
    if (!ApplyEngineFlag(flag, &after)) continue;
    if (after.expose_gc) {
      // The function is defined on the global of the realm this native runs in.
      JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
      if (!JS_DefineFunction(cx, global, "gc", CollectGarbage, 0, 0)) return false;
    }
    if (after.max_old_space_mb != before.max_old_space_mb) {
      // Megabytes to bytes, widened first because the result may not fit 32 bits: 512 gives
      // 536870912, while 4096 gives 4294967296 and is clamped to UINT32_MAX, the largest value the
      // parameter can take.
      uint64_t bytes = static_cast<uint64_t>(after.max_old_space_mb) << 20;
      JS_SetGCParameter(cx, JSGC_MAX_BYTES, bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes));
    }
    if (after.max_new_space_kb != before.max_new_space_kb)
      JS_SetGCParameter(cx, JSGC_MAX_NURSERY_BYTES, static_cast<uint32_t>(after.max_new_space_kb * 1024));
  }
  args.rval().setUndefined();
  return true;
}

// The numbers are the argument counts each function declares to script. Registration stops at the
// first failure, which is passed on to the caller.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "getHeapStatistics", GetHeapStatistics, 0) &&
         SetMethod(cx, target, "startGarbageCollectionTracking", StartGarbageCollectionTracking, 1) &&
         SetMethod(cx, target, "stopGarbageCollectionTracking", StopGarbageCollectionTracking, 0) &&
         SetMethod(cx, target, "setFlagsFromString", SetFlagsFromString, 1);
}

BuiltinBinding binding("v8", Initialize);

}  // namespace

}  // namespace kesh
