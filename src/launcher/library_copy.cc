/*
 * Turns a library stored inside the executable into a sealed in-memory file. MemoryFile creates
 * the file and has CopyLibrary fill it; HashMatches then maps the output and compares its SHA-256
 * with the recorded one. The seals go on last, because F_SEAL_WRITE would block the copy itself.
 */
#include "launcher/library_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "launcher/sha256.h"

namespace kesh {

bool HashMatches(int fd, uint64_t size, const uint8_t sha256[32]) {
  struct stat st;
  if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != size) return false;
  uint8_t digest[32];
  // mmap rejects a length of zero, so an empty file is hashed without a mapping.
  if (size == 0) {
    Sha256(nullptr, 0, digest);
  } else {
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return false;
    Sha256(static_cast<const uint8_t*>(bytes), size, digest);
    munmap(bytes, size);
  }
  return memcmp(digest, sha256, sizeof digest) == 0;
}

CopyResult CopyLibrary(int self, uint64_t base, const CarriedLibrary& lib, int out) {
  off_t from = static_cast<off_t>(base + lib.offset);
  uint64_t left = lib.size;
  while (left > 0) {
    // sendfile advances `from` itself and may move less than asked; a 2.5 GiB library takes at
    // least three rounds of up to 1 GiB.
    ssize_t n = sendfile(out, self, &from, left > (1u << 30) ? (1u << 30) : left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CopyResult::kFailed;
    if (n == 0) return CopyResult::kDamaged;  // the executable is shorter than its records
    left -= static_cast<uint64_t>(n);
  }
  return HashMatches(out, lib.size, lib.sha256) ? CopyResult::kDone : CopyResult::kDamaged;
}

UniqueFd MemoryFile(int self, uint64_t base, const CarriedLibrary& lib, bool* damaged) {
  *damaged = false;
  UniqueFd fd(memfd_create(lib.name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.valid()) return fd;
  CopyResult copied = CopyLibrary(self, base, lib, fd.get());
  if (copied != CopyResult::kDone) {
    // Closing the file may overwrite errno, which the caller reads.
    int error = errno;
    *damaged = copied == CopyResult::kDamaged;
    fd.Reset();
    errno = error;
    return fd;
  }
  // Nothing can change the bytes once they were checked.
  fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

}  // namespace kesh
