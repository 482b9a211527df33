#include "image/snapshot_image.h"

#include <cstring>
#include <new>

#include "image/snapshot_layout.h"

namespace kesh {
namespace snapshot {

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kEntryBytes = 16;
constexpr size_t kAlign = 8;

void PadTo(std::vector<uint8_t>* out, size_t align) {
  while (out->size() % align) out->push_back(0);
}

void StoreLE(std::vector<uint8_t>* out, size_t at, size_t v) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The span [offset, offset + size) of an image of `total` bytes, if it lies inside.
bool Inside(size_t total, uint32_t offset, uint32_t size) {
  return offset <= total && size <= total - offset;
}

}  // namespace

void StartupImageWriter::AddScript(const std::string& name, std::vector<uint8_t> data) {
  scripts_.emplace_back(name, std::move(data));
}

std::vector<uint8_t> StartupImageWriter::Finish() const {
  std::vector<uint8_t> out;
  AppendLE(&out, static_cast<uint32_t>(scripts_.size()));
  out.resize(kHeaderBytes + kEntryBytes * scripts_.size());
  for (size_t i = 0; i < scripts_.size(); i++) {
    size_t entry = kHeaderBytes + kEntryBytes * i;
    StoreLE(&out, entry, out.size());
    StoreLE(&out, entry + 4, scripts_[i].first.size());
    out.insert(out.end(), scripts_[i].first.begin(), scripts_[i].first.end());
  }
  for (size_t i = 0; i < scripts_.size(); i++) {
    PadTo(&out, kAlign);
    size_t entry = kHeaderBytes + kEntryBytes * i;
    StoreLE(&out, entry + 8, out.size());
    StoreLE(&out, entry + 12, scripts_[i].second.size());
    out.insert(out.end(), scripts_[i].second.begin(), scripts_[i].second.end());
  }
  PadTo(&out, kAlign);
  StoreLE(&out, 4, out.size());
  StoreLE(&out, 8, cache_.size());
  out.insert(out.end(), cache_.begin(), cache_.end());
  return out;
}

bool StartupImage::Parse(const uint8_t* data, size_t size) {
  scripts_.clear();
  cache_ = Span();
  if (size < kHeaderBytes || reinterpret_cast<uintptr_t>(data) % kAlign) return false;
  uint32_t count = LoadLE(data);
  if (count > (size - kHeaderBytes) / kEntryBytes) return false;
  uint32_t cache_offset = LoadLE(data + 4), cache_size = LoadLE(data + 8);
  if (!Inside(size, cache_offset, cache_size) || cache_offset % kAlign) return false;
  std::vector<Entry> scripts;
  try {
    scripts.reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* e = data + kHeaderBytes + kEntryBytes * i;
    uint32_t name_offset = LoadLE(e), name_size = LoadLE(e + 4);
    uint32_t data_offset = LoadLE(e + 8), data_size = LoadLE(e + 12);
    if (!Inside(size, name_offset, name_size) || !Inside(size, data_offset, data_size) ||
        data_offset % kAlign)
      return false;
    scripts.push_back({std::string_view(reinterpret_cast<const char*>(data) + name_offset, name_size),
                       Span{data + data_offset, data_size}});
  }
  scripts_ = std::move(scripts);
  cache_ = Span{data + cache_offset, cache_size};
  return true;
}

Span StartupImage::Script(const char* name) const {
  for (const Entry& e : scripts_)
    if (e.name == name) return e.data;
  return Span();
}

}  // namespace snapshot
}  // namespace kesh
