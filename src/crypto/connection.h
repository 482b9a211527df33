// Connection: an OpenSSL SSL between two memory rings that script drives by hand, for the
// secure pair. Script feeds encrypted bytes in (encIn) and takes them out (encOut), and
// likewise for cleartext (clearIn, clearOut); nothing here touches a socket.
//
// Failures of OpenSSL are never thrown: they are left on the object as `error`, and the
// close notify state as `sentShutdown` and `receivedShutdown`, for script to look at after
// each call.
#ifndef KESH_CRYPTO_CONNECTION_H_
#define KESH_CRYPTO_CONNECTION_H_

#include <jsapi.h>
#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>

#include "core/async_wrap.h"
#include "crypto/client_hello.h"
#include "crypto/ssl_owner.h"

namespace kesh {
namespace crypto {

class SecureContext;

class Connection : public AsyncWrap, public SSLOwner {
 public:
  static const JSClass kClass;
  // Start of a server's input kept while its ClientHello is parsed: a whole record fits.
  static constexpr size_t kHelloBufferSize = 18432;

  Connection(Environment* env, JS::HandleObject object, SecureContext* sc, bool is_server,
             int verify_mode, const char* servername);
  ~Connection() override;

  void OnNewSession(SSL_SESSION* session) override;
  int SelectSNIContext(SSL* ssl) override;
  void OnOCSPResponse(JS::HandleValue response) override;

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EncIn(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool ClearOut(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool ClearIn(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EncOut(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool ClearPending(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EncPending(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Start(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Close(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetPeerCertificate(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetSession(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetSession(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool IsSessionReused(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool IsInitFinished(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool VerifyError(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetCurrentCipher(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EndParser(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Renegotiate(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Shutdown(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetServername(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool HasPartialRecord(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool LoadSession(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NewSessionDone(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetTLSTicket(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetNPNProtocols(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetNegotiatedProtocol(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetOCSPResponse(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool RequestOCSP(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetSNICallback(JSContext* cx, unsigned argc, JS::Value* vp);

 private:
  enum Operation { kEncIn, kClearOut, kClearIn, kEncOut };
  using BufferSlot = JS::PersistentRooted<JSObject*> SSLOwner::*;

  // A method that keeps its one argument, a Buffer, in `slot`.
  static bool KeepBuffer(JSContext* cx, unsigned argc, JS::Value* vp, BufferSlot slot);

  // Unwrap of `this` for the methods that need the SSL: throws once it was closed.
  static Connection* UnwrapOpen(JSContext* cx, const JS::CallArgs& args);
  // Runs one of the four data methods on the checked arguments.
  static bool DataMethod(JSContext* cx, unsigned argc, JS::Value* vp, Operation op);
  // The bytes waiting in one of the two memory BIOs; 0 once closed.
  static bool PendingMethod(JSContext* cx, unsigned argc, JS::Value* vp, BIO* Connection::*bio);
  int Handshake();
  // The result of an SSL call after its failure, if any, was left as `error`.
  int HandleSSLError(int result, bool zero_is_error, bool syscall_is_error);
  int HandleBIOError(BIO* bio, int result);
  bool SetError(const char* message);
  void RefreshShutdownFlags();
  // The handshake starts and ends OpenSSL reported during the last call, told to script
  // once OpenSSL has returned.
  void EmitHandshakeEvents();
  // Likewise the new session OpenSSL made, as `onnewsession`, and the server's OCSP answer,
  // as `onocspresponse`.
  void EmitSessionEvents();
  // Frees the SSL, or once OpenSSL has returned when script closes from inside it.
  void FreeSSL();

  static Connection* FromSSL(const SSL* ssl);
  static void InfoCallback(const SSL* ssl, int where, int ret);
  static int VerifyCallback(int preverify_ok, X509_STORE_CTX* ctx);
  static void OnClientHello(void* arg, const ClientHelloParser::ClientHello& hello);
  static void OnClientHelloParseEnd(void* arg);

  SSL* ssl_ = nullptr;      // null after close
  BIO* bio_read_ = nullptr;   // owned by ssl_
  BIO* bio_write_ = nullptr;  // owned by ssl_
  ClientHelloParser hello_parser_;
  uint8_t hello_data_[kHelloBufferSize];
  size_t hello_offset_ = 0;
  SSL_SESSION* new_session_ = nullptr;  // made during the last call, not yet told
  JS::PersistentRooted<JS::Value> ocsp_answer_;  // likewise; undefined when none came
  JS::PersistentRooted<JSObject*> sni_holder_;   // { onselect }
  JS::PersistentRooted<JSObject*> sni_context_;
  bool in_openssl_ = false;  // script runs from inside an SSL call (server name selection)
  bool close_pending_ = false;
  bool established_ = false;
  bool handshake_started_ = false;
  bool handshake_done_ = false;
  bool failed_ = false;  // a call failed with an engine exception pending
};

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_CONNECTION_H_
