// Certificate: the signed public key and challenge (SPKAC) that browsers' key generation sends.
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>

#include "buffer/buffer.h"
#include "core/base_object.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/openssl_util.h"
#include "crypto/wrapper.h"

namespace kesh {
namespace crypto {

namespace {

using SPKIPointer = std::unique_ptr<NETSCAPE_SPKI, FreeWith<NETSCAPE_SPKI, NETSCAPE_SPKI_free>>;

// The script methods keep no state and do not look at `this`: each passes its arguments to Decode
// and works on the result. A wrong argument throws, while an SPKAC that cannot be decoded leaves
// spki null and becomes an ordinary result, false or the empty string.
class Certificate : public BaseObject {
 public:
  static const JSClass kClass;

  Certificate(Environment* env, JS::HandleObject object) : BaseObject(env, object) { MakeWeak(); }

  // verifySpkac(spkac) -> boolean
  static bool VerifySpkac(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SPKIPointer spki;
    if (!Decode(cx, args, &spki)) return false;
    bool ok = false;
    if (spki) {
      EVPKeyPointer key(X509_PUBKEY_get(spki->spkac->pubkey));
      // The signature is checked with the key carried inside the SPKAC, so true shows only that
      // the signer held the matching private key. NETSCAPE_SPKI_verify gives 0 for a mismatch and
      // can give a negative value on error, hence the test for > 0.
      ok = key && NETSCAPE_SPKI_verify(spki.get(), key.get()) > 0;
    }
    args.rval().setBoolean(ok);
    return true;
  }

  // exportPublicKey(spkac) -> PEM public key, or '' when the SPKAC cannot be read
  static bool ExportPublicKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SPKIPointer spki;
    if (!Decode(cx, args, &spki)) return false;
    if (!spki) return ReturnEmpty(cx, args);
    EVPKeyPointer key(NETSCAPE_SPKI_get_pubkey(spki.get()));
    BIOPointer bio(BIO_new(BIO_s_mem()));
    if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1)
      return ReturnEmpty(cx, args);
    char* data = nullptr;
    // data points into memory owned by bio, so it may be used only while bio is in scope.
    long length = BIO_get_mem_data(bio.get(), &data);
    return ReturnCopy(cx, args, data, length);
  }

  // exportChallenge(spkac) -> the challenge, or '' when the SPKAC cannot be read
  static bool ExportChallenge(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SPKIPointer spki;
    if (!Decode(cx, args, &spki)) return false;
    if (!spki) return ReturnEmpty(cx, args);
    const ASN1_IA5STRING* challenge = spki->spkac->challenge;
    const char* data = reinterpret_cast<const char*>(ASN1_STRING_get0_data(challenge));
    // An ASN.1 string carries its own length, which bounds the scan. The challenge ends earlier at
    // a zero byte, so the four bytes a, b, 0, c give length 2.
    size_t length = data ? strnlen(data, ASN1_STRING_length(challenge)) : 0;
    return ReturnCopy(cx, args, data, length);
  }

 private:
  // The SPKAC argument, decoded; `spki` stays null for an empty or unreadable one.
  static bool Decode(JSContext* cx, const JS::CallArgs& args, SPKIPointer* spki) {
    if (args.length() < 1) return ThrowTypeError(cx, "Missing argument");
    if (!Buffer::HasInstance(args[0])) return ThrowTypeError(cx, "Not a buffer");
    size_t length = Buffer::Length(args[0]);
    // NETSCAPE_SPKI_b64_decode takes an int and measures the text with strlen when the length is 0
    // or less, so such lengths must not reach it. The return value is still true, since false
    // would mean a pending exception.
    if (length == 0 || length > INT32_MAX) return true;
    ClearErrorOnReturn clear;
    spki->reset(NETSCAPE_SPKI_b64_decode(Buffer::Data(args[0]), static_cast<int>(length)));
    return true;
  }

  static bool ReturnEmpty(JSContext* cx, const JS::CallArgs& args) {
    args.rval().setString(JS_GetEmptyString(cx));
    return true;
  }
};

const JSClass Certificate::kClass = MakeWrapperClass("Certificate");

const JSFunctionSpec kMethods[] = {
    JS_FN("verifySpkac", Certificate::VerifySpkac, 1, JSPROP_ENUMERATE),
    JS_FN("exportPublicKey", Certificate::ExportPublicKey, 1, JSPROP_ENUMERATE),
    JS_FN("exportChallenge", Certificate::ExportChallenge, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineCertificate(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &Certificate::kClass, NewWrapper<Certificate>, 0, kMethods,
                            &proto);
}

}  // namespace crypto
}  // namespace kesh
