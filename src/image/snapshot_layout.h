// The start-up images appended to an executable. At the end of the file:
//
//   context words (7 x u32) | context image (C bytes) | C (u32)
//   startup words (7 x u32) | startup image (S bytes) | S (u32)   <- end of file
//
// All numbers are 32-bit little-endian, nothing is aligned, and the group may start at any
// offset; anything before it (the executable, older groups) is ignored. The seven words before
// each image are stored nearest-first: word 0 sits right before the image. They identify it:
// magic, format version, a hash of the engine build that made it, the CRC-32 of the image
// bytes, then zeros. A group that fails any of this is treated as absent. A startup image of
// no bytes whose CRC word is that of the reader's known image (the one built into the
// runtime that made the group) stands for that image.
#ifndef KESH_SNAPSHOT_LAYOUT_H_
#define KESH_SNAPSHOT_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kesh {
namespace snapshot {

constexpr size_t kWordCount = 7;
using Words = std::array<uint32_t, kWordCount>;

constexpr uint32_t kMagic = 0x6968736b;  // "kshi" in file order
constexpr uint32_t kFormatVersion = 1;
// Larger images are refused whatever the file claims, so a 32-bit process never tries to
// allocate most of its address space.
constexpr uint32_t kMaxImageBytes = 512u << 20;

enum Word : size_t { kWordMagic = 0, kWordVersion = 1, kWordBuild = 2, kWordCrc = 3 };

uint32_t Crc32(const uint8_t* data, size_t size);
uint32_t LoadLE(const uint8_t* p);
void AppendLE(std::vector<uint8_t>* out, uint32_t v);

// The words that describe `size` bytes at `data` made by the build whose identity hashes
// to `build_hash`.
Words WordsFor(const uint8_t* data, size_t size, uint32_t build_hash);

// Appends a whole group to `out`.
void AppendGroup(std::vector<uint8_t>* out, const std::vector<uint8_t>& startup,
                 const std::vector<uint8_t>& context, uint32_t build_hash);

// Bytes read from a file, malloc'ed so that a failed allocation is an ordinary "absent".
class Bytes {
 public:
  Bytes() = default;
  bool Allocate(size_t size);
  uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { free(p); }
  };
  std::unique_ptr<uint8_t, Free> data_;
  size_t size_ = 0;
};

struct Group {
  Bytes startup;  // empty when the startup image is the caller's known one
  Bytes context;
  bool startup_is_known = false;
};

// An image the process already holds (the built-in one) and the CRC-32 of its bytes.
struct KnownImage {
  const uint8_t* data;
  size_t size;
  uint32_t crc;
};

// Reads the group at the end of the open file `fd`, which is `file_size` bytes long. False,
// with `out` untouched, when the file does not end in a sound group made by `build_hash`.
// A startup image whose size and CRC word are those of `known` is compared with it instead
// of being copied and checksummed, which is as strict; one of no bytes with that CRC word is
// `known` itself.
bool ReadGroup(int fd, uint64_t file_size, uint32_t build_hash, Group* out,
               const KnownImage* known = nullptr);

}  // namespace snapshot
}  // namespace kesh

#endif  // KESH_SNAPSHOT_LAYOUT_H_
