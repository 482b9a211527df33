#include "image/executable_extent.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kesh {

bool ReadAt(int fd, uint64_t offset, void* dst, size_t size) {
  ssize_t n;
  do {
    n = pread(fd, dst, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

uint64_t ExecutableExtent(int fd) {
  ElfW(Ehdr) eh;
  if (!ReadAt(fd, 0, &eh, sizeof eh) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      eh.e_phentsize != sizeof(ElfW(Phdr)) || (eh.e_shnum && eh.e_shentsize != sizeof(ElfW(Shdr))))
    return 0;
  uint64_t end = std::max<uint64_t>(eh.e_ehsize, eh.e_phoff + uint64_t{eh.e_phnum} * eh.e_phentsize);
  end = std::max<uint64_t>(end, eh.e_shoff + uint64_t{eh.e_shnum} * eh.e_shentsize);
  for (unsigned i = 0; i < eh.e_phnum; i++) {
    ElfW(Phdr) ph;
    if (!ReadAt(fd, eh.e_phoff + uint64_t{i} * sizeof ph, &ph, sizeof ph)) return 0;
    end = std::max<uint64_t>(end, uint64_t{ph.p_offset} + ph.p_filesz);
  }
  for (unsigned i = 0; i < eh.e_shnum; i++) {
    ElfW(Shdr) sh;
    if (!ReadAt(fd, eh.e_shoff + uint64_t{i} * sizeof sh, &sh, sizeof sh)) return 0;
    if (sh.sh_type != SHT_NOBITS) end = std::max<uint64_t>(end, uint64_t{sh.sh_offset} + sh.sh_size);
  }
  return end;
}

}  // namespace kesh
