// SHA-256 of whole files, with the processor's SHA instructions where it has them (in 32-bit
// code too, where the library's own code has none).
#ifndef KESH_LAUNCHER_SHA256_H_
#define KESH_LAUNCHER_SHA256_H_

#include <cstddef>
#include <cstdint>

namespace kesh {

// The hash of `size` bytes at `data` into `digest`.
void Sha256(const uint8_t* data, size_t size, uint8_t digest[32]);

}  // namespace kesh

#endif  // KESH_LAUNCHER_SHA256_H_
