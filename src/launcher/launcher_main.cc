// The front of a self-contained executable: it maps the libraries its own file carries (the
// C++ runtime, the engine and the runtime built as a shared object), in the order they need
// each other, and hands the process to the runtime. The loader matches every later library's
// needs by name against those already loaded, so nothing of the machine's own copies is used.
// Only the C library is linked dynamically, so this runs wherever the C library does.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/carried_libraries.h"
#include "launcher/library_cache.h"
#include "launcher/library_copy.h"
#include "launcher/unique_fd.h"

namespace {

using kesh::CarriedLibrary;
using kesh::UniqueFd;

// The statuses of an executable whose carried bytes are damaged (as for damaged images) and of
// one that cannot load them on this machine.
const int kDamagedExitCode = 13;
const int kCannotLoadExitCode = 127;

int Damaged(const char* argv0) {
  fprintf(stderr, "%s: the libraries in this executable are damaged\n", argv0);
  return kDamagedExitCode;
}

// dlopen of the file through its descriptor, which names the very file that was checked. The
// loader knows a library by that name: the descriptor stays open until all are loaded, so that
// no two share it. Only the runtime is opened `global`, which makes it and everything it needs
// visible to native addons: a library opened before it then binds its own symbols without
// first searching every library loaded ahead of it.
void* LoadFrom(int fd, bool global) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return dlopen(path.c_str(), RTLD_LAZY | (global ? RTLD_GLOBAL : RTLD_LOCAL));
}

}  // namespace

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "kesh";
  UniqueFd self(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  kesh::Carried carried;
  if (!self.valid() || !kesh::ReadCarried(self.get(), &carried)) return Damaged(argv0);
  kesh::LibraryCache cache = kesh::LibraryCache::Open();
  void* runtime = nullptr;
  std::vector<UniqueFd> loaded;
  for (const CarriedLibrary& lib : carried.libraries) {
    bool damaged = false;
    bool last = &lib == &carried.libraries.back();
    runtime = nullptr;
    if (cache.valid()) {
      UniqueFd cached = cache.Place(self.get(), carried.begin, lib, &damaged);
      if (damaged) return Damaged(argv0);
      if (cached.valid()) runtime = LoadFrom(cached.get(), last);
      if (runtime) loaded.push_back(std::move(cached));
    }
    // No trusted folder, a full one, or one the loader cannot map from (mounted noexec).
    if (!runtime) {
      UniqueFd memory = kesh::MemoryFile(self.get(), carried.begin, lib, &damaged);
      if (damaged) return Damaged(argv0);
      if (!memory.valid()) {
        fprintf(stderr, "%s: cannot unpack %s: %s\n", argv0, lib.name, strerror(errno));
        return kCannotLoadExitCode;
      }
      runtime = LoadFrom(memory.get(), last);
      if (!runtime) {
        fprintf(stderr, "%s: cannot load %s: %s\n", argv0, lib.name, dlerror());
        return kCannotLoadExitCode;
      }
      loaded.push_back(std::move(memory));
    }
  }
  using Entry = int (*)(int, char**);
  Entry entry = reinterpret_cast<Entry>(dlsym(runtime, "kesh_entry"));
  if (!entry) return Damaged(argv0);
  loaded.clear();
  self.Reset();
  return entry(argc, argv);
}
