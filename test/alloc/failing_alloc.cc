/*
 * Defines this executable's malloc family and operator new and delete on top of the C library's
 * __libc_ entry points. Allocate decides from the counting flag and the caller's address whether a
 * request counts, makes the chosen one return null, and enters the blocks it does hand out in a
 * table guarded by a spin lock. free and realloc take blocks out of that table again whether or
 * not counting is on, so Live stays right after Stop. Start and Stop only set the counters and the
 * flag.
 */
#include "failing_alloc.h"

#include <atomic>
#include <cstdint>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
// The bounds of this executable's code, from the linker.
extern char __executable_start[];
extern char etext[];
}

namespace {

std::atomic<bool> counting{false};
// counted is raised before the two are compared, so the first comparison is with 1 and a fail_at
// of 0 matches nothing.
long fail_at = 0;
long counted = 0;

// The blocks allocated while counting: open addressing, no allocation of its own.
constexpr size_t kSlots = 1 << 16;
// A null entry is a free slot. The probe loops end only at a free slot or at the block sought, so
// the table must not fill up.
void* live[kSlots];
size_t live_count = 0;
std::atomic_flag lock = ATOMIC_FLAG_INIT;

// Spins instead of using a lock that might allocate, and is not reentrant: code holding it must
// not call malloc or free.
struct Locked {
  Locked() {
    while (lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { lock.clear(std::memory_order_release); }
};

// Drops the low four bits, which are zero in 16-byte aligned blocks, and spreads the rest. Address
// 0x10 gives slot 31153 and 0x20 gives 62306.
size_t Slot(void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 2654435761u % kSlots; }

void Track(void* p) {
  Locked l;
  size_t i = Slot(p);
  while (live[i]) i = (i + 1) % kSlots;
  live[i] = p;
  live_count++;
}

// Linear probing keeps no tombstones: the entries after a removed one move up.
void Untrack(void* p) {
  if (!p) return;
  Locked l;
  if (live_count == 0) return;
  size_t i = Slot(p);
  while (live[i] && live[i] != p) i = (i + 1) % kSlots;
  // Not an error: blocks that were never counted are freed through here too.
  if (!live[i]) return;
  live[i] = nullptr;
  live_count--;
  // Each entry up to the next free slot is put in again from its own starting slot, or a later
  // search would stop at the gap. If A and B both hash to 5 and B sits in 6, removing A moves B to
  // 5.
  for (size_t j = (i + 1) % kSlots; live[j]; j = (j + 1) % kSlots) {
    void* moved = live[j];
    live[j] = nullptr;
    size_t k = Slot(moved);
    while (live[k]) k = (k + 1) % kSlots;
    live[k] = moved;
  }
}

bool OwnCode(void* caller) { return caller >= __executable_start && caller < etext; }

// Whether this allocation, made from `caller`, is to fail; counted ones are tracked by the
// caller of this once made.
bool Counts(void* caller) { return counting.load(std::memory_order_relaxed) && OwnCode(caller); }

bool Fails() { return ++counted == fail_at; }

// The caller's address has to come from the outermost function, since a return address taken in
// here would always lie in this executable.
template <typename Alloc>
void* Allocate(void* caller, Alloc alloc) {
  if (!Counts(caller)) return alloc();
  if (Fails()) return nullptr;
  void* p = alloc();
  if (p) Track(p);
  return p;
}

}  // namespace

namespace failing_alloc {

// The table is not cleared, so blocks still held from an earlier run remain in Live's count.
void Start(long n) {
  fail_at = n;
  counted = 0;
  counting = true;
}

long Stop() {
  counting = false;
  return counted;
}

size_t Live() {
  Locked l;
  return live_count;
}

}  // namespace failing_alloc

extern "C" {

void* malloc(size_t size) {
  return Allocate(__builtin_return_address(0), [=] { return __libc_malloc(size); });
}

void* calloc(size_t count, size_t size) {
  return Allocate(__builtin_return_address(0), [=] { return __libc_calloc(count, size); });
}

void* realloc(void* p, size_t size) {
  if (!Counts(__builtin_return_address(0))) {
    Untrack(p);
    return __libc_realloc(p, size);
  }
  // Returns before p is touched: after a failed realloc the old block is still valid, and it stays
  // tracked.
  if (Fails()) return nullptr;
  // The old address leaves the table before the call, because once the block is released another
  // thread may be given the same address and track it.
  Untrack(p);
  void* q = __libc_realloc(p, size);
  if (q) Track(q);
  else if (p) Track(p);
  return q;
}

void free(void* p) {
  Untrack(p);
  __libc_free(p);
}

// This and aligned_alloc bypass Allocate, so they are neither counted nor made to fail;
// posix_memalign is.
void* memalign(size_t alignment, size_t size) { return __libc_memalign(alignment, size); }

void* aligned_alloc(size_t alignment, size_t size) { return __libc_memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = Allocate(__builtin_return_address(0), [=] { return __libc_memalign(alignment, size); });
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}

}  // extern "C"

namespace {

void* New(size_t size, void* caller) {
  // Calls __libc_malloc and not malloc, which would see this function as the caller. A size of 0
  // becomes 1, so that null can only mean failure.
  void* p = Allocate(caller, [=] { return __libc_malloc(size ? size : 1); });
  if (!p) throw std::bad_alloc();
  return p;
}

void* NewNothrow(size_t size, void* caller) {
  return Allocate(caller, [=] { return __libc_malloc(size ? size : 1); });
}

}  // namespace

void* operator new(size_t size) { return New(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return New(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return NewNothrow(size, __builtin_return_address(0));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return NewNothrow(size, __builtin_return_address(0));
}
void* operator new(size_t size, std::align_val_t align) {
  void* p = __libc_memalign(static_cast<size_t>(align), size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
// Blocks from __libc_memalign are released by the ordinary free, so the alignment is not needed.
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
