// The engine's saved frames of a stack: what Error.captureStackTrace leaves out.
#ifndef KESH_SAVED_FRAMES_H_
#define KESH_SAVED_FRAMES_H_

#include <jsapi.h>

namespace kesh {

// The frames below the newest one of `fn` (all of them when fn is not a function or not on
// the stack); null when that leaves none. Frames are matched by function name, which is all
// a saved frame keeps.
JSObject* SkipFramesOf(JSContext* cx, JS::HandleObject frames, JS::HandleValue fn);

}  // namespace kesh

#endif  // KESH_SAVED_FRAMES_H_
