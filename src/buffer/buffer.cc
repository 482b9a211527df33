// The buffer binding (string conversion, copy, fill and floating-point access on Buffers)
// and the native Buffer API.
#include "buffer/buffer.h"

#include <js/ArrayBuffer.h>
#include <js/GCAPI.h>
#include <js/experimental/TypedData.h>

#include <cstdlib>
#include <cstring>

#include "core/args.h"
#include "core/binding.h"
#include "core/env.h"
#include "core/errors.h"
#include "buffer/smalloc.h"
#include "buffer/string_bytes.h"
#include "core/util.h"

namespace kesh {
namespace Buffer {

// Any Uint8Array passes, whatever its prototype; null gives false.
bool HasInstance(JSObject* obj) { return obj && JS_IsUint8Array(obj); }

bool HasInstance(JS::HandleValue value) { return value.isObject() && HasInstance(&value.toObject()); }

namespace {

// The object must be a Uint8Array, or the CHECK fails. The pointer may lead into the object
// itself, so don't keep it across anything that can collect unless HasMovableBytes is false.
uint8_t* DataAndLength(JSObject* obj, size_t* length) {
  bool shared = false;
  uint8_t* data = nullptr;
  CHECK(JS_GetObjectAsUint8Array(obj, length, &shared, &data) != nullptr);
  return data;
}

// Gives the bytes the prototype that SetupBufferJS stored, which is what makes the array a Buffer
// to script. Callers do not touch data again after this call, whether or not it succeeds.
JSObject* Wrap(Environment* env, char* data, size_t length) {
  JSContext* cx = env->cx();
  JS::RootedObject proto(cx, env->buffer_prototype_object());
  return smalloc::Alloc(cx, data, length, smalloc::kUint8, proto);
}

}  // namespace

char* Data(JSObject* obj) {
  size_t length;
  return reinterpret_cast<char*>(DataAndLength(obj, &length));
}

char* Data(JS::HandleValue value) {
  CHECK(value.isObject());
  return Data(&value.toObject());
}

size_t Length(JSObject* obj) {
  size_t length;
  DataAndLength(obj, &length);
  return length;
}

size_t Length(JS::HandleValue value) {
  CHECK(value.isObject());
  return Length(&value.toObject());
}

// With a scratch size of 0, bytes kept inside the object cannot be copied out: the engine answers
// null, or the scratch pointer itself when the array is empty. Any other pointer is to storage
// outside the object.
bool HasMovableBytes(JSObject* view) {
  uint8_t scratch;
  uint8_t* data = JS_GetArrayBufferViewFixedData(view, &scratch, 0);
  return data == nullptr || data == &scratch;
}

// A length above kMaxLength is a caller's error and fails the CHECK; null is returned when the
// allocation fails.
JSObject* New(Environment* env, size_t length) {
  CHECK(length <= kMaxLength);
  char* data;
  if (!smalloc::Allocate(env->cx(), length, &data)) return nullptr;
  return Wrap(env, data, length);
}

JSObject* Copy(Environment* env, const char* data, size_t length) {
  CHECK(length <= kMaxLength);
  char* copy;
  if (!smalloc::Allocate(env->cx(), length, &copy)) return nullptr;
  // Skipped when empty, so data may then be null.
  if (length) memcpy(copy, data, length);
  return Wrap(env, copy, length);
}

namespace {

constexpr size_t kPoolBlock = 64 * 1024;
// Pool blocks outlive the young collections that free the small reads they hold, and a busy
// server made tens of megabytes of them between two full collections. A full collection once
// the blocks made since the last one outgrow the collected heap (and 8 MB) costs a few
// instructions per read, and the same share of the work whatever the heap's size.
constexpr size_t kPoolBytesPerCollection = 8 << 20;
// Counted per thread and never lowered except by the reset in CountPoolBlock.
thread_local size_t pool_bytes_since_collection = 0;

// Called just before a block is allocated and counts that block. Both limits must be reached: with
// a small heap the 8 MB limit means every 128th block, with a 20 MB heap it takes 320 blocks.
void CountPoolBlock(JSContext* cx) {
  pool_bytes_since_collection += kPoolBlock;
  if (pool_bytes_since_collection < kPoolBytesPerCollection ||
      pool_bytes_since_collection < JS_GetGCParameter(cx, JSGC_BYTES))
    return;
  pool_bytes_since_collection = 0;
  JS::PrepareForFullGC(cx);
  // Runs to completion here, so on return unrooted objects may be gone and inline bytes may have
  // moved.
  JS::NonIncrementalGC(cx, JS::GCOptions::Normal, JS::GCReason::TOO_MUCH_MALLOC);
}

}  // namespace

// Packs small copies into one shared 64 KB ArrayBuffer and returns a view on its part. Each view
// keeps the whole block alive. data must not point to bytes that a collection can move or free,
// since one may run before they are copied.
JSObject* CopyPooled(Environment* env, const char* data, size_t length) {
  CHECK(length <= kMaxPooledCopy);
  JSContext* cx = env->cx();
  JS::RootedObject block(cx, env->buffer_pool_block());
  size_t offset = env->buffer_pool_offset();
  // The offset is a multiple of 8 no greater than kPoolBlock, so the subtraction cannot wrap. What
  // is left of the old block is abandoned, and the block lives on only through its views.
  if (!block || kPoolBlock - offset < length) {
    CountPoolBlock(cx);
    char* bytes;
    if (!smalloc::Allocate(cx, kPoolBlock, &bytes)) return nullptr;
    // The new ArrayBuffer owns the bytes only if it was created; on failure they are still ours to
    // free.
    block = JS::NewArrayBufferWithContents(cx, kPoolBlock, bytes);
    if (!block) {
      free(bytes);
      return nullptr;
    }
    env->set_buffer_pool_block(block);
    offset = 0;
  }
  {
    // The raw pointer is used only inside this scope, which ends before the view is created, as
    // that may collect.
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    memcpy(JS::GetArrayBufferData(block, &shared, nogc) + offset, data, length);
  }
  JS::RootedObject view(
      cx, JS_NewUint8ArrayWithBuffer(cx, block, offset, static_cast<int64_t>(length)));
  JS::RootedObject proto(cx, env->buffer_prototype_object());
  if (!view || !JS_SetPrototype(cx, view, proto)) return nullptr;
  // Moved only once the view exists, and rounded up to 8 so that the next copy starts aligned: 5
  // bytes at offset 0 make it 8.
  env->set_buffer_pool_offset((offset + length + 7) & ~size_t{7});
  return view;
}

JSObject* New(Environment* env, char* data, size_t length, FreeCallback callback, void* hint) {
  CHECK(length <= kMaxLength);
  JS::RootedObject proto(env->cx(), env->buffer_prototype_object());
  return smalloc::AllocExternal(env, data, length, smalloc::kUint8, proto, callback, hint);
}

// Takes over data, which must come from malloc because the empty case releases it with free. The
// caller must not use or free it afterwards.
JSObject* Use(Environment* env, char* data, uint32_t length) {
  CHECK(length <= kMaxLength);
  if (length == 0) {
    free(data);
    data = nullptr;
  }
  return Wrap(env, data, length);
}

JSObject* New(JSContext* cx, size_t length) { return New(Environment::GetCurrent(cx), length); }

JSObject* Copy(JSContext* cx, const char* data, size_t length) {
  return Copy(Environment::GetCurrent(cx), data, length);
}

JSObject* New(JSContext* cx, char* data, size_t length, FreeCallback callback, void* hint) {
  return New(Environment::GetCurrent(cx), data, length, callback, hint);
}

JSObject* Use(JSContext* cx, char* data, uint32_t length) {
  return Use(Environment::GetCurrent(cx), data, length);
}

}  // namespace Buffer

namespace {

// Small arrays made by script may keep their bytes inside the object, where collection can
// move them; methods that allocate while reading copy those bytes first.
constexpr size_t kScratchLength = 256;

// Arrays of up to 256 bytes are copied and longer ones are read in place, which is sound because
// Initialize checks that no movable array is longer than that. The caller keeps the view rooted.
// Do not copy or move an instance: data_ may point into its own scratch_.
class StableBytes {
 public:
  explicit StableBytes(JSObject* view)
      : data_(Buffer::Data(view)), length_(Buffer::Length(view)) {
    if (length_ <= kScratchLength) {
      if (length_) memcpy(scratch_, data_, length_);
      data_ = scratch_;
    }
  }
  const char* data() const { return data_; }
  size_t length() const { return length_; }

