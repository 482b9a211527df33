// A binding for the runtime's own tests: weak native objects and the count of live ones.
#include <cstdio>
#include <string>

#include "core/async_wrap.h"
#include "core/base_object.h"
#include "core/binding.h"
#include "kesh.h"
#include "core/util.h"

namespace kesh {

namespace {

// Weak from construction: unless keep(true) is called, the native object lives only as long as
// script can reach its wrapper, which lets a test watch the live count fall after a collection.
class TestWrap : public BaseObject {
 public:
  TestWrap(Environment* env, JS::HandleObject object) : BaseObject(env, object) { MakeWeak(); }
  static const JSClass kClass;

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject obj(cx, NewWrapperObject(cx, &kClass, args));
    if (!obj) return false;
    new TestWrap(Environment::GetCurrent(cx), obj);
    args.rval().setObject(*obj);
    return true;
  }

  // keep(true) holds the object strongly, keep(false) lets collection free it.
  static bool Keep(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TestWrap* self = UnwrapThis<TestWrap>(cx, args);
    if (!self) return false;
    // A missing argument converts to false, so keep() makes the object weak.
    if (JS::ToBoolean(args.get(0)))
      self->ClearWeak();
    else
      self->MakeWeak();
    args.rval().setUndefined();
    return true;
  }
};

const JSClass TestWrap::kClass = MakeWrapperClass("TestWrap");

// Counts every live BaseObject, not only TestWrap ones, so a test has to compare counts taken
// before and after.
bool LiveCount(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setNumber(static_cast<double>(BaseObject::live_count()));
  return true;
}

// PrepareForFullGC selects all zones for the collection that follows. Being non-incremental, it is
// not spread over slices, so its marking is done before script continues.
bool Collect(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::PrepareForFullGC(cx);
  JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

// atExit(text): prints the text on stderr from an at-exit hook.
bool AtExitPrint(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value text(cx, args.get(0));
  if (!text.ok()) return false;
  // The hook runs long after this call's Utf8Value is gone, so it gets its own heap copy of the
  // text and deletes it after printing. Printing with %s ends at the first zero byte.
  AtExit([](void* arg) {
    auto* message = static_cast<std::string*>(arg);
    fprintf(stderr, "%s\n", message->c_str());
    delete message;
  }, new std::string(text.get()));
  args.rval().setUndefined();
  return true;
}

// makeCallback(receiver, fn, ...args): the road from the loop into script, called directly.
bool MakeCallbackForTest(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedValueVector rest(cx);
  // The first two arguments are the receiver and the function, so makeCallback(o, f, 1, 2) passes
  // on 1 and 2. With fewer than three arguments the list stays empty.
  for (unsigned i = 2; i < args.length(); i++)
    if (!rest.append(args[i])) return false;
  // args.get yields undefined for a missing receiver or function. The callback's result goes
  // straight into this call's return value.
  return MakeCallback(Environment::GetCurrent(cx), args.get(0), args.get(1), rest, args.rval());
}

const JSFunctionSpec kMethods[] = {JS_FN("keep", TestWrap::Keep, 1, JSPROP_ENUMERATE), JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  // The steps run in order and stop at the first failure, which is returned to the loader of the
  // binding.
  return DefineWrapperClass(cx, target, &TestWrap::kClass, TestWrap::New, 0, kMethods, &proto) &&
         SetMethod(cx, target, "liveCount", LiveCount) && SetMethod(cx, target, "collect", Collect) &&
         SetMethod(cx, target, "atExit", AtExitPrint, 1) &&
         SetMethod(cx, target, "makeCallback", MakeCallbackForTest, 2);
}

BuiltinBinding binding("test_wrap", Initialize);

}  // namespace

}  // namespace kesh
