#include "image/executable_extent.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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
  // Each table in one read: a start reads them every time.
  std::vector<ElfW(Phdr)> phs(eh.e_phnum);
  if (!ReadAt(fd, eh.e_phoff, phs.data(), phs.size() * sizeof(ElfW(Phdr)))) return 0;
  for (const ElfW(Phdr)& ph : phs) end = std::max<uint64_t>(end, uint64_t{ph.p_offset} + ph.p_filesz);
  std::vector<ElfW(Shdr)> shs(eh.e_shnum);
  if (!ReadAt(fd, eh.e_shoff, shs.data(), shs.size() * sizeof(ElfW(Shdr)))) return 0;
  for (const ElfW(Shdr)& sh : shs) {
    if (sh.sh_type != SHT_NOBITS) end = std::max<uint64_t>(end, uint64_t{sh.sh_offset} + sh.sh_size);
  }
  return end;
}

}  // namespace kesh
