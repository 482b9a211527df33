// Buffers for native code: a Buffer is a Uint8Array whose prototype is Buffer.prototype,
// over a malloc'd block that the engine owns and frees when the last view is collected.
//
// How long a Data() pointer stays valid. The block of a Buffer made here or by the buffer
// module never moves: collection does not relocate it, so the pointer may be kept across
// calls that collect garbage for as long as the object is alive (hold it in a JS::Rooted
// or PersistentRooted). A block ends only when the object and every view of it are
// collected, or when smalloc.dispose detaches it (every view then has length 0; dispose
// refuses Buffers). Small Uint8Arrays made by script (`new Uint8Array(8)`) may keep their
// bytes inside the object, which collection moves: for those, re-read Data() after anything
// that can collect.
#ifndef KESH_BUFFER_H_
#define KESH_BUFFER_H_

#include <jsapi.h>

#include <cstddef>
#include <cstdint>

namespace kesh {

class Environment;

namespace Buffer {

// The largest block a Buffer may have.
constexpr size_t kMaxLength = 0x3FFFFFFF;

// Releases a block handed over with New(env, data, length, callback, hint).
using FreeCallback = void (*)(char* data, void* hint);

// True for a Uint8Array (every Buffer is one).
bool HasInstance(JS::HandleValue value);
bool HasInstance(JSObject* obj);

// The bytes and the length of a Buffer; the object must pass HasInstance.
char* Data(JS::HandleValue value);
char* Data(JSObject* obj);
size_t Length(JS::HandleValue value);
size_t Length(JSObject* obj);
// Small arrays made by script may keep their bytes inside the object, which the collector
// moves: another thread must not see those bytes.
bool HasMovableBytes(JSObject* view);

// Each returns the new Buffer, or null with an exception pending when the engine could not
// make the object. A malloc failure is fatal. Lengths above kMaxLength are an assertion.

// `length` uninitialised bytes.
JSObject* New(Environment* env, size_t length);
// A copy of `length` bytes at `data`.
JSObject* Copy(Environment* env, const char* data, size_t length);
inline JSObject* New(Environment* env, const char* data, size_t length) {
  return Copy(env, data, length);
}
// A copy of at most kMaxPooledCopy bytes, as a view into a block shared with other such
// copies: much cheaper than a block of its own. The shared block lives until its last view
// is collected.
constexpr size_t kMaxPooledCopy = 4096;
JSObject* CopyPooled(Environment* env, const char* data, size_t length);
// Takes the caller's block; `callback(data, hint)` releases it, on the main thread, once the
// Buffer is gone. On failure the block is released at once.
JSObject* New(Environment* env, char* data, size_t length, FreeCallback callback, void* hint);
// Takes a block from malloc; it is freed with free. On failure it is freed at once.
JSObject* Use(Environment* env, char* data, uint32_t length);

// The same, for the environment of the context's current realm.
JSObject* New(JSContext* cx, size_t length);
JSObject* Copy(JSContext* cx, const char* data, size_t length);
JSObject* New(JSContext* cx, char* data, size_t length, FreeCallback callback, void* hint);
JSObject* Use(JSContext* cx, char* data, uint32_t length);

}  // namespace Buffer
}  // namespace kesh

#endif  // KESH_BUFFER_H_
