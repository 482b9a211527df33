// File-status objects, shared by the fs binding and the stat watcher.
#ifndef KESH_FS_H_
#define KESH_FS_H_

#include <jsapi.h>
#include <uv.h>

#include "core/env.h"

namespace kesh {

// A new object of the script's Stats class (given to FSInitialize) for `s`; null with an
// exception pending when construction failed.
JSObject* BuildStatsObject(Environment* env, const uv_stat_t* s);

}  // namespace kesh

#endif  // KESH_FS_H_
