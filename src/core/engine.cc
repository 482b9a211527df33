#include "core/engine.h"

#include <jsfriendapi.h>
#include <js/BuildId.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/MemoryCallbacks.h>
#include <js/Object.h>
#include <js/SavedFrameAPI.h>
#include <js/Stack.h>
#include <uv.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/env.h"
#include "core/errors.h"
#include "core/helper_threads.h"
#include "core/saved_frames.h"
#include "core/util.h"

namespace kesh {

namespace {

// Default limit of the garbage-collected heap: large enough that it is not a practical limit.
// The engine takes the limit as 32 bits.
const uint32_t kDefaultHeapBytes = sizeof(void*) == 8 ? 0xffffffffu : 1u << 30;
const size_t kDefaultStackQuota = 984 * 1024;

// The engine of this thread, whose termination flag the interrupt callback reads.
thread_local Engine* thread_engine = nullptr;

std::string& ProcessBuildId() {
  static std::string id;
  return id;
}

bool AppendBuildId(JS::BuildIdCharVector* id) {
  return id->append(ProcessBuildId().data(), ProcessBuildId().size());
}

bool InterruptCallback(JSContext*) { return !thread_engine->TerminationRequested(); }

// The engine's defaults suit a browser tab: a 16 MB nursery, and no collection of the heap
// before 27 MB were allocated, then only at three times the size that survived. A server that
// allocates steadily then sits on 130 MB, most of it garbage and the malloc memory its objects
// hold. Measured on the keep-alive hello benchmark: 130 MB after 20 s of load with the defaults,
// 40 MB, flat over 60 s, with these; callgrind counts the same instructions per request
// (858 M and 860 M for 20 000 requests).
void SetCollectionLimits(JSContext* cx, const EngineOptions& options) {
  uint32_t nursery = options.max_new_space_kb ? static_cast<uint32_t>(options.max_new_space_kb * 1024)
                                              : 2u << 20;
  JS_SetGCParameter(cx, JSGC_MAX_NURSERY_BYTES, nursery);
  JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, 4);  // MB
  // Free chunks kept for reuse: each is 1 MB of memory the process holds.
  JS_SetGCParameter(cx, JSGC_MAX_EMPTY_CHUNK_COUNT, 4);
}

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// Scripts test a stack overflow with `instanceof RangeError`, and this engine throws an
// InternalError for it: its InternalErrors become RangeErrors, keeping their name and message.
bool MakeInternalErrorsRangeErrors(JSContext* cx) {
  JS::RootedObject internal_error(cx), range_error(cx);
  return JS_GetClassPrototype(cx, JSProto_InternalError, &internal_error) &&
         JS_GetClassPrototype(cx, JSProto_RangeError, &range_error) &&
         JS_SetPrototype(cx, internal_error, range_error);
}

bool CaptureStackTrace(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isObject()) return ThrowTypeError(cx, "Invalid argument");
  JS::RootedObject target(cx, &args[0].toObject());
  uint32_t limit = 10;
  JS::RootedValue limit_value(cx);
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  JS::RootedValue ev(cx);
  if (JS_GetProperty(cx, global, "Error", &ev) && ev.isObject()) {
    JS::RootedObject e(cx, &ev.toObject());
    if (JS_GetProperty(cx, e, "stackTraceLimit", &limit_value) && limit_value.isNumber()) {
      double d = limit_value.toNumber();
      limit = d <= 0 ? 0 : d > 128 ? 128 : static_cast<uint32_t>(d);
    }
  }
  JS::RootedObject frames(cx);
  if (!JS::CaptureCurrentStack(cx, &frames, JS::StackCapture(JS::MaxFrames(128)))) return false;
  frames = SkipFramesOf(cx, frames, args.get(1));
  JS::RootedString trace(cx);
  if (!frames) {
    trace = JS_GetEmptyString(cx);
  } else if (!JS::BuildStackString(cx, nullptr, frames, &trace, 0, js::StackFormat::V8)) {
    return false;
  }
  // Keep at most `limit` frame lines.
  Utf8Value trace_text(cx, trace);
  std::string lines = trace_text.get();
  size_t pos = 0;
  for (uint32_t i = 0; i < limit && pos != std::string::npos; i++) {
    pos = lines.find('\n', pos);
    if (pos != std::string::npos) pos++;
  }
  if (pos != std::string::npos) lines.resize(pos);
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  JS::RootedValue tv(cx, JS::ObjectValue(*target));
  JS::RootedString head(cx, JS::ToString(cx, tv));
  if (!head) return false;
  Utf8Value head_text(cx, head);
  std::string stack = head_text.get();
  if (!lines.empty()) stack += "\n" + lines;
  JS::RootedString s(cx, NewStringFromUtf8(cx, stack));
  if (!s) return false;
  JS::RootedValue sv(cx, JS::StringValue(s));
  if (!JS_DefineProperty(cx, target, "stack", sv, JSPROP_RESOLVING)) return false;
  args.rval().setUndefined();
  return true;
}

}  // namespace

bool CollectGarbage(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::PrepareForFullGC(cx);
  JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
  args.rval().setUndefined();
  return true;
}

