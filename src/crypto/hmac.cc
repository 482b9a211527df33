// Hmac: a keyed message authentication code over one digest, set up by init.
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <unordered_map>

#include "buffer/buffer.h"
#include "buffer/string_bytes.h"
#include "core/base_object.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/input_data.h"
#include "crypto/openssl_util.h"
#include "crypto/wrapper.h"

namespace kesh {
namespace crypto {

namespace {

using MacCtxPointer = std::unique_ptr<EVP_MAC_CTX, FreeWith<EVP_MAC_CTX, EVP_MAC_CTX_free>>;

// A fresh HMAC over `md`, without a key. Setting the digest looks it up by name each time, so
// one context per digest is kept set up and copied (loop thread only).
MacCtxPointer NewHmacContext(const EVP_MD* md) {
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  static std::unordered_map<const EVP_MD*, EVP_MAC_CTX*> prepared;
  auto it = prepared.find(md);
  if (it == prepared.end()) {
    MacCtxPointer ctx(EVP_MAC_CTX_new(mac));
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST,
                                         const_cast<char*>(EVP_MD_get0_name(md)), 0),
        OSSL_PARAM_construct_end()};
    if (!ctx || EVP_MAC_CTX_set_params(ctx.get(), params) != 1) return nullptr;
    it = prepared.emplace(md, ctx.release()).first;
  }
  return MacCtxPointer(EVP_MAC_CTX_dup(it->second));
}

class Hmac : public BaseObject {
 public:
  static const JSClass kClass;

  Hmac(Environment* env, JS::HandleObject object) : BaseObject(env, object) { MakeWeak(); }

  // init(algorithm, key)
  static bool Init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Hmac* hmac = UnwrapThis<Hmac>(cx, args);
    if (!hmac) return false;
    if (!args.get(0).isString()) return ThrowError(cx, "Must give hashtype string as argument");
    if (!Buffer::HasInstance(args.get(1))) return ThrowTypeError(cx, "Not a buffer");
    Utf8Value name(cx, args[0]);
    if (!name.ok()) return false;
    const EVP_MD* md = FindDigest(*name);
    if (!md) return ThrowError(cx, "Unknown message digest");
    MacCtxPointer ctx = NewHmacContext(md);
    // An empty key is a key of no bytes, not an absent one (which would keep an earlier key).
    static const unsigned char kEmpty[1] = {0};
    size_t key_length = Buffer::Length(args[1]);
    const unsigned char* key =
        key_length ? reinterpret_cast<const unsigned char*>(Buffer::Data(args[1])) : kEmpty;
    if (!ctx || EVP_MAC_init(ctx.get(), key, key_length, nullptr) != 1) {
      ERR_clear_error();
      return ThrowError(cx, "Unknown message digest");
    }
    hmac->ctx_ = std::move(ctx);
    args.rval().setUndefined();
    return true;
  }

  // update(data, encoding)
  static bool Update(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Hmac* hmac = UnwrapThis<Hmac>(cx, args);
    if (!hmac) return false;
    InputData input;
    if (!input.Init(cx, args.get(0), args.get(1))) return false;
    if (!hmac->ctx_ || EVP_MAC_update(hmac->ctx_.get(), input.data(), input.size()) != 1)
      return ThrowTypeError(cx, "HmacUpdate fail");
    args.rval().setUndefined();
    return true;
  }

  // digest(encoding) -> string or Buffer; empty when init was never called or digest already was
  static bool Digest(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Hmac* hmac = UnwrapThis<Hmac>(cx, args);
    if (!hmac) return false;
    encoding enc = ParseEncoding(cx, args.get(0), BUFFER);
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (hmac->ctx_) {
      bool ok = EVP_MAC_final(hmac->ctx_.get(), mac, &length, sizeof mac) == 1;
      hmac->ctx_.reset();
      if (!ok) return ThrowCryptoError(cx, ERR_get_error());
    }
    return StringBytes::Encode(cx, reinterpret_cast<char*>(mac), length, enc, args.rval());
  }

 private:
  MacCtxPointer ctx_;  // null until init and after digest
};

const JSClass Hmac::kClass = MakeWrapperClass("Hmac");

const JSFunctionSpec kMethods[] = {
    JS_FN("init", Hmac::Init, 2, JSPROP_ENUMERATE),
    JS_FN("update", Hmac::Update, 2, JSPROP_ENUMERATE),
    JS_FN("digest", Hmac::Digest, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineHmac(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &Hmac::kClass, NewWrapper<Hmac>, 0, kMethods, &proto);
}

}  // namespace crypto
}  // namespace kesh
