#include "image/carried_libraries.h"

#include <sys/stat.h>
#include <cstring>

#include "image/executable_extent.h"

namespace kesh {

namespace {

const char kMagic[8] = {'K', 'E', 'S', 'H', 'L', 'I', 'B', 'S'};
const uint32_t kMaxLibraries = 64;

}  // namespace

bool ReadCarried(int fd, Carried* out) {
  struct stat st;
  uint64_t begin = ExecutableExtent(fd);
  if (begin == 0 || fstat(fd, &st) != 0) return false;
  uint64_t length = static_cast<uint64_t>(st.st_size);
  CarriedHeader header;
  if (length < begin + sizeof header || !ReadAt(fd, begin, &header, sizeof header) ||
      memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.count == 0 ||
      header.count > kMaxLibraries || header.total > length - begin)
    return false;
  std::vector<CarriedLibrary> libraries(header.count);
  uint64_t records = sizeof header + uint64_t{header.count} * sizeof(CarriedLibrary);
  if (records > header.total ||
      !ReadAt(fd, begin + sizeof header, libraries.data(), libraries.size() * sizeof(CarriedLibrary)))
    return false;
  for (const CarriedLibrary& lib : libraries) {
    if (memchr(lib.name, '\0', sizeof lib.name) == nullptr || lib.name[0] == '\0' ||
        strchr(lib.name, '/') != nullptr || lib.offset < records || lib.offset > header.total ||
        lib.size > header.total - lib.offset)
      return false;
  }
  out->begin = begin;
  out->end = begin + header.total;
  out->libraries = std::move(libraries);
  return true;
}

uint64_t ProgramEnd(int fd) {
  Carried carried;
  if (ReadCarried(fd, &carried)) return carried.end;
  return ExecutableExtent(fd);
}

}  // namespace kesh
