// The smalloc binding: typed arrays over malloc'd blocks, their release, copy and views.
//
// The engine cannot give an arbitrary object external bytes, so `alloc` returns a new typed
// array that takes the given object's prototype and own properties; `sliceOnto` and
// `truncate` return new views in the same way.
#include "buffer/smalloc.h"

#include <js/ArrayBuffer.h>
#include <js/MemoryFunctions.h>
#include <js/experimental/TypedData.h>
#include <sys/mman.h>
#include <uv.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/binding.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "core/util.h"

namespace kesh {
namespace smalloc {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kHugePage = 2 << 20;
// Blocks from this size on are worth huge pages (the C library maps them on their own).
constexpr size_t kHugeBlock = 4 << 20;

using NewViewFn = JSObject* (*)(JSContext*, JS::HandleObject, size_t, int64_t);

struct TypeInfo {
  JS::Scalar::Type scalar;
  size_t size;
  NewViewFn new_view;
};

// Indexed by the script type number minus 1.
const TypeInfo kTypes[] = {
    {JS::Scalar::Int8, 1, JS_NewInt8ArrayWithBuffer},
    {JS::Scalar::Uint8, 1, JS_NewUint8ArrayWithBuffer},
    {JS::Scalar::Int16, 2, JS_NewInt16ArrayWithBuffer},
    {JS::Scalar::Uint16, 2, JS_NewUint16ArrayWithBuffer},
    {JS::Scalar::Int32, 4, JS_NewInt32ArrayWithBuffer},
    {JS::Scalar::Uint32, 4, JS_NewUint32ArrayWithBuffer},
    {JS::Scalar::Float32, 4, JS_NewFloat32ArrayWithBuffer},
    {JS::Scalar::Float64, 8, JS_NewFloat64ArrayWithBuffer},
    {JS::Scalar::Uint8Clamped, 1, JS_NewUint8ClampedArrayWithBuffer},
};
constexpr uint32_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

const TypeInfo* Info(uint32_t type) {
  return type >= 1 && type <= kTypeCount ? &kTypes[type - 1] : nullptr;
}

// A view of `type` over `buffer`, starting `offset` bytes in, `count` elements long.
JSObject* NewView(JSContext* cx, JS::HandleObject buffer, size_t offset, size_t count,
                  uint32_t type, JS::HandleObject proto) {
  JS::RootedObject view(cx, Info(type)->new_view(cx, buffer, offset, static_cast<int64_t>(count)));
  if (!view) return nullptr;
  if (proto && !JS_SetPrototype(cx, view, proto)) return nullptr;
  return view;
}

// Blocks with a free callback. The engine may release them on a collector thread; the
// callbacks run on the main thread, from the loop.
struct ExternalBlock {
  FreeCallback callback;
  void* hint;
  char* data;
  size_t length;
  bool accounted;  // added to the ledger
};

class ReleaseQueue {
 public:
  void Start(uv_loop_t* loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return;
    uv_async_init(loop, &async_, [](uv_async_t* handle) {
      static_cast<ReleaseQueue*>(handle->data)->Drain();
    });
    async_.data = this;
    uv_unref(reinterpret_cast<uv_handle_t*>(&async_));
    started_ = true;
  }

  // Any thread.
  void Push(ExternalBlock* block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(block);
    }
    uv_async_send(&async_);
  }

  // Reports the block to the collector, on the ledger: the main environment's global, asked for
  // at each use, since a compacting collection may move it.
  bool Account(size_t length) {
    if (!runtime().env) return false;
    JS::AddAssociatedMemory(runtime().env->global(), length, JS::MemoryUse::Embedding1);
    return true;
  }

  // Main thread: runs the callbacks of the blocks released so far.
  void Drain() {
    std::vector<ExternalBlock*> blocks;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      blocks.swap(pending_);
    }
    for (ExternalBlock* block : blocks) {
      if (block->accounted && runtime().env)
        JS::RemoveAssociatedMemory(runtime().env->global(), block->length,
                                   JS::MemoryUse::Embedding1);
      block->callback(block->data, block->hint);
      delete block;
    }
  }

 private:
  std::mutex mutex_;
  std::vector<ExternalBlock*> pending_;
  uv_async_t async_;
  bool started_ = false;
};

