// The threads that run the engine's background work (compiling off the main thread, sweeping,
// freeing), started when the first piece of work comes instead of all at engine start: a
// short run starts none, and a long one only as many as the work keeps busy.
#ifndef KESH_HELPER_THREADS_H_
#define KESH_HELPER_THREADS_H_

#include <cstddef>

namespace kesh {

// Gives the engine this pool, with at most `max_threads` threads. After JS_Init, before the
// first context.
void UseHelperThreads(size_t max_threads);

}  // namespace kesh

#endif  // KESH_HELPER_THREADS_H_