 private:
  const char* data_;
  size_t length_;
  char scratch_[kScratchLength];
};

// `this` as a Buffer; throws when it is something else.
JSObject* ThisBuffer(JSContext* cx, const JS::CallArgs& args) {
  // Returns an unrooted pointer; callers that go on to allocate or convert arguments root it
  // first.
  if (args.thisv().isObject() && Buffer::HasInstance(&args.thisv().toObject()))
    return &args.thisv().toObject();
  ThrowTypeError(cx, "this is not a Buffer");
  return nullptr;
}

JSObject* BufferArg(JSContext* cx, const JS::CallArgs& args, unsigned i) {
  // get(i) yields undefined for an absent argument, so args[i] is read only once it is known to
  // exist.
  if (Buffer::HasInstance(args.get(i))) return &args[i].toObject();
  ThrowTypeError(cx, "argument should be a Buffer");
  return nullptr;
}

// An index argument: `fallback` when undefined, else a 32-bit integer that must not be
// negative (RangeError "out of range index").
bool ParseArrayIndex(JSContext* cx, JS::HandleValue v, size_t fallback, size_t* out) {
  if (v.isUndefined()) {
    *out = fallback;
    return true;
  }
  int32_t n = 0;
  // Can run script through valueOf, so callers read a buffer's length and bytes only after parsing
  // their indexes. Fractions are cut and large numbers wrap: 1.9 gives 1 and 4294967297 gives 1.
  if (!JS::ToInt32(cx, v, &n)) return false;
  if (n < 0) return ThrowRangeError(cx, "out of range index");
  *out = static_cast<size_t>(n);
  return true;
}

// asciiSlice, utf8Slice, ... (start, end)
template <encoding kEncoding>
bool Slice(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject self(cx, ThisBuffer(cx, args));
  if (!self) return false;
  size_t start = 0, end = 0;
  if (!ParseArrayIndex(cx, args.get(0), 0, &start) ||
      !ParseArrayIndex(cx, args.get(1), SIZE_MAX, &end))
    return false;
  // Built after the index conversions, which may run script or collect, and kept through Encode,
  // which allocates the result.
  StableBytes bytes(self);
  // SIZE_MAX marks an undefined argument; no 32-bit index can equal it.
  if (end == SIZE_MAX) end = bytes.length();
  // A reversed range becomes empty rather than an error. It also makes the next check cover start:
  // with 10 bytes, (8, 5) gives an empty string, while (12, 5) raises end to 12 and throws.
  if (end < start) end = start;
  if (end > bytes.length()) return ThrowRangeError(cx, "out of range index");
  return StringBytes::Encode(cx, bytes.data() + start, end - start, kEncoding, args.rval());
}

// asciiWrite, utf8Write, ... (string, offset, length)
template <encoding kEncoding>
bool Write(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject self(cx, ThisBuffer(cx, args));
  if (!self) return false;
  if (!args.get(0).isString()) return ThrowTypeError(cx, "Argument must be a string");
  JS::RootedValue string(cx, args[0]);
  // Two hex digits make a byte, so an odd count is refused before anything is written.
  if (kEncoding == HEX && JS_GetStringLength(string.toString()) % 2 != 0)
    return ThrowTypeError(cx, "Invalid hex string");
  size_t offset = 0, max_length = 0;
  if (!ParseArrayIndex(cx, args.get(1), 0, &offset) ||
      !ParseArrayIndex(cx, args.get(2), SIZE_MAX, &max_length))
    return false;
  // Flat strings are written without allocating, so the bytes cannot move meanwhile.
  if (!JS_EnsureLinearString(cx, string.toString())) return false;
  size_t length = Buffer::Length(self);
  // An offset past the end gets SIZE_MAX so that it isn't mistaken for a full buffer. With 10
  // bytes, offset 10 leaves 0 and returns 0, while offset 11 goes on to the RangeError below,
  // unless the length argument is 0.
  size_t remaining = offset > length ? SIZE_MAX : length - offset;
  if (max_length > remaining) max_length = remaining;
  if (max_length == 0) {
    args.rval().setInt32(0);
    return true;
  }
  if (offset >= length) return ThrowRangeError(cx, "Offset is out of bounds");
  // The data pointer is taken last, after every step that could move the bytes.
  size_t written =
      StringBytes::Write(cx, Buffer::Data(self) + offset, max_length, string, kEncoding);
  args.rval().setNumber(static_cast<double>(written));
  return true;
}

// copy(target, targetStart, sourceStart, sourceEnd) on the source buffer
bool Copy(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject source(cx, ThisBuffer(cx, args));
  if (!source) return false;
  if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "first arg should be a Buffer");
  JS::RootedObject target(cx, &args[0].toObject());
  size_t target_start = 0, source_start = 0, source_end = 0;
  if (!ParseArrayIndex(cx, args.get(1), 0, &target_start) ||
      !ParseArrayIndex(cx, args.get(2), 0, &source_start) ||
      !ParseArrayIndex(cx, args.get(3), SIZE_MAX, &source_end))
    return false;
  size_t source_length = Buffer::Length(source);
  size_t target_length = Buffer::Length(target);
  if (source_end == SIZE_MAX) source_end = source_length;
  // Set first as the result of the early return below.
  args.rval().setInt32(0);
  // An empty range wins over a bad one. With a 10-byte source, sourceStart 12 and no sourceEnd
  // copies nothing, but sourceStart 12 with sourceEnd 20 throws.
  if (target_start >= target_length || source_start >= source_end) return true;
  if (source_start > source_length) return ThrowRangeError(cx, "out of range index");
  // Trimmed to what both sides hold: 10 source bytes into an 8-byte target from position 5 copy 3.
  size_t count = source_end - source_start;
  if (count > target_length - target_start) count = target_length - target_start;
  if (count > source_length - source_start) count = source_length - source_start;
  // The two views may share memory, so the copy must allow for overlap.
  if (count)
    memmove(Buffer::Data(target) + target_start, Buffer::Data(source) + source_start, count);
  args.rval().setNumber(static_cast<double>(count));
  return true;
}

// byteLength(string, encoding)
bool ByteLength(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isString()) return ThrowTypeError(cx, "Argument must be a string");
  encoding enc = ParseEncoding(cx, args.get(1), UTF8);
  size_t size = StringBytes::Size(cx, args[0], enc);
  // Size returns a plain number, so a failure shows only as a pending exception.
  if (JS_IsExceptionPending(cx)) return false;
  args.rval().setNumber(static_cast<double>(size));
  return true;
}

