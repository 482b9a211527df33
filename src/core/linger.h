// Waiting a moment for work handed over by another thread, by spinning: for hand-offs that come
// within microseconds, sleeping and being woken costs more than the wait.
#ifndef KESH_CORE_LINGER_H_
#define KESH_CORE_LINGER_H_

#include <uv.h>

#include <cstdint>

namespace kesh {

// How long to spin: longer than the loop thread takes to turn one completion into the next
// request (100 us unless the caller knows better), short beside a real wait. Nothing on one
// processor, where spinning only keeps the other side from running.
inline uint64_t LingerNs(uint64_t ns = 100 * 1000) {
  return uv_available_parallelism() > 1 ? ns : 0;
}

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until ready() holds (true) or `linger_ns` have passed (false).
template <typename Ready>
bool Linger(uint64_t linger_ns, Ready ready) {
  uint64_t deadline = 0;
  for (;;) {
    if (ready()) return true;
    uint64_t now = uv_hrtime();
    if (deadline == 0) deadline = now + linger_ns;
    if (now >= deadline) return false;
    Relax();
  }
}

}  // namespace kesh

#endif  // KESH_CORE_LINGER_H_
