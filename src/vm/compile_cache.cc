#include "vm/compile_cache.h"

#include <js/Transcoding.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/engine.h"

namespace kesh {

namespace {

// Smaller modules compile in less time than opening and decoding an entry takes.
constexpr size_t kMinSourceBytes = 16 * 1024;
constexpr uint32_t kEntryMagic = 0x6b63636b;  // "kcck"

// 64-bit FNV-1a: the key of an entry and the check of the text it was made from.
uint64_t Hash(std::string_view data, uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// An entry: magic, source size, source hash, filename size, CRC-32 of the encoded stencil (u32
// each, the hash as two), the filename, then the encoded stencil. The engine does not check
// what it decodes, so damaged bytes must never reach it.
struct Header {
  uint32_t magic;
  uint32_t source_size;
  uint32_t source_hash_low;
  uint32_t source_hash_high;
  uint32_t filename_size;
  uint32_t stencil_crc;
};

uint32_t Crc(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
    crc = crc32(crc, data, piece);
    data += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(crc);
}

// The cache folder, made on first use (mode 700); empty when the cache is off or unusable.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string dir;
    if (const char* env = getenv("KESH_COMPILE_CACHE")) {
      dir = env;
    } else if (const char* home = getenv("HOME")) {
      if (*home) dir = std::string(home) + "/.cache/kesh";
    }
    if (dir.empty()) return dir;
    // Each missing level is made; one that exists already is used as it is.
    for (size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
      std::string level = dir.substr(0, slash);
      if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
      if (slash == std::string::npos) break;
    }
    return dir;
  }();
  return folder;
}

std::string EntryPath(const std::string& filename, const std::string& source) {
  uint64_t key = Hash(source, Hash(filename, Hash(Engine::BuildId())));
  char name[32];
  snprintf(name, sizeof name, "/c%016llx", static_cast<unsigned long long>(key));
  return Folder() + name;
}

Header HeaderFor(const std::string& filename, const std::string& source, uint32_t stencil_crc) {
  uint64_t hash = Hash(source);
  return {kEntryMagic, static_cast<uint32_t>(source.size()), static_cast<uint32_t>(hash),
          static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(filename.size()), stencil_crc};
}

bool ReadAll(int fd, std::vector<uint8_t>* out) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 30)) return false;
  out->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool KeepsCompiled(const std::string& filename, const std::string& source) {
  return source.size() >= kMinSourceBytes && source.size() <= UINT32_MAX && !filename.empty() &&
         filename[0] == '/' && !Folder().empty();
}

RefPtr<JS::Stencil> LoadCompiled(JSContext* cx, const JS::ReadOnlyCompileOptions& options,
                                 const std::string& filename, const std::string& source) {
  if (!KeepsCompiled(filename, source)) return nullptr;
  int fd = open(EntryPath(filename, source).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::vector<uint8_t> entry;
  bool read_ok = ReadAll(fd, &entry);
  close(fd);
  size_t prefix = sizeof(Header) + filename.size();
  if (!read_ok || entry.size() <= prefix) return nullptr;
  const uint8_t* stencil = entry.data() + prefix;
  size_t stencil_size = entry.size() - prefix;
  Header expected = HeaderFor(filename, source, Crc(stencil, stencil_size));
  if (memcmp(entry.data(), &expected, sizeof expected) != 0 ||
      memcmp(entry.data() + sizeof(Header), filename.data(), filename.size()) != 0)
    return nullptr;
  JS::DecodeOptions decode(options);
  JS::Stencil* raw = nullptr;
  JS::TranscodeRange range(stencil, stencil_size);
  if (JS::DecodeStencil(cx, decode, range, &raw) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  return already_AddRefed<JS::Stencil>(raw);
}

void StoreCompiled(JSContext* cx, const std::string& filename, const std::string& source,
                   JS::Stencil* stencil) {
  if (!KeepsCompiled(filename, source)) return;
  JS::TranscodeBuffer encoded;
  if (JS::EncodeStencil(cx, stencil, encoded) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);
    return;
  }
  std::string path = EntryPath(filename, source);
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  Header header = HeaderFor(filename, source, Crc(encoded.begin(), encoded.length()));
  bool ok = WriteAll(fd, reinterpret_cast<const uint8_t*>(&header), sizeof header) &&
            WriteAll(fd, reinterpret_cast<const uint8_t*>(filename.data()), filename.size()) &&
            WriteAll(fd, encoded.begin(), encoded.length());
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace kesh