// compare(a, b)
bool Compare(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!Buffer::HasInstance(args.get(0)) || !Buffer::HasInstance(args.get(1)))
    return ThrowTypeError(cx, "Arguments must be Buffers");
  size_t a_length = Buffer::Length(args[0]), b_length = Buffer::Length(args[1]);
  size_t common = a_length < b_length ? a_length : b_length;
  int cmp = common ? memcmp(Buffer::Data(args[0]), Buffer::Data(args[1]), common) : 0;
  // When one is a prefix of the other, the shorter sorts first: the bytes of "ab" come before
  // those of "abc".
  if (cmp == 0) cmp = a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
  // memcmp promises only a sign, so the result is reduced to -1, 0 or 1.
  args.rval().setInt32(cmp < 0 ? -1 : cmp > 0 ? 1 : 0);
  return true;
}

// fill(buffer, value, start, end): a number fills with its low byte, anything else with
// its UTF-8 text repeated.
bool Fill(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject buffer(cx, BufferArg(cx, args, 0));
  if (!buffer) return false;
  uint32_t start = 0, end = 0;
  // Absent bounds convert to 0, so leaving out end fills nothing. A negative one wraps: -1 becomes
  // 4294967295.
  if (!JS::ToUint32(cx, args.get(2), &start) || !JS::ToUint32(cx, args.get(3), &end)) return false;
  args.rval().setUndefined();
  if (args.get(1).isNumber()) {
    uint32_t byte = 0;
    // The value is already a number, so no script runs here. 257 fills with 1 and -1 with 255.
    if (!JS::ToUint32(cx, args[1], &byte)) return false;
    if (end > Buffer::Length(buffer)) return ThrowRangeError(cx, "out of range index");
    if (start < end) memset(Buffer::Data(buffer) + start, byte & 255, end - start);
    return true;
  }
  // Converting the value may run script, so the length check and the data pointer come after it.
  Utf8Value text(cx, args.get(1));
  if (!text.ok()) return false;
  if (end > Buffer::Length(buffer)) return ThrowRangeError(cx, "out of range index");
  if (start >= end || text.length() == 0) return true;
  char* range = Buffer::Data(buffer) + start;
  size_t range_length = end - start;
  size_t filled = text.length() < range_length ? text.length() : range_length;
  memcpy(range, text.get(), filled);
  // Doubles the filled part by copying from its start, so the pattern stays in step and the two
  // areas never overlap. "abc" over 10 bytes grows 3, 6, 10, and the last chunk of 4 ends in a cut
  // "a".
  while (filled < range_length) {
    size_t chunk = filled < range_length - filled ? filled : range_length - filled;
    memcpy(range + filled, range, chunk);
    filled += chunk;
  }
  return true;
}

