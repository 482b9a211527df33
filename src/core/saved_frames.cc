/*
 * Trims a chain of saved frames by walking from newest to oldest and comparing display names with
 * that of a given function.
 */
#include "core/saved_frames.h"

#include <jsfriendapi.h>
#include <js/SavedFrameAPI.h>

namespace kesh {

JSObject* SkipFramesOf(JSContext* cx, JS::HandleObject frames, JS::HandleValue fn) {
  if (!fn.isObject() || !JS_ObjectIsFunction(&fn.toObject())) return frames;
  JSFunction* f = JS_GetObjectFunction(&fn.toObject());
  JS::RootedString fname(cx, JS_GetFunctionDisplayId(f));
  if (!fname) return frames;
  JS::RootedObject frame(cx, frames);
  JS::RootedString name(cx);
  JS::RootedObject parent(cx);
  // With frames c, b, a and fn b, the result is a; with fn a it is null. An unreadable frame ends
  // the walk with nothing trimmed.
  while (frame) {
    if (JS::GetSavedFrameFunctionDisplayName(cx, nullptr, frame, &name) != JS::SavedFrameResult::Ok)
      break;
    if (JS::GetSavedFrameParent(cx, nullptr, frame, &parent) != JS::SavedFrameResult::Ok) break;
    int32_t cmp = 1;
    if (name && !JS_CompareStrings(cx, name, fname, &cmp)) return nullptr;
    if (name && cmp == 0) return parent;
    frame = parent;
  }
  return frames;
}

}  // namespace kesh
