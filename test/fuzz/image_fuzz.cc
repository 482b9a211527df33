// The start-up image reader on any bytes: the group at the end of a file (read through a
// descriptor, as at start-up) and the layout of a startup image inside it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/snapshot_image.h"
#include "image/snapshot_layout.h"

namespace {

// The build identity the seeds were made with.
constexpr uint32_t kFuzzBuildHash = 0x6b657368;
// A startup image the reader knows: groups whose startup image has its size and CRC-32 are
// compared with it instead of being read.
const uint8_t kKnown[] = "a startup image the process holds already";

void CheckImage(const kesh::snapshot::StartupImage& image, const uint8_t* data, size_t size) {
  kesh::snapshot::Span cache = image.self_hosted_cache();
  if (cache.data && (cache.data < data || cache.data + cache.size > data + size)) __builtin_trap();
  kesh::snapshot::Span script = image.Script("kesh");
  if (script.data && (script.data < data || script.data + script.size > data + size))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kesh::snapshot;

  // The bytes as a startup image, aligned as the reader needs them.
  std::vector<uint64_t> aligned(size / 8 + 1);
  memcpy(aligned.data(), data, size);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(aligned.data());
  StartupImage image;
  if (image.Parse(bytes, size)) CheckImage(image, bytes, size);

  // The bytes as the tail of an executable.
  static int fd = memfd_create("image", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    __builtin_trap();
  KnownImage known = {kKnown, sizeof kKnown, Crc32(kKnown, sizeof kKnown)};
  Group group;
  if (ReadGroup(fd, size, kFuzzBuildHash, &group, &known)) {
    if (group.context.size() > size) __builtin_trap();
    if (!group.startup_is_known) {
      StartupImage inner;
      if (inner.Parse(group.startup.data(), group.startup.size()))
        CheckImage(inner, group.startup.data(), group.startup.size());
    }
  }
  return 0;
}
