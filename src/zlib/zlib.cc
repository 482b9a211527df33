// The zlib binding: `Zlib`, one compression or decompression stream stepped over script
// buffers, on the thread pool (`write`) or at once (`writeSync`), and zlib's constants.
#include <js/Array.h>
#include <js/MemoryFunctions.h>
#include <mozilla/FloatingPoint.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "core/async_wrap.h"
#include "core/binding.h"
#include "core/errors.h"
#include "core/util.h"
#include "zlib/step_lanes.h"
#include "zlib/zlib_stream.h"

namespace kesh {
namespace zlib {

namespace {

// What a context reports to the collector: about what zlib allocates for one.
constexpr size_t kCompressionMemory = 16384;
constexpr size_t kDecompressionMemory = 10240;

// An integer argument with its range; anything else throws a TypeError naming it.
struct IntArg {
  const char* name;
  int min;
  int max;
};

// Nothing is coerced: 9.0 passes, while the string "9", 9.5 and NaN throw. Both ends of the range
// are accepted, so with kLevelArg the message reads "level must be an integer from -1 to 9". On
// refusal `out` keeps its old value.
bool ReadInt(JSContext* cx, JS::HandleValue v, const IntArg& arg, int* out) {
  int32_t i;
  if (v.isNumber() && mozilla::NumberEqualsInt32(v.toNumber(), &i) && i >= arg.min &&
      i <= arg.max) {
    *out = i;
    return true;
  }
  std::string message = std::string(arg.name) + " must be an integer from " +
                        std::to_string(arg.min) + " to " + std::to_string(arg.max);
  return ThrowTypeError(cx, message.c_str());
}

bool ReadUint32(JSContext* cx, JS::HandleValue v, const char* name, uint32_t* out) {
  if (v.isNumber()) {
    double d = v.toNumber();
    // The range tests come first because casting a double outside uint32_t's range is undefined in
    // C++; NaN fails the first of them. The cast then drops a fraction: 1.5 becomes 1, differs
    // from d and is refused.
    if (d >= 0 && d <= 4294967295.0 && d == static_cast<uint32_t>(d)) {
      *out = static_cast<uint32_t>(d);
      return true;
    }
  }
  return ThrowTypeError(cx, (std::string(name) + " must be an unsigned 32-bit integer").c_str());
}

const IntArg kFlushArg = {"flush", Z_NO_FLUSH, Z_BLOCK};
// NONE lies just below this range: ZStream uses it to mark a closed stream, so script cannot ask
// for it.
const IntArg kModeArg = {"mode", DEFLATE, UNZIP};
// Script passes the plain size and ZStream::Init folds the format into it: 15 becomes 31 for GZIP
// and GUNZIP, 47 for UNZIP and -15 for the raw modes.
const IntArg kWindowBitsArg = {"windowBits", 8, 15};
const IntArg kLevelArg = {"level", Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};
const IntArg kMemLevelArg = {"memLevel", 1, 9};
const IntArg kStrategyArg = {"strategy", Z_DEFAULT_STRATEGY, Z_FIXED};

// A window of a script buffer: its object and the checked range.
struct Window {
  // A bare pointer the collector does not know of, so a Window must not be kept across a call that
  // can collect. StartStep moves it into a persistent root for steps that outlast the call.
  JSObject* buffer = nullptr;
  uint32_t offset = 0;
  uint32_t length = 0;
  // Null for a null buffer; ZStream::SetWindows then puts a placeholder address in its place, as
  // zlib wants a non-null output pointer.
  uint8_t* data() const {
    return buffer ? reinterpret_cast<uint8_t*>(Buffer::Data(buffer)) + offset : nullptr;
  }
};

// Reads buffer, offset, length at args[first]; a null buffer (allowed when `nullable`) is
// an empty window.
bool ReadWindow(JSContext* cx, const JS::CallArgs& args, unsigned first, const char* name,
                bool nullable, Window* w) {
  // The arguments are indexed without a length check here, so the caller must first know that
  // args[first + 2] was passed; Write asks for 7.
  JS::HandleValue buffer = args[first];
  if (!(nullable && buffer.isNull()) && !Buffer::HasInstance(buffer))
    return ThrowTypeError(cx, (std::string(name) + (nullable ? " must be a Buffer or null"
                                                             : " must be a Buffer")).c_str());
  std::string offset_name = std::string(name) + "_off", length_name = std::string(name) + "_len";
  if (!ReadUint32(cx, args[first + 1], offset_name.c_str(), &w->offset) ||
      !ReadUint32(cx, args[first + 2], length_name.c_str(), &w->length))
    return false;
  if (buffer.isNull()) {
    if (w->offset != 0 || w->length != 0) return ThrowRangeError(cx, "a null buffer has no bytes");
    return true;
  }
  w->buffer = &buffer.toObject();
  size_t size = Buffer::Length(w->buffer);
  // Written as a subtraction because offset + length could wrap in 32 bits; the first test keeps
  // size - offset from going below zero. With 10 bytes, offset 4 and length 7 fail (7 > 6), while
  // offset 10 and length 0 pass.
  if (w->offset > size || w->length > size - w->offset)
    return ThrowRangeError(cx, (std::string(name) + " range is outside its buffer").c_str());
  return true;
}

// The native side of a script `Zlib` object. Script calls, StepDone and the lane notices run on
// the loop thread; RunStep alone runs on a pool thread and touches nothing but stream_. While
// write_in_progress_ is set the stream belongs to that thread, which is why the script methods
// check for it before they touch zlib.
class ZCtx : public AsyncWrap, public Lane {
 public:
  static const JSClass kClass;

