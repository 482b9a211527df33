// The private per-user folder that keeps the carried libraries between runs, so that later
// runs map the same files (shared in the page cache) instead of copying them again. Nothing in
// it is used unless it is the user's own and writable by no one else, and a library is used
// only while its identity matches the stamp written beside it when its bytes were checked.
#ifndef KESH_LAUNCHER_LIBRARY_CACHE_H_
#define KESH_LAUNCHER_LIBRARY_CACHE_H_

#include <string>

#include "image/carried_libraries.h"
#include "launcher/unique_fd.h"

namespace kesh {

class LibraryCache {
 public:
  // The folder kesh in $XDG_CACHE_HOME (or ~/.cache), made when missing; an invalid cache when
  // there is none that can be trusted.
  static LibraryCache Open();

  bool valid() const { return dir_.valid(); }

  // An open, checked copy of `lib` in the folder, written first when it is missing or doubtful.
  // Invalid when the folder cannot hold it (errno says why) or, with `damaged` set, when the
  // executable's own bytes do not match the library's hash.
  UniqueFd Place(int self, uint64_t base, const CarriedLibrary& lib, bool* damaged) const;

 private:
  explicit LibraryCache(UniqueFd dir) : dir_(std::move(dir)) {}

  bool Trusted(int fd, const std::string& entry, const CarriedLibrary& lib) const;
  UniqueFd Write(int self, uint64_t base, const CarriedLibrary& lib, const std::string& entry,
                 bool* damaged) const;
  bool WriteStamp(const std::string& entry, int fd) const;

  UniqueFd dir_;
};

}  // namespace kesh

#endif  // KESH_LAUNCHER_LIBRARY_CACHE_H_