// Reverses the value's bytes through a char array: the float 1.0, held as 00 00 80 3F, becomes 3F
// 80 00 00.
template <typename T>
T ByteSwap(T value) {
  char bytes[sizeof(T)];
  memcpy(bytes, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; i++) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  memcpy(&value, bytes, sizeof(T));
  return value;
}

// The buffer in argument 0 and the offset in argument `offset_index` of a floating-point
// access of `size` bytes, which must lie inside the buffer.
bool FloatTarget(JSContext* cx, const JS::CallArgs& args, unsigned offset_index, size_t size,
                 JS::MutableHandleObject buffer, uint32_t* offset) {
  buffer.set(BufferArg(cx, args, 0));
  if (!buffer || !JS::ToUint32(cx, args.get(offset_index), offset)) return false;
  // Added in 64 bits, since offset 4294967295 plus 8 would wrap to 7 in 32 and pass. Negative
  // offsets arrive here as large numbers and are refused too.
  if (uint64_t(*offset) + size > Buffer::Length(buffer))
    return ThrowRangeError(cx, "index out of range");
  return true;
}

// readFloatLE, readDoubleBE, ... (buffer, offset)
template <typename T, bool kBigEndian>
bool ReadFloat(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject buffer(cx);
  uint32_t offset = 0;
  if (!FloatTarget(cx, args, 1, sizeof(T), &buffer, &offset)) return false;
  T value;
  // The offset need not be aligned for T, so the bytes are copied rather than read through a T
  // pointer.
  memcpy(&value, Buffer::Data(buffer) + offset, sizeof(T));
  if (kBigEndian) value = ByteSwap(value);
  // The bytes can hold any NaN pattern, and the engine stores its type tags in some of them; an
  // unchanged one could be taken for another kind of value.
  args.rval().setDouble(JS::CanonicalizeNaN(static_cast<double>(value)));
  return true;
}

