#include "image/snapshot_images.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <js/Context.h>
#include <js/Transcoding.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "core/errors.h"
#include "core/natives.h"
#include "image/carried_libraries.h"
#include "image/snapshot_layout.h"
#include "core/util.h"

// The built-in image, linked into the executables that carry one. Weak: the snapshot maker,
// which makes it, has none.
extern "C" {
extern const uint8_t kesh_builtin_image[] __attribute__((weak));
extern const uint8_t kesh_builtin_image_end[] __attribute__((weak));
extern const uint32_t kesh_builtin_image_crc __attribute__((weak));
}

namespace kesh {

const char kModuleWrapperHead[] = "(function (exports, require, module, __filename, __dirname) { ";
const char kModuleWrapperTail[] = "\n});";

namespace {

// Whether the object of `info` maps `address`.
bool Maps(const struct dl_phdr_info* info, uintptr_t address) {
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && address >= begin && address - begin < ph.p_memsz) return true;
  }
  return false;
}

// The GNU build id, in hex, of the loaded engine library; empty when it has none. The library is
// the object that holds the engine's code, whatever name it was loaded by.
std::string EngineLibraryBuildId() {
  struct Search {
    uintptr_t engine_code;
    std::string id;
  } search{reinterpret_cast<uintptr_t>(&JS_NewContext), ""};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) -> int {
        Search* search = static_cast<Search*>(data);
        if (!Maps(info, search->engine_code)) return 0;
        std::string* out = &search->id;
        for (int i = 0; i < info->dlpi_phnum; i++) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          const uint8_t* begin = reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr);
          const size_t size = ph.p_memsz;
          // Name and descriptor start at offsets aligned as the segment is, to 4 or 8.
          const size_t pad = ph.p_align == 8 ? 7 : 3;
          auto align = [pad](size_t offset) { return (offset + pad) & ~pad; };
          size_t at = 0;
          while (at + sizeof(ElfW(Nhdr)) <= size) {
            const ElfW(Nhdr)* note = reinterpret_cast<const ElfW(Nhdr)*>(begin + at);
            const uint8_t* name = begin + at + sizeof(ElfW(Nhdr));
            size_t desc_at = align(at + sizeof(ElfW(Nhdr)) + note->n_namesz);
            size_t next = align(desc_at + note->n_descsz);
            if (next > size) break;
            const uint8_t* desc = begin + desc_at;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                memcmp(name, "GNU", 4) == 0) {
              char hex[3];
              for (uint32_t j = 0; j < note->n_descsz; j++) {
                snprintf(hex, sizeof hex, "%02x", desc[j]);
                *out += hex;
              }
              return 1;
            }
            at = next;
          }
        }
        return 1;
      },
      &search);
  return search.id;
}

// The built-in image and its CRC-32; false in an executable that has none.
bool Builtin(snapshot::KnownImage* out) {
  const uint8_t* begin = kesh_builtin_image;
  const uint8_t* end = kesh_builtin_image_end;
  if (!begin || !end || end <= begin || !&kesh_builtin_image_crc) return false;
  *out = {begin, static_cast<size_t>(end - begin), kesh_builtin_image_crc};
  return true;
}

// Where the built-in image lies in the executable's file; false when it is not in the main
// program's own file (an executable loaded as a shared object) or has no file bytes.
bool BuiltinFileOffset(uint64_t* out) {
  struct Search {
    uintptr_t begin, end;
    bool found;
    uint64_t offset;
  } search{reinterpret_cast<uintptr_t>(kesh_builtin_image),
           reinterpret_cast<uintptr_t>(kesh_builtin_image_end), false, 0};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) -> int {
        Search* search = static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; i++) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
          if (ph.p_type != PT_LOAD || search->begin < begin || search->end - begin > ph.p_filesz)
            continue;
          // The main program is the first object, the one without a name.
          if (info->dlpi_name && info->dlpi_name[0]) return 1;
          search->found = true;
          search->offset = search->begin - begin + ph.p_offset;
          return 1;
        }
        return 0;
      },
      &search);
  *out = search.offset;
  return search.found;
}

// A part of the built-in image mapped on its own from the executable's file, which holds the
// same bytes. The kernel may map a whole cached block of the file, a megabyte or more, on the
// first touch of any page in it: through the executable's own mapping one module's code made
// most of the image resident; a mapping of only the part's pages keeps the rest out. The part
// in place when the file cannot be mapped.
snapshot::Span OwnMapping(snapshot::Span part) {
  if (part.empty() || part.data < kesh_builtin_image ||
      part.data + part.size > kesh_builtin_image_end)
    return part;
  static uint64_t image_offset = 0;
  static const bool in_file = BuiltinFileOffset(&image_offset);
  if (!in_file) return part;
  // Each part is mapped once; the agent's thread loads modules too.
  static std::mutex mutex;
  static std::map<const uint8_t*, snapshot::Span> mapped_parts;
  std::lock_guard<std::mutex> lock(mutex);
  auto known = mapped_parts.find(part.data);
  if (known != mapped_parts.end()) return known->second;
  snapshot::Span& result = mapped_parts[part.data];
  result = part;
  // /proc/self/exe is the file this process runs, even when its path has been replaced.
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return part;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t at = image_offset + static_cast<uint64_t>(part.data - kesh_builtin_image);
  uint64_t start = at & ~(page - 1);
  size_t lead = static_cast<size_t>(at - start);
  void* mapped = mmap(nullptr, lead + part.size, PROT_READ, MAP_PRIVATE, fd,
                      static_cast<off_t>(start));
  close(fd);
  if (mapped != MAP_FAILED)
    result = snapshot::Span{static_cast<const uint8_t*>(mapped) + lead, part.size};
  return result;
}