ReleaseQueue& release_queue() {
  static ReleaseQueue* queue = new ReleaseQueue();  // outlives the loop; never destroyed
  return *queue;
}

void ReleaseExternal(void*, void* user_data) {
  release_queue().Push(static_cast<ExternalBlock*>(user_data));
}

// --- binding ----------------------------------------------------------------------------

JSObject* TypedArrayOf(JS::HandleValue v) {
  return v.isObject() && JS_IsTypedArrayObject(&v.toObject()) ? &v.toObject() : nullptr;
}

bool ToIndex(JSContext* cx, JS::HandleValue v, uint32_t* out) { return JS::ToUint32(cx, v, out); }

// alloc(object, length, type)
bool AllocBinding(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isObject()) return ThrowTypeError(cx, "obj must be an Object");
  JS::RootedObject source(cx, &args[0].toObject());
  if (JS_IsArrayBufferViewObject(source))
    return ThrowTypeError(cx, "object already has external array data");
  uint32_t length = 0;
  if (!ToIndex(cx, args.get(1), &length)) return false;
  uint32_t type = kUint8;
  if (!args.get(2).isUndefined() && !ToIndex(cx, args[2], &type)) return false;
  const TypeInfo* info = Info(type);
  if (!info) return ThrowTypeError(cx, "unknown external array type");
  if (length > kMaxLength / info->size) return ThrowRangeError(cx, "n > kMaxLength");
  size_t bytes = length * info->size;
  JS::RootedObject proto(cx);
  if (!JS_GetPrototype(cx, source, &proto)) return false;
  char* data;
  if (!Allocate(cx, bytes, &data)) return false;
  JS::RootedObject array(cx, Alloc(cx, data, bytes, type, proto));
  if (!array || !JS_AssignObject(cx, array, source)) return false;
  args.rval().setObject(*array);
  return true;
}

// dispose(object): detaches the block; every view of it then has length 0.
bool Dispose(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject view(cx, TypedArrayOf(args.get(0)));
  if (!view) return ThrowError(cx, "obj has no external array data");
  bool shared = false;
  JS::RootedObject buffer(cx, JS_GetArrayBufferViewBuffer(cx, view, &shared));
  if (!buffer) return false;
  if (shared) return ThrowTypeError(cx, "obj cannot be a shared array");
  if (!JS::IsDetachedArrayBufferObject(buffer) && !JS::DetachArrayBuffer(cx, buffer)) return false;
  args.rval().setUndefined();
  return true;
}

// truncate(object, length): a shorter view of the same block.
bool Truncate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject view(cx, TypedArrayOf(args.get(0)));
  if (!view) return ThrowTypeError(cx, "object has no external array data");
  uint32_t length = 0;
  if (!ToIndex(cx, args.get(1), &length)) return false;
  if (length > kMaxLength) return ThrowRangeError(cx, "truncate length is bigger than kMaxLength");
  if (length > JS_GetTypedArrayLength(view))
    return ThrowRangeError(cx, "truncate length is bigger than current one");
  uint32_t type = TypeOf(view);
  if (!type) return ThrowTypeError(cx, "unknown external array type");
  bool shared = false;
  JS::RootedObject buffer(cx, JS_GetArrayBufferViewBuffer(cx, view, &shared));
  JS::RootedObject proto(cx);
  if (!buffer || !JS_GetPrototype(cx, view, &proto)) return false;
  JSObject* result = NewView(cx, buffer, JS_GetTypedArrayByteOffset(view), length, type, proto);
  if (!result) return false;
  args.rval().setObject(*result);
  return true;
}