  ZCtx(Environment* env, JS::HandleObject object, Mode mode)
      : AsyncWrap(env, object, PROVIDER_ZLIB), stream_(mode), in_(env->cx()), out_(env->cx()) {
    // The object starts out weak, so an idle stream that script has dropped can be collected; Ref
    // makes it strong for the time a thread needs it.
    MakeWeak();
  }
  ~ZCtx() override {
    // A running step holds a reference, so a collection cannot lead here during one; ending the
    // stream then would free zlib's state under the pool thread.
    CHECK(!write_in_progress_);
    CloseStream();
  }

  // new Zlib(mode)
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t mode;
    // A missing argument reads as undefined and fails isInt32, so args[0] is not touched unless it
    // exists.
    if (!args.get(0).isInt32() || (mode = args[0].toInt32()) < kModeArg.min || mode > kModeArg.max)
      return ThrowTypeError(cx, "Bad argument");
    JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
    if (!object) return false;
    new ZCtx(Environment::GetCurrent(cx), object, static_cast<Mode>(mode));
    args.rval().setObject(*object);
    return true;
  }

  // init(windowBits, level, memLevel, strategy, [dictionary])
  static bool Init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ZCtx* ctx = UnwrapThis<ZCtx>(cx, args);
    if (!ctx) return false;
    if (args.length() < 4)
      return ThrowTypeError(cx, "init needs windowBits, level, memLevel and strategy");
    int window_bits, level, mem_level, strategy;
    if (!ReadInt(cx, args[0], kWindowBitsArg, &window_bits) ||
        !ReadInt(cx, args[1], kLevelArg, &level) ||
        !ReadInt(cx, args[2], kMemLevelArg, &mem_level) ||
        !ReadInt(cx, args[3], kStrategyArg, &strategy))
      return false;
    // The bytes are copied because later steps may read the dictionary on a pool thread, and reset
    // applies it again, when script may long since have changed its Buffer.
    std::vector<uint8_t> dictionary;
    JS::HandleValue dict = args.get(4);
    if (Buffer::HasInstance(dict)) {
      auto* bytes = reinterpret_cast<uint8_t*>(Buffer::Data(dict));
      dictionary.assign(bytes, bytes + Buffer::Length(dict));
    } else if (!dict.isNullOrUndefined()) {
      return ThrowTypeError(cx, "dictionary must be a Buffer");
    }
    // Closed is tested before initialised because ZStream::Close leaves its initialised flag set;
    // the other way round, a closed stream would report "init already done".
    if (ctx->stream_.closed()) return ThrowError(cx, "zlib binding closed");
    if (ctx->stream_.initialized()) return ThrowError(cx, "init already done");
    bool ok = ctx->stream_.Init(window_bits, level, mem_level, strategy, std::move(dictionary));
    // Asked of the stream and not of `ok`: when zlib starts but refuses the dictionary, Init
    // returns false although zlib's memory is allocated and must be counted.
    if (ctx->stream_.initialized()) {
      ctx->accounted_ = ctx->stream_.compressing() ? kCompressionMemory : kDecompressionMemory;
      JS::AddAssociatedMemory(ctx->object(), ctx->accounted_, JS::MemoryUse::Embedding1);
    }
    // Set before the failure is reported, because an `onerror` that returns normally makes the
    // call succeed, and script then gets undefined.
    args.rval().setUndefined();
    return ok || ctx->ReportFailureNow();
  }