struct Images {
  snapshot::Group appended;  // owns the bytes when the images come from the file
  snapshot::StartupImage startup;
  snapshot::Span context;
  bool from_file = false;

  void UseBuiltin() {
    appended = snapshot::Group();
    context = snapshot::Span();
    from_file = false;
    snapshot::KnownImage builtin;
    if (!Builtin(&builtin) || !startup.Parse(builtin.data, builtin.size))
      startup = snapshot::StartupImage();
  }

  bool UseFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A packaged executable's startup image is the built-in one of the build that made it.
    snapshot::KnownImage builtin;
    bool have_builtin = Builtin(&builtin);
    snapshot::Group group;
    if (!snapshot::ReadGroup(fd, static_cast<uint64_t>(st.st_size), EngineBuildHash(), &group,
                             have_builtin ? &builtin : nullptr))
      return false;
    snapshot::StartupImage image;
    if (group.startup_is_known ? !image.Parse(builtin.data, builtin.size)
                               : !image.Parse(group.startup.data(), group.startup.size()))
      return false;
    appended = std::move(group);
    startup = std::move(image);
    context = snapshot::Span{appended.context.data(), appended.context.size()};
    from_file = true;
    return true;
  }
};

// Lives until the process ends: the engine uses the bytes in place until it shuts down.
Images* images = nullptr;

Images& Current() {
  if (!images) {
    images = new Images();
    images->UseBuiltin();
  }
  return *images;
}

// The text of a script that came from an image, for the source lines of reports: a built-in
// script by its file name, or the context image's code, whose text its compiled form keeps.
bool ImageScriptSource(JSContext* cx, const char* filename, std::string* out) {
  std::string name = filename;
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0) {
    name.resize(name.size() - 3);
    if (const NativeSource* source = FindNativeSource(name.c_str())) {
      out->assign(source->source, source->length);
      if (name != "kesh") *out = kModuleWrapperHead + *out + kModuleWrapperTail;
      return true;
    }
  }
  if (!JS::CurrentGlobalOrNull(cx)) return false;
  JS::AutoSaveExceptionState saved(cx);  // a report may be under way
  RefPtr<JS::Stencil> stencil = DecodeCompiledCode(cx, ImagesForEngine().context_code);
  if (!stencil) return false;
  JS::CompileOptions opts(cx);
  JS::InstantiateOptions instantiate(opts);
  JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, instantiate, stencil));
  if (!script || strcmp(JS_GetScriptFilename(script), filename) != 0) return false;
  JS::RootedString text(cx, JS_DecompileScript(cx, script));
  if (!text) return false;
  Utf8Value utf8(cx, text);
  if (!utf8.ok()) return false;
  out->assign(utf8.get(), utf8.length());
  return true;
}

int OpenExecutable(const char* argv0) {
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0 && argv0) fd = open(argv0, O_RDONLY | O_CLOEXEC);
  return fd;
}

std::string ExecutablePath(const char* argv0) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n > 0 && static_cast<size_t>(n) < sizeof path) return std::string(path, n);
  return argv0 ? argv0 : "";
}

bool HasAppendedBytes(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  uint64_t extent = ProgramEnd(fd);
  return extent != 0 && static_cast<uint64_t>(st.st_size) > extent;
}

}  // namespace

const std::string& EngineBuildId() {
  static const std::string id = std::string("kesh-0.12.2-" __DATE__ " " __TIME__ "-mozjs-") +
                                EngineLibraryBuildId();
  return id;
}

uint32_t EngineBuildHash() {
  static const uint32_t hash = snapshot::Crc32(
      reinterpret_cast<const uint8_t*>(EngineBuildId().data()), EngineBuildId().size());
  return hash;
}

bool LoadStartupImages(const char* argv0, std::string* damaged_file) {
  Images& current = Current();
  SetScriptSourceLookup(ImageScriptSource);
  int fd = OpenExecutable(argv0);
  if (fd < 0) return true;
  bool used = current.UseFile(fd);
  // Bytes after the executable that are no sound group: an image damaged or made by another
  // build, which must not pass for an executable that carries none.
  bool damaged = !used && HasAppendedBytes(fd);
  if (!used) current.UseBuiltin();
  close(fd);
  if (damaged) *damaged_file = ExecutablePath(argv0);
  return !damaged;
}

bool UsingAppendedImages() { return Current().from_file; }

EngineImages ImagesForEngine() {
  snapshot::Span cache = OwnMapping(Current().startup.self_hosted_cache());
  snapshot::Span context = Current().context;
  return {JS::SelfHostedCache(cache.data, cache.size), JS::TranscodeRange(context.data, context.size)};
}


JSScript* InstantiateBuiltinScript(JSContext* cx, const char* name) {
  snapshot::Span code = OwnMapping(Current().startup.Script(name));
  RefPtr<JS::Stencil> stencil = DecodeCompiledCode(cx, JS::TranscodeRange(code.data, code.size));
  if (!stencil) return nullptr;
  JS::CompileOptions opts(cx);
  JS::InstantiateOptions instantiate(opts);
  JSScript* script = JS::InstantiateGlobalStencil(cx, instantiate, stencil);
  if (!script) JS_ClearPendingException(cx);
  return script;
}

}  // namespace kesh
