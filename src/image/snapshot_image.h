// What a startup image holds: the encoded compiled scripts of the built-in library, by name,
// and the engine's self-hosted code cache. Offsets are from the start of the image; every
// blob starts at a multiple of 8 so that the engine can use it in place.
//
//   u32 script count N | u32 cache offset | u32 cache size
//   N x (u32 name offset | u32 name size | u32 data offset | u32 data size)
//   names, blobs
#ifndef KESH_SNAPSHOT_IMAGE_H_
#define KESH_SNAPSHOT_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesh {
namespace snapshot {

struct Span {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool empty() const { return size == 0; }
};

class StartupImageWriter {
 public:
  void AddScript(const std::string& name, std::vector<uint8_t> data);
  void SetSelfHostedCache(std::vector<uint8_t> data) { cache_ = std::move(data); }
  std::vector<uint8_t> Finish() const;

 private:
  std::vector<std::pair<std::string, std::vector<uint8_t>>> scripts_;
  std::vector<uint8_t> cache_;
};

class StartupImage {
 public:
  // False when the bytes are not a well-formed image. They must outlive this object and be
  // aligned to 8.
  bool Parse(const uint8_t* data, size_t size);

  // Empty when the image has no script of that name.
  Span Script(const char* name) const;
  Span self_hosted_cache() const { return cache_; }
  size_t script_count() const { return scripts_.size(); }

 private:
  struct Entry {
    std::string_view name;
    Span data;
  };
  std::vector<Entry> scripts_;
  Span cache_;
};

}  // namespace snapshot
}  // namespace kesh

#endif  // KESH_SNAPSHOT_IMAGE_H_
