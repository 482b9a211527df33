// The crypto binding: OpenSSL's digests, MACs, ciphers, signatures, key agreement and random
// bytes for the crypto module.
#include "crypto/crypto_binding.h"

#include "core/binding.h"
#include "core/runtime.h"
#include "core/util.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// Builds the script-visible crypto binding by running each part's Define function on one target
// object and then adding two constants that reflect the runtime's SSL options.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject,
                void*) {
  // Comes before the Define calls, so that none of them runs ahead of the OpenSSL setup.
  InitCryptoOnce();
  const RuntimeOptions& options = runtime().options;
  // The chain stops at the first part that returns false, so `target` may then hold only the parts
  // before it.
  return DefineSecureContext(cx, target) && DefineConnection(cx, target) &&
         DefineCipherBase(cx, target) &&
         DefineDiffieHellman(cx, target) && DefineECDH(cx, target) && DefineHmac(cx, target) &&
         DefineHash(cx, target) && DefineSignVerify(cx, target) && DefineCertificate(cx, target) &&
         DefineSetEngine(cx, target) && DefinePBKDF2(cx, target) &&
         DefineRandomBytes(cx, target) && DefineAlgorithmLists(cx, target) &&
         DefinePublicKeyCipher(cx, target) && DefineTimingSafeEqual(cx, target) &&
         DefineConstant(cx, target, "SSL3_ENABLE", options.ssl3_enable) &&
         DefineConstant(cx, target, "SSL2_ENABLE", options.ssl2_enable);
}

BuiltinBinding binding("crypto", Initialize);

}  // namespace

}  // namespace crypto
}  // namespace kesh