  // params(level, strategy)
  static bool Params(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ZCtx* ctx = UnwrapThis<ZCtx>(cx, args);
    if (!ctx) return false;
    int level, strategy;
    if (!ReadInt(cx, args.get(0), kLevelArg, &level) ||
        !ReadInt(cx, args.get(1), kStrategyArg, &strategy) || !ctx->CheckIdle())
      return false;
    args.rval().setUndefined();
    return ctx->stream_.Params(level, strategy) || ctx->ReportFailureNow();
  }

  // reset()
  static bool Reset(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ZCtx* ctx = UnwrapThis<ZCtx>(cx, args);
    if (!ctx || !ctx->CheckIdle()) return false;
    args.rval().setUndefined();
    return ctx->stream_.Reset() || ctx->ReportFailureNow();
  }

  // close()
  static bool Close(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ZCtx* ctx = UnwrapThis<ZCtx>(cx, args);
    if (!ctx) return false;
    // A pool thread may be inside zlib at this moment, so the close is only noted and StepDone
    // carries it out.
    if (ctx->write_in_progress_)
      ctx->pending_close_ = true;
    else
      ctx->CloseStream();
    args.rval().setUndefined();
    return true;
  }

  // write(flush, in, in_off, in_len, out, out_off, out_len) -> this
  // writeSync(flush, in, in_off, in_len, out, out_off, out_len) -> [availInAfter, availOutAfter]
  template <bool kAsync>
  static bool Write(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ZCtx* ctx = UnwrapThis<ZCtx>(cx, args);
    if (!ctx) return false;
    if (args.length() < 7) return ThrowTypeError(cx, "write needs 7 arguments");
    int flush;
    Window in, out;
    // CheckIdle has to pass before SetWindows below, which would otherwise overwrite the pointers
    // and counts a running step is using.
    if (!ReadInt(cx, args[0], kFlushArg, &flush) || !ReadWindow(cx, args, 1, "in", true, &in) ||
        !ReadWindow(cx, args, 4, "out", false, &out) || !ctx->CheckIdle())
      return false;
    // The pool thread works on raw addresses while the loop thread may collect and move such
    // bytes. writeSync takes them, since no collection can happen during its step.
    if (kAsync && ((in.buffer && Buffer::HasMovableBytes(in.buffer)) ||
                   Buffer::HasMovableBytes(out.buffer)))
      return ThrowTypeError(cx, "write needs Buffers whose bytes stay in place");
    ctx->stream_.SetWindows(flush, in.data(), in.length, out.data(), out.length);
    if (kAsync) {
      ctx->StartStep(in.buffer, out.buffer);
      args.rval().setObject(*ctx->object());
      return true;
    }
    ctx->stream_.Step();
    if (!ctx->stream_.StepSucceeded()) {
      args.rval().setUndefined();
      return ctx->ReportFailureNow();
    }
    JS::RootedValueArray<2> avail(cx);
    // What is left, not what was used: with out_len 1024, an availOutAfter of 24 means 1000 bytes
    // were written. An availOutAfter of 0 means more output may be waiting.
    avail[0].setNumber(ctx->stream_.avail_in());
    avail[1].setNumber(ctx->stream_.avail_out());
    JSObject* result = JS::NewArrayObject(cx, avail);
    if (!result) return false;
    args.rval().setObject(*result);
    return true;
  }

