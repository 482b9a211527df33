// The allocator of the allocation-failure run: this executable's malloc and operator new,
// which forward to the C library's but can be told to fail the Nth allocation made by the
// runtime's own code (the code linked into this executable, not the engine or the C++
// library), and which keep the blocks those allocations made, so that a run can tell whether
// it freed them again.
#ifndef KESH_FAILING_ALLOC_H_
#define KESH_FAILING_ALLOC_H_

#include <cstddef>

namespace failing_alloc {

// Counts the runtime's allocations from now on; the Nth (from 1) fails, none when n is 0.
void Start(long n);
// Stops counting; the allocations counted since Start.
long Stop();
// Blocks allocated while counting that are not freed yet.
size_t Live();

}  // namespace failing_alloc

#endif  // KESH_FAILING_ALLOC_H_
