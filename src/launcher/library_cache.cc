#include "launcher/library_cache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/library_copy.h"

namespace kesh {

namespace {

const char kFolder[] = "kesh";

std::string CacheBase() {
  const char* xdg = getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') {
    struct passwd* pw = getpwuid(geteuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return "";
  return std::string(home) + "/.cache";
}

// Makes the missing folders of `path`, private to the user.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) return;
  }
}

// Owned by this user and writable by no one else.
bool Private(const struct stat& st, mode_t type) {
  static const uid_t user = geteuid();  // asked once: every start checks a dozen files
  return (st.st_mode & S_IFMT) == type && st.st_uid == user && (st.st_mode & 022) == 0;
}

// What changes whenever a file's bytes are changed or the file is replaced.
std::string Identity(const struct stat& st) {
  char text[160];
  snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %lld.%09ld %lld.%09ld\n",
           static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
           static_cast<uint64_t>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
           st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
  return text;
}

// The library's name and the start of its hash, so that libraries of other builds sit beside.
std::string EntryName(const CarriedLibrary& lib) {
  std::string name = lib.name;
  name += '.';
  for (int i = 0; i < 8; i++) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", lib.sha256[i]);
    name += hex;
  }
  return name;
}

// A name no other process writes under: copies started at once each write their own.
std::string TemporaryName(const std::string& entry) {
  static std::atomic<unsigned> counter{0};
  return entry + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

LibraryCache LibraryCache::Open() {
  std::string base = CacheBase();
  if (base.empty()) return LibraryCache(UniqueFd());
  std::string folder = base + "/" + kFolder;
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd dir(open(folder.c_str(), flags));
  // Made only when missing: later starts open it at once.
  if (!dir.valid() && errno == ENOENT) {
    MakeFolders(folder);
    dir = UniqueFd(open(folder.c_str(), flags));
  }
  struct stat st;
  if (!dir.valid() || fstat(dir.get(), &st) != 0 || !Private(st, S_IFDIR) || (st.st_mode & 077) != 0)
    dir.Reset();
  return LibraryCache(std::move(dir));
}

UniqueFd LibraryCache::Place(int self, uint64_t base, const CarriedLibrary& lib, bool* damaged) const {
  *damaged = false;
  std::string entry = EntryName(lib);
  UniqueFd fd(openat(dir_.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid() && Trusted(fd.get(), entry, lib)) return fd;
  return Write(self, base, lib, entry, damaged);
}

// A file with its stamp is taken as it is; any other is hashed whole, and stamped when sound.
bool LibraryCache::Trusted(int fd, const std::string& entry, const CarriedLibrary& lib) const {
  struct stat st;
  if (fstat(fd, &st) != 0 || !Private(st, S_IFREG) || static_cast<uint64_t>(st.st_size) != lib.size)
    return false;
  UniqueFd stamp(openat(dir_.get(), (entry + ".stamp").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat stamp_st;
  if (stamp.valid() && fstat(stamp.get(), &stamp_st) == 0 && Private(stamp_st, S_IFREG)) {
    char text[160];
    ssize_t n = read(stamp.get(), text, sizeof text);
    if (n > 0 && Identity(st) == std::string(text, n)) return true;
  }
  if (!HashMatches(fd, lib.size, lib.sha256)) return false;
  WriteStamp(entry, fd);
  return true;
}

UniqueFd LibraryCache::Write(int self, uint64_t base, const CarriedLibrary& lib,
                             const std::string& entry, bool* damaged) const {
  std::string temporary = TemporaryName(entry);
  UniqueFd fd(openat(dir_.get(), temporary.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fd;
  CopyResult copied = CopyLibrary(self, base, lib, fd.get());
  if (copied != CopyResult::kDone || renameat(dir_.get(), temporary.c_str(), dir_.get(), entry.c_str()) != 0) {
    int error = errno;
    unlinkat(dir_.get(), temporary.c_str(), 0);
    *damaged = copied == CopyResult::kDamaged;
    fd.Reset();
    errno = error;
    return fd;
  }
  WriteStamp(entry, fd.get());
  return fd;
}

bool LibraryCache::WriteStamp(const std::string& entry, int fd) const {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  std::string name = entry + ".stamp";
  std::string temporary = TemporaryName(name);
  UniqueFd out(openat(dir_.get(), temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return false;
  std::string text = Identity(st);
  bool written = write(out.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 renameat(dir_.get(), temporary.c_str(), dir_.get(), name.c_str()) == 0;
  if (!written) unlinkat(dir_.get(), temporary.c_str(), 0);
  return written;
}

}  // namespace kesh
