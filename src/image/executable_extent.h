// Where an executable file proper ends: bytes past that point were appended to it.
#ifndef KESH_EXECUTABLE_EXTENT_H_
#define KESH_EXECUTABLE_EXTENT_H_

#include <cstddef>
#include <cstdint>

namespace kesh {

// The end of the last header, segment or section of the ELF file open as `fd`, which must
// be of this process's class; 0 when it is not such a file or cannot be read.
uint64_t ExecutableExtent(int fd);

// Reads exactly `size` bytes at `offset` of `fd`; false on a short read or an error.
bool ReadAt(int fd, uint64_t offset, void* dst, size_t size);

}  // namespace kesh

#endif  // KESH_EXECUTABLE_EXTENT_H_
