// setEngine: makes an OpenSSL engine, built in or loaded from a shared library, the default
// for some kinds of algorithm.
//
// Engines are deprecated in OpenSSL 3 in favour of providers, which cannot stand in for them
// here: an engine is chosen by id or library path and made the default per kind.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/engine.h>
#include <openssl/err.h>

#include <string>

#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// The engine `id`, or the shared library at path `id` loaded through the dynamic engine.
ENGINE* LoadEngine(const char* id) {
  if (ENGINE* engine = ENGINE_by_id(id)) return engine;
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  if (!dynamic) return nullptr;
  if (ENGINE_ctrl_cmd_string(dynamic, "SO_PATH", id, 0) != 1 ||
      ENGINE_ctrl_cmd_string(dynamic, "LOAD", nullptr, 0) != 1) {
    ENGINE_free(dynamic);
    return nullptr;
  }
  return dynamic;
}

// setEngine(id, flags)
bool SetEngine(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() < 2 || !args[0].isString() || !args[1].isNumber())
    return ThrowTypeError(cx, "Bad parameter");
  Utf8Value id(cx, args[0]);
  if (!id.ok()) return false;
  uint32_t flags = 0;
  if (!JS::ToUint32(cx, args[1], &flags)) return false;
  ClearErrorOnReturn clear;
  ENGINE* engine = LoadEngine(*id);
  if (!engine) {
    unsigned long err = ERR_get_error();
    if (err != 0) return ThrowCryptoError(cx, err);
    return ThrowError(cx, ("Engine \"" + std::string(*id) + "\" was not found").c_str());
  }
  int ok = ENGINE_set_default(engine, flags);
  ENGINE_free(engine);
  if (!ok) return ThrowCryptoError(cx, ERR_get_error());
  args.rval().setUndefined();
  return true;
}

}  // namespace

bool DefineSetEngine(JSContext* cx, JS::HandleObject target) {
  return SetMethod(cx, target, "setEngine", SetEngine, 2);
}

}  // namespace crypto
}  // namespace kesh