// sliceOnto(source, dest, start, end): a view of source's block from start to end with
// dest's prototype.
bool SliceOnto(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject source(cx, TypedArrayOf(args.get(0)));
  if (!source) return ThrowTypeError(cx, "source has no external array data");
  if (!args.get(1).isObject()) return ThrowTypeError(cx, "dest must be an object");
  JS::RootedObject dest(cx, &args[1].toObject());
  if (JS_IsArrayBufferViewObject(dest)) return ThrowTypeError(cx, "object already has external array data");
  uint32_t start = 0, end = 0;
  if (!ToIndex(cx, args.get(2), &start) || !ToIndex(cx, args.get(3), &end)) return false;
  uint32_t type = TypeOf(source);
  if (!type) return ThrowTypeError(cx, "unknown source external array type");
  if (end > JS_GetTypedArrayLength(source) || start > end) return ThrowRangeError(cx, "out of range index");
  bool shared = false;
  JS::RootedObject buffer(cx, JS_GetArrayBufferViewBuffer(cx, source, &shared));
  JS::RootedObject proto(cx);
  if (!buffer || !JS_GetPrototype(cx, dest, &proto)) return false;
  size_t offset = JS_GetTypedArrayByteOffset(source) + size_t(start) * ElementSize(type);
  JS::RootedObject view(cx, NewView(cx, buffer, offset, end - start, type, proto));
  if (!view || !JS_AssignObject(cx, view, dest)) return false;
  args.rval().setObject(*view);
  return true;
}

// copyOnto(source, sourceStart, dest, destStart, copyLength): indexes in bytes for byte
// arrays, in elements of the source for the copy length otherwise.
bool CopyOnto(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isObject()) return ThrowTypeError(cx, "source must be an object");
  if (!args.get(2).isObject()) return ThrowTypeError(cx, "dest must be an object");
  JS::RootedObject source(cx, TypedArrayOf(args[0]));
  JS::RootedObject dest(cx, TypedArrayOf(args[2]));
  if (!source) return ThrowError(cx, "source has no external array data");
  if (!dest) return ThrowError(cx, "dest has no external array data");
  uint32_t source_start = 0, dest_start = 0, copy_length = 0;
  if (!ToIndex(cx, args.get(1), &source_start) || !ToIndex(cx, args.get(3), &dest_start) ||
      !ToIndex(cx, args.get(4), &copy_length))
    return false;

  uint64_t source_length = JS_GetTypedArrayLength(source);
  uint64_t dest_length = JS_GetTypedArrayLength(dest);
  uint64_t length = copy_length;
  size_t source_size = ElementSize(TypeOf(source));
  size_t dest_size = ElementSize(TypeOf(dest));
  if (source_size != 1 || dest_size != 1) {
    if (!source_size) return ThrowTypeError(cx, "unknown source external array type");
    if (!dest_size) return ThrowTypeError(cx, "unknown dest external array type");
    source_length *= source_size;
    length *= source_size;
    dest_length *= dest_size;
    if (source_length > kMaxLength) return ThrowRangeError(cx, "source_length * source_size overflow");
    if (length > UINT32_MAX) return ThrowRangeError(cx, "copy_length * source_size overflow");
    if (dest_length > kMaxLength) return ThrowRangeError(cx, "dest_length * dest_size overflow");
  }
  if (length > source_length) return ThrowRangeError(cx, "copy_length > source_length");
  if (length > dest_length) return ThrowRangeError(cx, "copy_length > dest_length");
  if (source_start > source_length) return ThrowRangeError(cx, "source_start > source_length");
  if (dest_start > dest_length) return ThrowRangeError(cx, "dest_start > dest_length");
  if (source_start + length > source_length)
    return ThrowRangeError(cx, "source_start + copy_length > source_length");
  if (dest_start + length > dest_length)
    return ThrowRangeError(cx, "dest_start + copy_length > dest_length");
  {
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    char* from = static_cast<char*>(JS_GetArrayBufferViewData(source, &shared, nogc));
    char* to = static_cast<char*>(JS_GetArrayBufferViewData(dest, &shared, nogc));
    if (length) memmove(to + dest_start, from + source_start, length);
  }
  args.rval().setUndefined();
  return true;
}

// hasExternalData(object) -> whether object has bytes outside the script heap
bool HasExternalData(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setBoolean(TypedArrayOf(args.get(0)) != nullptr);
  return true;
}

