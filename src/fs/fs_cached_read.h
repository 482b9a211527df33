// Reads that finish on the loop thread when their data is already in the page cache: a read
// that would have to wait (data on disk, an empty pipe) goes on to a thread-pool thread, which
// then does exactly what it always did.
#ifndef KESH_FS_CACHED_READ_H_
#define KESH_FS_CACHED_READ_H_

#include <uv.h>

#include <cstdint>

#include "fs/fs_lanes.h"

namespace kesh {

// The attempt of a read of `buf` from `fd` at `position` (-1: at the current position), for
// FSLanes::Submit.
FSLanes::Attempt CachedRead(uv_file fd, uv_buf_t buf, int64_t position);

}  // namespace kesh

#endif  // KESH_FS_CACHED_READ_H_
