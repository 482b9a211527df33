// Blocks of memory outside the script heap, seen from script as typed arrays.
#ifndef KESH_SMALLOC_H_
#define KESH_SMALLOC_H_

#include <jsapi.h>

#include <cstddef>
#include <cstdint>

namespace kesh {

class Environment;

namespace smalloc {

// The largest block, in bytes.
constexpr size_t kMaxLength = 0x3FFFFFFF;

// Element types as script numbers them: Int8 1, Uint8 2, Int16 3, Uint16 4, Int32 5,
// Uint32 6, Float 7, Double 8, Uint8Clamped 9.
enum ExternalArrayType : uint32_t {
  kInt8 = 1, kUint8, kInt16, kUint16, kInt32, kUint32, kFloat, kDouble, kUint8Clamped
};

// Bytes per element; 0 for an unknown type.
size_t ElementSize(uint32_t type);

// The script type of a typed array; 0 for other element types and for non-views.
uint32_t TypeOf(JSObject* view);

using FreeCallback = void (*)(char* data, void* hint);

// A typed array of `type` over `data` (a malloc'd block of `length` bytes, null when 0),
// whose prototype becomes `proto` unless that is null. The engine owns the block on success;
// on failure (null, exception pending) it is freed.
JSObject* Alloc(JSContext* cx, char* data, size_t length, uint32_t type, JS::HandleObject proto);

// The same over a caller's block: `callback(data, hint)` releases it on the main thread after
// the array is collected, or at once when the array cannot be made.
JSObject* AllocExternal(Environment* env, char* data, size_t length, uint32_t type,
                        JS::HandleObject proto, FreeCallback callback, void* hint);

// malloc for blocks that may be large: big blocks are backed by huge pages where the system
// allows it, which makes first use of their memory several times cheaper. Null on failure.
void* AllocateBlock(size_t length);

// AllocateBlock for a block that script asked for: false, with a RangeError "Out Of Memory"
// pending, when there is no memory for it. `*out` is null for 0 bytes.
bool Allocate(JSContext* cx, size_t length, char** out);

}  // namespace smalloc
}  // namespace kesh

#endif  // KESH_SMALLOC_H_