// True for typed arrays that behave as such in script: their prototype chain reaches the
// typed-array prototype (arrays made by `alloc` onto plain objects do not).
bool IsTypedArray(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject obj(cx, TypedArrayOf(args.get(0)));
  bool result = false;
  if (obj) {
    JS::RootedObject typed_proto(cx);
    if (!JS_GetClassPrototype(cx, JSProto_TypedArray, &typed_proto)) return false;
    JS::RootedObject proto(cx);
    while (!result) {
      if (!JS_GetPrototype(cx, obj, &proto)) return false;
      if (!proto) break;
      result = proto == typed_proto;
      obj = proto;
    }
  }
  args.rval().setBoolean(result);
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  const JSFunctionSpec methods[] = {
      JS_FN("alloc", AllocBinding, 3, JSPROP_ENUMERATE),
      JS_FN("dispose", Dispose, 1, JSPROP_ENUMERATE),
      JS_FN("truncate", Truncate, 2, JSPROP_ENUMERATE),
      JS_FN("copyOnto", CopyOnto, 5, JSPROP_ENUMERATE),
      JS_FN("sliceOnto", SliceOnto, 4, JSPROP_ENUMERATE),
      JS_FN("hasExternalData", HasExternalData, 1, JSPROP_ENUMERATE),
      JS_FN("isTypedArray", IsTypedArray, 1, JSPROP_ENUMERATE),
      JS_FS_END};
  return JS_DefineFunctions(cx, target, methods) &&
         DefineConstant(cx, target, "kMaxLength", static_cast<double>(kMaxLength));
}

BuiltinBinding binding("smalloc", Initialize);

}  // namespace

size_t ElementSize(uint32_t type) {
  const TypeInfo* info = Info(type);
  return info ? info->size : 0;
}

uint32_t TypeOf(JSObject* view) {
  if (!JS_IsTypedArrayObject(view)) return 0;
  JS::Scalar::Type scalar = JS_GetArrayBufferViewType(view);
  for (uint32_t i = 0; i < kTypeCount; i++)
    if (kTypes[i].scalar == scalar) return i + 1;
  return 0;
}

void* AllocateBlock(size_t length) {
  if (length < kHugeBlock) return malloc(length);
  // Started on a huge-page boundary, all of the block but its tail can be huge pages; from
  // malloc its two ends took 4 KB pages, a fault each (a 4 MB string: 190 faults instead of 3).
  void* data;
  if (posix_memalign(&data, kHugePage, length) != 0) return nullptr;
  madvise(data, length & ~(kPage - 1), MADV_HUGEPAGE);
  return data;
}

bool Allocate(JSContext* cx, size_t length, char** out) {
  *out = nullptr;
  if (length == 0) return true;
  *out = static_cast<char*>(AllocateBlock(length));
  return *out != nullptr || ThrowRangeError(cx, "Out Of Memory");
}

JSObject* Alloc(JSContext* cx, char* data, size_t length, uint32_t type, JS::HandleObject proto) {
  const TypeInfo* info = Info(type);
  CHECK(info != nullptr && length <= kMaxLength && length % info->size == 0);
  JS::RootedObject buffer(cx, JS::NewArrayBufferWithContents(cx, length, data));
  if (!buffer) {
    free(data);
    return nullptr;
  }
  return NewView(cx, buffer, 0, length / info->size, type, proto);
}

JSObject* AllocExternal(Environment* env, char* data, size_t length, uint32_t type,
                        JS::HandleObject proto, FreeCallback callback, void* hint) {
  JSContext* cx = env->cx();
  const TypeInfo* info = Info(type);
  CHECK(info != nullptr && length <= kMaxLength && length % info->size == 0);
  Environment* main_env = runtime().env ? runtime().env : env;
  ReleaseQueue& queue = release_queue();
  queue.Start(main_env->event_loop());
  // The loop may not turn while script keeps allocating.
  queue.Drain();
  env->set_using_smalloc_alloc_cb(true);
  if (!data) {
    callback(data, hint);
    return Alloc(cx, nullptr, 0, type, proto);
  }
  auto* block = new ExternalBlock{callback, hint, data, length, false};
  JS::RootedObject buffer(cx, JS::NewExternalArrayBuffer(cx, length, data, ReleaseExternal, block));
  if (!buffer) {
    delete block;
    callback(data, hint);
    return nullptr;
  }
  block->accounted = queue.Account(length);
  return NewView(cx, buffer, 0, length / info->size, type, proto);
}

}  // namespace smalloc
}  // namespace kesh
