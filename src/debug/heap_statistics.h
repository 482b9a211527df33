// The engine's heap figures, in the five numbers scripts are given.
#ifndef KESH_DEBUG_HEAP_STATISTICS_H_
#define KESH_DEBUG_HEAP_STATISTICS_H_

#include <jsapi.h>

#include <cstdint>

namespace kesh {

struct HeapStatistics {
  uint32_t total_heap_size = 0;
  uint32_t total_heap_size_executable = 0;  // the engine does not count code apart
  uint32_t total_physical_size = 0;
  uint32_t used_heap_size = 0;
  uint32_t heap_size_limit = 0;
};

// Safe inside the engine's GC callbacks: it only reads GC parameters.
HeapStatistics ReadHeapStatistics(JSContext* cx);

// Defines the five properties on `target`, in the record's order.
bool SetHeapStatistics(JSContext* cx, JS::HandleObject target, const HeapStatistics& stats);

}  // namespace kesh

#endif  // KESH_DEBUG_HEAP_STATISTICS_H_
