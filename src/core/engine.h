// The script engine for one thread: process-wide start, one context, the self-hosted code,
// the job queue, and the globals every realm gets.
#ifndef KESH_ENGINE_H_
#define KESH_ENGINE_H_

#include <jsapi.h>
#include <js/Initialization.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>

#include <uv.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/microtask_queue.h"
#include "core/options.h"

namespace kesh {

class IsolateData;

// Compiled code an engine starts from, found by whoever starts it. An empty member is absent:
// the self-hosted code is then compiled at start, and new globals run nothing first. The bytes
// must outlive the engine.
struct EngineImages {
  JS::SelfHostedCache self_hosted;
  JS::TranscodeRange context_code;  // run in every new global
};

// Decodes compiled code in place: the scripts made of it run their bytecode from `code`, which
// must live until the engine shuts down. Null, with nothing pending, when `code` is empty or
// does not decode.
RefPtr<JS::Stencil> DecodeCompiledCode(JSContext* cx, JS::TranscodeRange code);

// gc(): a full, shrinking collection
bool CollectGarbage(JSContext* cx, unsigned argc, JS::Value* vp);

class Engine {
 public:
  // JS_Init once per process, before the first Engine. Compiled code is stamped with
  // `build_id` and only code with the same stamp is decoded. False when the engine cannot start.
  static bool InitializeProcess(const EngineOptions& options, const std::string& build_id);
  // The stamp given to InitializeProcess.
  static const std::string& BuildId();
  static void ShutdownProcess();

  // `self_hosted_writer` receives the self-hosted code when it had to be compiled.
  Engine(const EngineOptions& options, uv_loop_t* loop, const EngineImages& images,
         JS::SelfHostedWriter self_hosted_writer = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool ok() const { return cx_ != nullptr; }
  JSContext* cx() const { return cx_; }
  MicrotaskQueue* microtasks() const { return microtasks_.get(); }

  // A new global with the runtime's extras (Error.captureStackTrace, gc when exposed), in
  // which the context image's code has run. Null with the exception pending when that code
  // threw. `same_compartment_as` lets objects pass between the two without wrappers.
  JSObject* NewGlobal(JSObject* same_compartment_as = nullptr);

  // Termination of running script from another thread (watchdogs, signals).
  void RequestTermination();
  bool TerminationRequested() const;
  void CancelTermination();

 private:
  bool RunContextImage();

  EngineOptions options_;
  std::atomic<bool> termination_requested_{false};
  JS::TranscodeRange context_image_;
  JSContext* cx_ = nullptr;
  std::unique_ptr<MicrotaskQueue> microtasks_;
  std::unique_ptr<IsolateData> isolate_data_;
  RefPtr<JS::Stencil> context_code_;  // decoded once, run in every new global
  bool context_code_decoded_ = false;
};

}  // namespace kesh

#endif  // KESH_ENGINE_H_