 private:
  // Writes, params and reset need an initialised, open context with no write running.
  bool CheckIdle() {
    if (stream_.closed()) return ThrowError(cx(), "zlib binding closed");
    if (!stream_.initialized()) return ThrowError(cx(), "init not done");
    // pending_close_ without a running write occurs inside the callback of a step that was closed
    // while it ran. Refusing here keeps that callback from starting a step on a stream about to
    // end.
    if (write_in_progress_ || pending_close_) return ThrowError(cx(), "write already in progress");
    return true;
  }

  // The object is held strongly while a step runs and while a thread serves its lane.
  void Ref() {
    // Counted because the holders overlap: a first write takes the count to 1, LaneStarted to 2,
    // StepDone back to 1 and LaneEnded to 0. Only the changes from and to 0 switch between weak
    // and strong.
    if (refs_++ == 0) ClearWeak();
  }
  void Unref() {
    if (--refs_ == 0) MakeWeak();
  }

  void StartStep(JSObject* in, JSObject* out) {
    in_ = in;  // the windows' buffers live as long as the step
    out_ = out;
    write_in_progress_ = true;
    Ref();
    env()->part<StepLanes>()->Submit(this);
  }

  void RunStep() override { stream_.Step(); }
  // Separate from the step's own reference, because the thread stays a while after the step is
  // done and still uses the Lane part of this object.
  void LaneStarted() override { Ref(); }
  void LaneEnded() override { Unref(); }

  void StepDone() override {
    Environment* env = this->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());
    // The step's state is cleared before the callback, which may call write again. Clearing it
    // afterwards would drop the new step's buffers and mark the stream idle while a thread works
    // on it.
    in_ = nullptr;
    out_ = nullptr;
    write_in_progress_ = false;
    if (stream_.StepSucceeded()) {
      JS::RootedValueArray<2> avail(cx);
      avail[0].setNumber(stream_.avail_in());
      avail[1].setNumber(stream_.avail_out());
      Deliver(env->callback_string(), avail);
    } else {
      JS::RootedValueArray<2> failure(cx);
      if (FailureArgs(&failure)) Deliver(env->onerror_string(), failure);
    }
    // If the callback started another write and then called close(), that write is running now, so
    // the close is left to its StepDone.
    if (pending_close_ && !write_in_progress_) CloseStream();
    // Last, since this may make the object weak and the lines above still use it.
    Unref();
  }

  bool FailureArgs(JS::RootedValueArray<2>* argv) {
    const ZStream::Failure& failure = stream_.failure();
    JSString* message = JS_NewStringCopyZ(cx(), failure.message);
    if (!message) return false;
    (*argv)[0].setString(message);
    (*argv)[1].setInt32(failure.code);
    return true;
  }

  // Inside a script call: `onerror` runs at once and what it throws goes to the caller;
  // without one, the failure is thrown.
  bool ReportFailureNow() {
    JSContext* cx = this->cx();
    JS::RootedValueArray<2> failure(cx);
    if (!FailureArgs(&failure)) return false;
    JS::RootedObject self(cx, object());
    JS::RootedValue fn(cx), rval(cx);
    if (!JS_GetPropertyById(cx, self, env()->onerror_string(), &fn)) return false;
    // The text is the same one `onerror` would have received, but the thrown error does not carry
    // zlib's code.
    if (!IsFunction(fn)) return ThrowError(cx, stream_.failure().message);
    return JS_CallFunctionValue(cx, self, fn, failure, &rval);
  }

  // From the loop: the script may have set no handler, and then nobody is told.
  void Deliver(JS::HandleId name, const JS::HandleValueArray& args) {
    JS::RootedObject self(cx(), object());
    JS::RootedValue fn(cx()), rval(cx());
    if (!JS_GetPropertyById(cx(), self, name, &fn)) {
      // A getter on the handler property can throw, and no script caller is there to receive it.
      TriggerUncaughtException(cx());
      return;
    }
    if (IsFunction(fn)) MakeCallback(fn, args, &rval);
  }

  // Reached from close(), StepDone and the destructor, and only when no step is running.
  void CloseStream() {
    pending_close_ = false;
    if (accounted_) {
      JS::RemoveAssociatedMemory(object(), accounted_, JS::MemoryUse::Embedding1);
      // Zeroed so that the destructor, which runs this again after an explicit close, does not
      // subtract the amount twice.
      accounted_ = 0;
    }
    stream_.Close();
    EmitDestroy();
  }

