/*
 * Makes a proxy that looks in the C library's environment on access and keeps no copy, so changes
 * made by native code show up in script, and script's changes are seen by getenv and by child
 * processes that inherit the environment. Reads pass through Lookup and writes through Store,
 * which share Name for turning property ids into variable names. Ids that Lookup does not find go
 * to a plain target object, whose prototype supplies the usual methods.
 */
#include "os/process_env.h"

#include <js/Proxy.h>
#include <js/Wrapper.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"

extern char** environ;

namespace kesh {

namespace {

// Names are the environment's variables; anything else (symbols, `hasOwnProperty`,
// `toString`) falls through to an ordinary empty object.
class EnvHandler : public js::ForwardingProxyHandler {
 public:
  // Only the address matters: the engine compares it to tell proxy families apart.
  static const char kFamily;
  constexpr EnvHandler() : js::ForwardingProxyHandler(&kFamily) {}

  bool getOwnPropertyDescriptor(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
                                JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> desc)
      const override {
    JS::RootedValue value(cx);
    bool found = false;
    if (!Lookup(cx, id, &value, &found)) return false;
    if (!found) return ForwardingProxyHandler::getOwnPropertyDescriptor(cx, proxy, id, desc);
    // All three attributes are on, as for a property made by plain assignment; Object.keys, for
    // one, skips non-enumerable ones.
    desc.set(mozilla::Some(JS::PropertyDescriptor::Data(
        value, {JS::PropertyAttribute::Configurable, JS::PropertyAttribute::Enumerable,
                JS::PropertyAttribute::Writable})));
    return true;
  }

  bool defineProperty(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
                      JS::Handle<JS::PropertyDescriptor> desc,
                      JS::ObjectOpResult& result) const override {
    // Symbols and descriptors without a value have no environment form, so they are defined on the
    // target.
    if (!id.isString() || !desc.hasValue())
      return ForwardingProxyHandler::defineProperty(cx, proxy, id, desc, result);
    return Store(cx, id, desc.value(), result);
  }

  bool ownPropertyKeys(JSContext* cx, JS::HandleObject, JS::MutableHandleIdVector props) const override {
    for (char** entry = environ; entry && *entry; entry++) {
      // Only the first `=` separates: `A=b=c` yields the key `A`. An entry without one is taken
      // whole.
      const char* eq = strchr(*entry, '=');
      size_t len = eq ? static_cast<size_t>(eq - *entry) : strlen(*entry);
      JS::RootedString name(cx, NewStringFromUtf8(cx, *entry, len));
      JS::RootedId id(cx);
      if (!name || !JS_StringToId(cx, name, &id) || !props.append(id)) return false;
    }
    return true;
  }

  bool getOwnEnumerablePropertyKeys(JSContext* cx, JS::HandleObject proxy,
                                    JS::MutableHandleIdVector props) const override {
    // ownPropertyKeys lists nothing but enumerable variables, so no filtering is needed.
    return ownPropertyKeys(cx, proxy, props);
  }

  bool enumerate(JSContext* cx, JS::HandleObject proxy, JS::MutableHandleIdVector props) const override {
    return ownPropertyKeys(cx, proxy, props);
  }

  bool delete_(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
               JS::ObjectOpResult& result) const override {
    std::string name;
    if (!Name(cx, id, &name)) return false;
    if (name.empty() || !getenv(name.c_str())) return result.failCantDelete();
    unsetenv(name.c_str());
    return result.succeed();
  }

  bool has(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* bp) const override {
    JS::RootedValue value(cx);
    if (!Lookup(cx, id, &value, bp)) return false;
    // Lookup has already set `*bp`; the target is asked only when the environment has no such
    // name, which is how `'toString' in process.env` becomes true.
    return *bp || ForwardingProxyHandler::has(cx, proxy, id, bp);
  }

  bool hasOwn(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* bp) const override {
    JS::RootedValue value(cx);
    if (!Lookup(cx, id, &value, bp)) return false;
    return *bp || ForwardingProxyHandler::hasOwn(cx, proxy, id, bp);
  }

  bool get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
           JS::MutableHandleValue vp) const override {
    bool found = false;
    if (!Lookup(cx, id, vp, &found)) return false;
    return found || ForwardingProxyHandler::get(cx, proxy, receiver, id, vp);
  }

  bool set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue v,
           JS::HandleValue receiver, JS::ObjectOpResult& result) const override {
    // Ids that are not strings, such as symbols, are set on the target.
    if (!id.isString()) return ForwardingProxyHandler::set(cx, proxy, id, v, receiver, result);
    return Store(cx, id, v, result);
  }

 private:
  // The variable's name, or "" for ids that are not strings.
  static bool Name(JSContext* cx, JS::HandleId id, std::string* name) {
    if (!id.isString()) return true;
    JS::RootedString s(cx, id.toString());
    Utf8Value text(cx, s);
    if (!text.ok()) return false;
    *name = text.get();
    return true;
  }

  static bool Lookup(JSContext* cx, JS::HandleId id, JS::MutableHandleValue value, bool* found) {
    *found = false;
    std::string name;
    if (!Name(cx, id, &name)) return false;
    if (name.empty()) return true;
    const char* text = getenv(name.c_str());
    // Null means unset; an entry `A=` gives an empty text instead, so it counts as found.
    if (!text) return true;
    JSString* s = NewStringFromUtf8(cx, text, strlen(text));
    if (!s) return false;
    value.setString(s);
    *found = true;
    return true;
  }

  static bool Store(JSContext* cx, JS::HandleId id, JS::HandleValue v, JS::ObjectOpResult& result) {
    std::string name;
    if (!Name(cx, id, &name)) return false;
    Utf8Value value(cx, v);
    if (!value.ok()) return false;
    // Both conversions have succeeded here, so a failed one leaves the environment unchanged; the
    // 1 lets setenv replace an existing value.
    setenv(name.c_str(), *value, 1);
    return result.succeed();
  }
};

const char EnvHandler::kFamily = 0;
// One handler serves every proxy, as it holds no state.
const EnvHandler kEnvHandler;

}  // namespace

JSObject* NewProcessEnvObject(JSContext* cx) {
  JS::RootedObject target(cx, JS_NewPlainObject(cx));
  if (!target) return nullptr;
  // The target travels in the proxy's private slot, where ForwardingProxyHandler looks for the
  // object to forward to.
  JS::RootedValue priv(cx, JS::ObjectValue(*target));
  js::ProxyOptions options;
  JS::RootedObject proto(cx, JS::GetRealmObjectPrototype(cx));
  return js::NewProxyObject(cx, &kEnvHandler, priv, proto, options);
}

}  // namespace kesh
