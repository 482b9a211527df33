// The driver of the script fuzz targets, linked only into the fuzzing build's kesh_fuzz:
// process.binding('fuzz').run(fn, args) hands `args` (the program name, then libFuzzer's
// options and corpus folders) to libFuzzer and calls fn(buffer) with every input. An input
// whose call throws is a crash: the exception is printed and the process traps, so that
// libFuzzer keeps the input.
#include <js/Array.h>
#include <js/CallAndConstruct.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "core/binding.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/util.h"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t* data, size_t size));

namespace kesh {
namespace fuzz {

namespace {

// The one target of this process, for libFuzzer's plain-function callback.
Environment* target_env = nullptr;
JS::PersistentRooted<JS::Value>* target = nullptr;

int RunOne(const uint8_t* data, size_t size) {
  JSContext* cx = target_env->cx();
  JS::RootedObject buffer(cx, Buffer::Copy(target_env, reinterpret_cast<const char*>(data), size));
  CHECK(buffer != nullptr);
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*buffer);
  JS::RootedValue fn(cx, *target), rval(cx);
  if (!JS_CallFunctionValue(cx, nullptr, fn, args, &rval)) {
    ReportPendingException(cx);
    fflush(nullptr);
    // The signal libFuzzer reports with the input (the engine keeps SIGILL and SIGSEGV).
    raise(SIGABRT);
  }
  return 0;
}

// run(fn, args)
bool Run(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  bool is_array = false;
  if (!args.get(0).isObject() || !JS::IsCallable(&args[0].toObject()) ||
      !args.get(1).isObject() || !JS::IsArrayObject(cx, args[1], &is_array) || !is_array)
    return ThrowTypeError(cx, "run(fn, args) takes a function and an array of strings");
  JS::RootedObject list(cx, &args[1].toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, list, &length)) return false;
  std::vector<std::string> strings;
  for (uint32_t i = 0; i < length; i++) {
    JS::RootedValue v(cx);
    if (!JS_GetElement(cx, list, i, &v)) return false;
    Utf8Value text(cx, v);
    if (!text.ok()) return false;
    strings.emplace_back(text.get(), text.length());
  }
  std::vector<char*> vector;
  for (std::string& s : strings) vector.push_back(&s[0]);
  vector.push_back(nullptr);
  int count = static_cast<int>(strings.size());
  char** argv = vector.data();

  target_env = Environment::GetCurrent(cx);
  target = new JS::PersistentRooted<JS::Value>(cx, args[0]);
  args.rval().setInt32(LLVMFuzzerRunDriver(&count, &argv, RunOne));
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "run", Run);
}

BuiltinBinding binding("fuzz", Initialize);

}  // namespace

}  // namespace fuzz
}  // namespace kesh