// writeFloatLE, writeDoubleBE, ... (buffer, value, offset)
template <typename T, bool kBigEndian>
bool WriteFloat(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  double number = 0;
  // Converted before the buffer is examined, so an exception from the conversion comes ahead of a
  // bad buffer or offset.
  if (!JS::ToNumber(cx, args.get(1), &number)) return false;
  JS::RootedObject buffer(cx);
  uint32_t offset = 0;
  if (!FloatTarget(cx, args, 2, sizeof(T), &buffer, &offset)) return false;
  T value = static_cast<T>(number);
  if (kBigEndian) value = ByteSwap(value);
  memcpy(Buffer::Data(buffer) + offset, &value, sizeof(T));
  // Returns the position after the value, ready for the next write: a double at 8 gives 16.
  args.rval().setNumber(static_cast<double>(offset + sizeof(T)));
  return true;
}

// setupBufferJS(constructor, internal)
bool SetupBufferJS(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kFunction, "constructor must be a function"},
                            {ArgType::kObject, "internal must be an object"}}))
    return false;
  JS::RootedObject constructor(cx, &args[0].toObject());
  JS::RootedValue proto_value(cx);
  if (!JS_GetPropertyById(cx, constructor, env->prototype_string(), &proto_value)) return false;
  if (!proto_value.isObject()) return ThrowTypeError(cx, "constructor.prototype must be an object");
  JS::RootedObject proto(cx, &proto_value.toObject());
  // Every Buffer that Wrap or CopyPooled makes from now on takes its prototype from here, so
  // script must call this before native code creates one.
  env->set_buffer_constructor_function(constructor);
  env->set_buffer_prototype_object(proto);

  // These act on `this` and are not enumerable, so a for-in loop over a Buffer does not list them.
  static const JSFunctionSpec kPrototypeMethods[] = {
      JS_FN("asciiSlice", Slice<ASCII>, 2, 0),
      JS_FN("base64Slice", Slice<BASE64>, 2, 0),
      JS_FN("binarySlice", Slice<BINARY>, 2, 0),
      JS_FN("hexSlice", Slice<HEX>, 2, 0),
      JS_FN("ucs2Slice", Slice<UCS2>, 2, 0),
      JS_FN("utf8Slice", Slice<UTF8>, 2, 0),
      JS_FN("asciiWrite", Write<ASCII>, 3, 0),
      JS_FN("base64Write", Write<BASE64>, 3, 0),
      JS_FN("binaryWrite", Write<BINARY>, 3, 0),
      JS_FN("hexWrite", Write<HEX>, 3, 0),
      JS_FN("ucs2Write", Write<UCS2>, 3, 0),
      JS_FN("utf8Write", Write<UTF8>, 3, 0),
      JS_FN("copy", Copy, 4, 0),
      JS_FS_END};
  if (!JS_DefineFunctions(cx, proto, kPrototypeMethods)) return false;

  JS::RootedObject internal(cx, &args[1].toObject());
  // Unlike the prototype methods, these take their buffers as arguments and ignore `this`.
  static const JSFunctionSpec kInternalMethods[] = {
      JS_FN("byteLength", ByteLength, 2, JSPROP_ENUMERATE),
      JS_FN("compare", Compare, 2, JSPROP_ENUMERATE),
      JS_FN("fill", Fill, 4, JSPROP_ENUMERATE),
      JS_FN("readDoubleBE", (ReadFloat<double, true>), 2, JSPROP_ENUMERATE),
      JS_FN("readDoubleLE", (ReadFloat<double, false>), 2, JSPROP_ENUMERATE),
      JS_FN("readFloatBE", (ReadFloat<float, true>), 2, JSPROP_ENUMERATE),
      JS_FN("readFloatLE", (ReadFloat<float, false>), 2, JSPROP_ENUMERATE),
      JS_FN("writeDoubleBE", (WriteFloat<double, true>), 3, JSPROP_ENUMERATE),
      JS_FN("writeDoubleLE", (WriteFloat<double, false>), 3, JSPROP_ENUMERATE),
      JS_FN("writeFloatBE", (WriteFloat<float, true>), 3, JSPROP_ENUMERATE),
      JS_FN("writeFloatLE", (WriteFloat<float, false>), 3, JSPROP_ENUMERATE),
      JS_FS_END};
  if (!JS_DefineFunctions(cx, internal, kInternalMethods)) return false;
  args.rval().setUndefined();
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  // StableBytes depends on this: if the engine kept longer arrays inside their objects, it would
  // read in place bytes that a collection can move.
  CHECK(JS_MaxMovableTypedArraySize() <= kScratchLength);
  return SetMethod(cx, target, "setupBufferJS", SetupBufferJS, 2);
}

BuiltinBinding binding("buffer", Initialize);

}  // namespace
}  // namespace kesh
