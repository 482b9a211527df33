// Script compilation for the library: ContextifyScript compiles once and runs in this context.
#include <js/CompilationAndEvaluation.h>
#include <js/experimental/JSStencil.h>
#include <js/SourceText.h>

#include <string>

#include "base_object.h"
#include "binding.h"
#include "errors.h"
#include "util.h"

namespace kesh {

namespace {

// Holds source compiled to a stencil, which belongs to no global, so New parses once and each
// RunInThisContext call makes a fresh script from it.
class ContextifyScript : public BaseObject {
 public:
  ContextifyScript(Environment* env, JS::HandleObject object, RefPtr<JS::Stencil> stencil,
                   std::string filename)
      : BaseObject(env, object), stencil_(std::move(stencil)), filename_(std::move(filename)) {
    MakeWeak();
  }

  static const JSClass kClass;

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Environment* env = Environment::GetCurrent(cx);
    JS::RootedObject obj(cx, NewWrapperObject(cx, &kClass, args));
    if (!obj) return false;
    Utf8Value code(cx, args.get(0));
    if (!code.ok()) return false;
    std::string filename = "evalmachine.<anonymous>";
    if (!FilenameOption(cx, args.get(1), &filename)) return false;
    JS::CompileOptions opts(cx);
    opts.setFileAndLine(filename.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    // Borrowed means the text points into `code`, which therefore has to stay alive until
    // compilation ends.
    if (!text.init(cx, code.get(), code.length(), JS::SourceOwnership::Borrowed)) return false;
    // Registered before compiling, so the source is recorded even when compilation then fails.
    RegisterScriptSource(filename, std::string(code.get(), code.length()));
    RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, opts, text);
    if (!stencil) return false;
    // Created only after compilation has succeeded, so script never receives a wrapper without a
    // stencil. The pointer is not kept here: later calls find the instance through the wrapper
    // with UnwrapThis.
    new ContextifyScript(env, obj, std::move(stencil), filename);
    args.rval().setObject(*obj);
    return true;
  }

  static bool RunInThisContext(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ContextifyScript* self = UnwrapThis<ContextifyScript>(cx, args);
    if (!self) return false;
    JS::CompileOptions opts(cx);
    opts.setFileAndLine(self->filename_.c_str(), 1);
    JS::InstantiateOptions iopts(opts);
    // Only instantiation happens here, with no parsing. The script runs in the current global, and
    // the value of its last expression statement becomes the return value.
    JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, iopts, self->stencil_));
    if (!script) return false;
    return JS_ExecuteScript(cx, script, args.rval());
  }

 private:
  // The filename of the options argument: a string, or an object's `filename`.
  static bool FilenameOption(JSContext* cx, JS::HandleValue options, std::string* out) {
    // Starts as the argument itself, which covers the plain string form; an object replaces it
    // with its property, whose getter may throw.
    JS::RootedValue name(cx, options);
    if (options.isObject()) {
      JS::RootedObject o(cx, &options.toObject());
      if (!JS_GetProperty(cx, o, "filename", &name)) return false;
    }
    // Anything else, such as a missing argument or `{filename: 5}`, is not an error: `*out` keeps
    // the caller's default.
    if (!name.isString()) return true;
    Utf8Value text(cx, name);
    if (!text.ok()) return false;
    *out = text.get();
    return true;
  }

  RefPtr<JS::Stencil> stencil_;
  // Kept because the options built for each run need the name again.
  std::string filename_;
};

const JSClass ContextifyScript::kClass = MakeWrapperClass("ContextifyScript");

const JSFunctionSpec kScriptMethods[] = {
    JS_FN("runInThisContext", ContextifyScript::RunInThisContext, 1, JSPROP_ENUMERATE), JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &ContextifyScript::kClass, ContextifyScript::New, 2,
                            kScriptMethods, &proto) != nullptr;
}

// Constructed during static initialization, which ties the binding name to Initialize without a
// call from elsewhere in these sources.
BuiltinBinding binding("contextify", Initialize);

}  // namespace

}  // namespace kesh
