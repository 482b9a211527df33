#include "image/snapshot_layout.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace kesh {
namespace snapshot {

namespace {

constexpr uint64_t kWordsBytes = kWordCount * 4;

bool ReadAt(int fd, uint64_t offset, uint8_t* dst, size_t size) {
  while (size > 0) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t n = pread(fd, dst, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    dst += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool ReadWord(int fd, uint64_t offset, uint32_t* out) {
  uint8_t b[4];
  if (!ReadAt(fd, offset, b, sizeof b)) return false;
  *out = LoadLE(b);
  return true;
}

// Where one image lies: found from the length word that ends at `end`.
struct Extent {
  uint64_t begin = 0;  // first byte of the image; its words end here
  uint32_t size = 0;
  Words words{};
};

// Reads the length word ending at `end`, then the words before the image. Everything is
// checked against the bytes that lie before `end`, so nothing outside the file is read.
bool ReadExtent(int fd, uint64_t end, uint32_t build_hash, Extent* out) {
  if (end < 4 + kWordsBytes) return false;
  uint32_t size;
  if (!ReadWord(fd, end - 4, &size)) return false;
  uint64_t room = end - 4 - kWordsBytes;
  if (size > room || size > kMaxImageBytes) return false;
  out->size = size;
  out->begin = end - 4 - size;
  uint8_t raw[kWordsBytes];
  if (!ReadAt(fd, out->begin - kWordsBytes, raw, sizeof raw)) return false;
  for (size_t i = 0; i < kWordCount; i++) out->words[i] = LoadLE(raw + kWordsBytes - 4 * (i + 1));
  const Words& w = out->words;
  if (w[kWordMagic] != kMagic || w[kWordVersion] != kFormatVersion || w[kWordBuild] != build_hash)
    return false;
  for (size_t i = kWordCrc + 1; i < kWordCount; i++)
    if (w[i] != 0) return false;
  return true;
}

bool ReadImage(int fd, const Extent& extent, Bytes* out) {
  Bytes bytes;
  if (!bytes.Allocate(extent.size) || !ReadAt(fd, extent.begin, bytes.data(), extent.size))
    return false;
  if (Crc32(bytes.data(), bytes.size()) != extent.words[kWordCrc]) return false;
  *out = std::move(bytes);
  return true;
}

// Whether the image at `extent` holds the bytes of `known`, read in pieces.
bool MatchImage(int fd, const Extent& extent, const KnownImage& known) {
  uint8_t piece[64 * 1024];
  for (size_t at = 0; at < extent.size; at += sizeof piece) {
    size_t n = std::min(sizeof piece, static_cast<size_t>(extent.size) - at);
    if (!ReadAt(fd, extent.begin + at, piece, n) || memcmp(piece, known.data + at, n) != 0)
      return false;
  }
  return true;
}

// An image of the known size, or none at all, under the known CRC word.
bool IsKnown(const Extent& extent, const KnownImage* known) {
  return known && (known->size == extent.size || extent.size == 0) &&
         known->crc == extent.words[kWordCrc];
}

}  // namespace

uint32_t LoadLE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void AppendLE(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uLong crc = crc32_z(0L, Z_NULL, 0);
  return static_cast<uint32_t>(crc32_z(crc, data, size));
}

Words WordsFor(const uint8_t* data, size_t size, uint32_t build_hash) {
  Words w{};
  w[kWordMagic] = kMagic;
  w[kWordVersion] = kFormatVersion;
  w[kWordBuild] = build_hash;
  w[kWordCrc] = Crc32(data, size);
  return w;
}

void AppendGroup(std::vector<uint8_t>* out, const std::vector<uint8_t>& startup,
                 const std::vector<uint8_t>& context, uint32_t build_hash) {
  for (const std::vector<uint8_t>* image : {&context, &startup}) {
    Words w = WordsFor(image->data(), image->size(), build_hash);
    for (size_t i = kWordCount; i-- > 0;) AppendLE(out, w[i]);
    out->insert(out->end(), image->begin(), image->end());
    AppendLE(out, static_cast<uint32_t>(image->size()));
  }
}

bool Bytes::Allocate(size_t size) {
  // One byte more, so that an empty image still has a buffer.
  data_.reset(static_cast<uint8_t*>(malloc(size + 1)));
  size_ = data_ ? size : 0;
  return data_ != nullptr;
}

bool ReadGroup(int fd, uint64_t file_size, uint32_t build_hash, Group* out,
               const KnownImage* known) {
  Extent startup, context;
  if (!ReadExtent(fd, file_size, build_hash, &startup)) return false;
  if (!ReadExtent(fd, startup.begin - kWordsBytes, build_hash, &context)) return false;
  Group group;
  group.startup_is_known = IsKnown(startup, known);
  bool startup_ok = group.startup_is_known ? startup.size == 0 || MatchImage(fd, startup, *known)
                                           : ReadImage(fd, startup, &group.startup);
  if (!startup_ok || !ReadImage(fd, context, &group.context)) return false;
  *out = std::move(group);
  return true;
}

}  // namespace snapshot
}  // namespace kesh
