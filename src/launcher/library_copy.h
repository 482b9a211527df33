// Copies of carried libraries in files the loader can map: the bytes go from the executable
// to the file inside the kernel and are checked against the library's hash once written.
#ifndef KESH_LAUNCHER_LIBRARY_COPY_H_
#define KESH_LAUNCHER_LIBRARY_COPY_H_

#include <cstdint>

#include "image/carried_libraries.h"
#include "launcher/unique_fd.h"

namespace kesh {

enum class CopyResult { kDone, kFailed, kDamaged };

// Writes the library from `self` (the executable) to the empty file `out` and checks what was
// written; on kFailed errno says why. kDamaged: the executable's bytes do not match the hash.
CopyResult CopyLibrary(int self, uint64_t base, const CarriedLibrary& lib, int out);

// Whether the first `size` bytes of `fd` (its whole length) hash to `sha256`.
bool HashMatches(int fd, uint64_t size, const uint8_t sha256[32]);

// A sealed anonymous memory file holding the library; invalid with errno set, or with
// `damaged` set, on failure.
UniqueFd MemoryFile(int self, uint64_t base, const CarriedLibrary& lib, bool* damaged);

}  // namespace kesh

#endif  // KESH_LAUNCHER_LIBRARY_COPY_H_
