// The parts of the crypto binding: each defines its constructors or functions on the binding.
#ifndef KESH_CRYPTO_CRYPTO_BINDING_H_
#define KESH_CRYPTO_CRYPTO_BINDING_H_

#include <jsapi.h>

namespace kesh {
namespace crypto {

// Declares one entry point for each area of the binding, all with the same shape: it takes the
// binding object as `target` and returns false on failure. Initialize in crypto_binding.cc chains
// them with &&, so a false from one keeps the later ones from running. A new part needs its
// declaration here and its own link in that chain.
bool DefineCipherBase(JSContext* cx, JS::HandleObject target);
bool DefineHash(JSContext* cx, JS::HandleObject target);
bool DefineHmac(JSContext* cx, JS::HandleObject target);
bool DefineRandomBytes(JSContext* cx, JS::HandleObject target);
bool DefineAlgorithmLists(JSContext* cx, JS::HandleObject target);
bool DefineTimingSafeEqual(JSContext* cx, JS::HandleObject target);
bool DefinePBKDF2(JSContext* cx, JS::HandleObject target);
bool DefineSignVerify(JSContext* cx, JS::HandleObject target);
bool DefineDiffieHellman(JSContext* cx, JS::HandleObject target);
bool DefineECDH(JSContext* cx, JS::HandleObject target);
bool DefineCertificate(JSContext* cx, JS::HandleObject target);
bool DefinePublicKeyCipher(JSContext* cx, JS::HandleObject target);
bool DefineSetEngine(JSContext* cx, JS::HandleObject target);
bool DefineSecureContext(JSContext* cx, JS::HandleObject target);
bool DefineConnection(JSContext* cx, JS::HandleObject target);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_CRYPTO_BINDING_H_