  ZStream stream_;
  bool write_in_progress_ = false;
  bool pending_close_ = false;
  int refs_ = 0;
  size_t accounted_ = 0;
  // Persistent roots keep their Buffers alive whatever script drops, so they are null between
  // steps.
  JS::PersistentRooted<JSObject*> in_;
  JS::PersistentRooted<JSObject*> out_;
};

const JSClass ZCtx::kClass = MakeWrapperClass("Zlib");

// The numbers only set each function's `length`; the methods check their arguments themselves.
// init shows 5 but accepts 4, its dictionary being optional.
const JSFunctionSpec kMethods[] = {
    JS_FN("init", ZCtx::Init, 5, JSPROP_ENUMERATE),
    JS_FN("params", ZCtx::Params, 2, JSPROP_ENUMERATE),
    JS_FN("reset", ZCtx::Reset, 0, JSPROP_ENUMERATE),
    JS_FN("close", ZCtx::Close, 0, JSPROP_ENUMERATE),
    JS_FN("write", ZCtx::Write<true>, 7, JSPROP_ENUMERATE),
    JS_FN("writeSync", ZCtx::Write<false>, 7, JSPROP_ENUMERATE),
    JS_FS_END};

struct Constant {
  const char* name;
  int value;
};

// The stream modes come from the Mode enum and are the numbers the constructor takes. ZLIB_VERNUM
// is that of the header compiled against, whereas ZLIB_VERSION below is asked of the library at
// run time.
const Constant kConstants[] = {
    {"Z_NO_FLUSH", Z_NO_FLUSH}, {"Z_PARTIAL_FLUSH", Z_PARTIAL_FLUSH},
    {"Z_SYNC_FLUSH", Z_SYNC_FLUSH}, {"Z_FULL_FLUSH", Z_FULL_FLUSH}, {"Z_FINISH", Z_FINISH},
    {"Z_BLOCK", Z_BLOCK}, {"Z_OK", Z_OK}, {"Z_STREAM_END", Z_STREAM_END},
    {"Z_NEED_DICT", Z_NEED_DICT}, {"Z_ERRNO", Z_ERRNO}, {"Z_STREAM_ERROR", Z_STREAM_ERROR},
    {"Z_DATA_ERROR", Z_DATA_ERROR}, {"Z_MEM_ERROR", Z_MEM_ERROR}, {"Z_BUF_ERROR", Z_BUF_ERROR},
    {"Z_VERSION_ERROR", Z_VERSION_ERROR}, {"Z_NO_COMPRESSION", Z_NO_COMPRESSION},
    {"Z_BEST_SPEED", Z_BEST_SPEED}, {"Z_BEST_COMPRESSION", Z_BEST_COMPRESSION},
    {"Z_DEFAULT_COMPRESSION", Z_DEFAULT_COMPRESSION}, {"Z_FILTERED", Z_FILTERED},
    {"Z_HUFFMAN_ONLY", Z_HUFFMAN_ONLY}, {"Z_RLE", Z_RLE}, {"Z_FIXED", Z_FIXED},
    {"Z_DEFAULT_STRATEGY", Z_DEFAULT_STRATEGY}, {"ZLIB_VERNUM", ZLIB_VERNUM},
    {"DEFLATE", DEFLATE}, {"INFLATE", INFLATE}, {"GZIP", GZIP}, {"GUNZIP", GUNZIP},
    {"DEFLATERAW", DEFLATERAW}, {"INFLATERAW", INFLATERAW}, {"UNZIP", UNZIP},
};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  if (!DefineWrapperClass(cx, target, &ZCtx::kClass, ZCtx::New, 1, kMethods, &proto)) return false;
  for (const Constant& c : kConstants)
    if (!DefineConstant(cx, target, c.name, c.value)) return false;
  JSString* version = JS_NewStringCopyZ(cx, zlibVersion());  // the linked library's
  if (!version) return false;
  JS::RootedValue v(cx, JS::StringValue(version));
  return DefineReadOnly(cx, target, "ZLIB_VERSION", v);
}

BuiltinBinding binding("zlib", Initialize);

}  // namespace

}  // namespace zlib
}  // namespace kesh