RefPtr<JS::Stencil> DecodeCompiledCode(JSContext* cx, JS::TranscodeRange code) {
  if (code.length() == 0) return nullptr;
  JS::CompileOptions opts(cx);
  JS::DecodeOptions decode(opts);
  decode.borrowBuffer = true;
  decode.usePinnedBytecode = true;
  JS::Stencil* raw = nullptr;
  if (JS::DecodeStencil(cx, decode, code, &raw) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  return already_AddRefed<JS::Stencil>(raw);
}

const std::string& Engine::BuildId() { return ProcessBuildId(); }

bool Engine::InitializeProcess(const EngineOptions& options, const std::string& build_id) {
  ProcessBuildId() = build_id;
  JS::SetProcessBuildIdOp(AppendBuildId);
  if (options.jitless) JS::DisableJitBackend();
  if (!JS_Init()) return false;
  // At most as many helpers as the engine starts on its own: one a processor, up to 8.
  unsigned cpus = std::thread::hardware_concurrency();
  UseHelperThreads(cpus < 2 ? 2 : cpus > 8 ? 8 : cpus);
  return true;
}

void Engine::ShutdownProcess() { JS_ShutDown(); }

Engine::Engine(const EngineOptions& options, uv_loop_t* loop, const EngineImages& images,
               JS::SelfHostedWriter self_hosted_writer)
    : options_(options), context_image_(images.context_code) {
  uint32_t heap = kDefaultHeapBytes;
  if (options.max_old_space_mb)
    heap = options.max_old_space_mb >= 4096 ? 0xffffffffu : static_cast<uint32_t>(options.max_old_space_mb << 20);
  cx_ = JS_NewContext(heap);
  if (!cx_) return;
  JS_SetNativeStackQuota(cx_, options.stack_size_kb ? options.stack_size_kb * 1024 : kDefaultStackQuota);
  SetCollectionLimits(cx_, options);
  microtasks_ = std::make_unique<MicrotaskQueue>(cx_);
  if (!JS::InitSelfHostedCode(cx_, images.self_hosted, self_hosted_writer)) {
    microtasks_.reset();
    JS_DestroyContext(cx_);
    cx_ = nullptr;
    return;
  }
  JS::SetJobQueue(cx_, microtasks_.get());
  thread_engine = this;
  JS_AddInterruptCallback(cx_, InterruptCallback);
  // An allocation failure that no script can handle ends the process with a report.
  JS::SetOutOfMemoryCallback(
      cx_, [](JSContext*, void*) { FatalError("kesh::Engine", "Allocation failed - process out of memory"); },
      nullptr);
  js::SetStackFormat(cx_, js::StackFormat::V8);
  isolate_data_ = std::make_unique<IsolateData>(cx_, loop, microtasks_.get());
  JS_SetContextPrivate(cx_, isolate_data_.get());
}

Engine::~Engine() {
  if (!cx_) return;
  if (thread_engine == this) thread_engine = nullptr;
  context_code_ = nullptr;
  JS::SetJobQueue(cx_, nullptr);
  microtasks_.reset();
  JS_SetContextPrivate(cx_, nullptr);
  JS_DestroyContext(cx_);
}

JSObject* Engine::NewGlobal(JSObject* same_compartment_as) {
  JS::RealmOptions ro;
  // Servers run the same functions for their whole life: collections that throw away compiled
  // code only make the engine compile it again (measured: half the script time of a TCP reader).
  ro.creationOptions().setPreserveJitCode(true);
  if (same_compartment_as) ro.creationOptions().setExistingCompartment(same_compartment_as);
  JS::RootedObject global(cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr,
                                                  JS::FireOnNewGlobalHook, ro));
  if (!global) return nullptr;
  JSAutoRealm ar(cx_, global);
  // The standard classes resolve on first use: a global costs a tenth of the eager set-up,
  // which matters for scripts that make many contexts.
  JS::RootedValue ev(cx_);
  if (!JS_GetProperty(cx_, global, "Error", &ev) || !ev.isObject()) return nullptr;
  JS::RootedObject error_ctor(cx_, &ev.toObject());
  if (!JS_DefineFunction(cx_, error_ctor, "captureStackTrace", CaptureStackTrace, 2, 0))
    return nullptr;
  JS::RootedValue limit(cx_, JS::Int32Value(10));
  if (!JS_DefineProperty(cx_, error_ctor, "stackTraceLimit", limit, JSPROP_ENUMERATE))
    return nullptr;
  if (options_.expose_gc && !JS_DefineFunction(cx_, global, "gc", CollectGarbage, 0, 0))
    return nullptr;
  if (!MakeInternalErrorsRangeErrors(cx_)) return nullptr;
  if (!RunContextImage()) return nullptr;
  return global;
}

bool Engine::RunContextImage() {
  if (!context_code_decoded_) {
    context_code_ = DecodeCompiledCode(cx_, context_image_);
    context_code_decoded_ = true;
  }
  if (!context_code_) return true;
  JS::CompileOptions opts(cx_);
  JS::InstantiateOptions instantiate(opts);
  JS::RootedScript script(cx_, JS::InstantiateGlobalStencil(cx_, instantiate, context_code_));
  JS::RootedValue ignored(cx_);
  return script && JS_ExecuteScript(cx_, script, &ignored);
}

void Engine::RequestTermination() {
  termination_requested_ = true;
  JS_RequestInterruptCallback(cx_);
}

bool Engine::TerminationRequested() const { return termination_requested_.load(); }

void Engine::CancelTermination() { termination_requested_ = false; }

}  // namespace kesh
