/*
 * Copies the engine's GC parameters into a plain record, and a record onto a script object. The
 * two steps are separate so that figures can be read during a collection and turned into
 * properties later.
 */
#include "debug/heap_statistics.h"

#include <js/GCAPI.h>

#include "core/util.h"

namespace kesh {

HeapStatistics ReadHeapStatistics(JSContext* cx) {
  HeapStatistics stats;
  uint64_t chunks = JS_GetGCParameter(cx, JSGC_TOTAL_CHUNKS);
  // Multiplied in 64 bits, then clamped: 4096 chunks of 1 MiB make 4294967296 bytes, one more than
  // fits, and are reported as 4294967295.
  uint64_t total = chunks * JS_GetGCParameter(cx, JSGC_CHUNK_BYTES);
  stats.total_heap_size = static_cast<uint32_t>(total > UINT32_MAX ? UINT32_MAX : total);
  stats.total_physical_size = stats.total_heap_size;
  stats.used_heap_size = JS_GetGCParameter(cx, JSGC_BYTES);
  stats.heap_size_limit = JS_GetGCParameter(cx, JSGC_MAX_BYTES);
  return stats;
}

// Stops at the first property that fails, leaving the earlier ones defined.
bool SetHeapStatistics(JSContext* cx, JS::HandleObject target, const HeapStatistics& stats) {
  return SetNumberProperty(cx, target, "total_heap_size", stats.total_heap_size) &&
         SetNumberProperty(cx, target, "total_heap_size_executable", stats.total_heap_size_executable) &&
         SetNumberProperty(cx, target, "total_physical_size", stats.total_physical_size) &&
         SetNumberProperty(cx, target, "used_heap_size", stats.used_heap_size) &&
         SetNumberProperty(cx, target, "heap_size_limit", stats.heap_size_limit);
}

}  // namespace kesh
