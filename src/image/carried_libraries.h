// The shared libraries that a self-contained executable carries right after its ELF file
// proper (and before any appended start-up images): a header, one record per library in the
// order they are loaded, then the libraries' bytes. Numbers are little-endian.
#ifndef KESH_IMAGE_CARRIED_LIBRARIES_H_
#define KESH_IMAGE_CARRIED_LIBRARIES_H_

#include <cstdint>
#include <vector>

namespace kesh {

struct CarriedLibrary {
  char name[64];        // the library's file name, NUL-terminated
  uint64_t offset;      // from the start of the header
  uint64_t size;
  uint8_t sha256[32];
};

struct CarriedHeader {
  char magic[8];        // "KESHLIBS"
  uint32_t count;
  uint32_t reserved;
  uint64_t total;       // bytes of header, records and libraries
};

struct Carried {
  uint64_t begin = 0;   // file offset of the header
  uint64_t end = 0;     // file offset just past the last library
  std::vector<CarriedLibrary> libraries;
};

// Reads the libraries carried by the executable open as `fd`; false when it carries none or
// their records do not fit the file.
bool ReadCarried(int fd, Carried* out);

// Where the executable open as `fd` ends, the libraries it carries included: appended
// start-up images begin there.
uint64_t ProgramEnd(int fd);

}  // namespace kesh

#endif  // KESH_IMAGE_CARRIED_LIBRARIES_H_
