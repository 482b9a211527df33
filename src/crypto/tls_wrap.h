// The TLS layer of a stream handle: it replaces the handle's read/write layer with one that
// runs an OpenSSL SSL between the socket bytes and the cleartext that script reads and
// writes. Script keeps the same handle object; the companion `TLSWrap` object carries the TLS
// controls and callbacks.
//
// Bytes flow through three rings: the socket reads straight into the encrypted input, which
// OpenSSL reads; OpenSSL writes the encrypted output, which goes to the socket (one write in
// flight at a time); cleartext that cannot be encrypted yet (handshake not done, hello parser
// paused) waits in the cleartext ring. The pump (ClearIn, ClearOut, EncOut) moves what it can;
// a pump request from inside a callback of the pump causes one more pass.
//
// Writes from script complete only once the handshake is done and everything they produced
// has reached the socket. While a socket write is in flight the TLSWrap object is held
// strongly, since the write request lives inside it.
#ifndef KESH_CRYPTO_TLS_WRAP_H_
#define KESH_CRYPTO_TLS_WRAP_H_

#include <openssl/ssl.h>
#include <uv.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async_wrap.h"
#include "crypto/client_hello.h"
#include "crypto/kesh_bio.h"
#include "crypto/ssl_owner.h"
#include "stream/stream_wrap.h"

namespace kesh {

namespace crypto {
class SecureContext;
}

class TLSCallbacks : public StreamWrapCallbacks,
                     public AsyncWrap,
                     public crypto::SSLOwner {
 public:
  enum Kind { kClient, kServer };
  static const JSClass kClass;
  // Encrypted input of a server whose ClientHello is parsed: room for a whole record.
  static constexpr size_t kServerHelloEncInSize = 16384;

  TLSCallbacks(Environment* env, JS::HandleObject object, Kind kind, StreamWrapCallbacks* old,
               crypto::SecureContext* sc, JS::HandleObject sc_object);
  ~TLSCallbacks() override;

  // The replaced stream layer.
  const char* Error() override;
  int TryWrite(uv_buf_t** bufs, size_t* count) override;
  int DoWrite(WriteWrap* w, uv_buf_t* bufs, size_t count, uv_stream_t* send_handle,
              uv_write_cb cb) override;
  void AfterWrite(WriteWrap* w) override;
  void DoAlloc(uv_handle_t* handle, size_t suggested_size, uv_buf_t* buf) override;
  void DoRead(uv_stream_t* handle, ssize_t nread, const uv_buf_t* buf,
              uv_handle_type pending) override;
  int DoShutdown(ShutdownWrap* req_wrap, uv_shutdown_cb cb) override;

  void OnNewSession(SSL_SESSION* session) override;
  int SelectSNIContext(SSL* ssl) override;
  void OnOCSPResponse(JS::HandleValue response) override;

  // wrap(handle, context, isServer) -> TLSWrap object, or null for a handle that is not a stream
  static bool Wrap(JSContext* cx, unsigned argc, JS::Value* vp);
  static const JSFunctionSpec kMethods[];

 private:
  struct WriteItem {
    WriteWrap* w;
    uv_write_cb cb;
  };

  void InitSSL();
  void Cycle();
  bool ClearIn();
  void ClearOut();
  void EncOut();
  static void EncOutCb(uv_write_t* req, int status);
  // Completes the pending writes with `status`; false when there were none.
  bool InvokeQueued(int status);
  void MovePendingWrites();
  // Script reads the connection only while it can run and the stream is there.
  bool Ready() const;
  // Feeds the hello parser all encrypted input so far.
  void ParseHello();
  // The error object (or "ZERO_RETURN" string) for an SSL call's result; undefined for none.
  // The message becomes the layer's error text when `keep_text`.
  bool GetSSLError(int status, bool keep_text, JS::MutableHandleValue error);
  void HoldStrong(bool strong);
  bool CallOptional(JS::HandleId name, const JS::HandleValueArray& args);
  // The handshake starts and ends OpenSSL reported during the last call.
  void EmitHandshakeEvents();
  bool EmitError(JS::HandleValue error);

  // Null for an SSL of another kind sharing the context (the secure pair's Connection).
  static TLSCallbacks* FromSSL(const SSL* ssl);
  static void SSLInfoCallback(const SSL* ssl, int where, int ret);
  static int VerifyCallback(int preverify_ok, X509_STORE_CTX* ctx);
  static int SelectALPNCallback(SSL* ssl, const unsigned char** out, unsigned char* outlen,
                                const unsigned char* in, unsigned int inlen, void* arg);
  static void OnClientHello(void* arg, const ClientHelloParser::ClientHello& hello);
  static void OnClientHelloParseEnd(void* arg);

  // Script methods, one per name in kMethods.
  static bool Receive(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Start(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetVerifyMode(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EnableSessionCallbacks(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EnableHelloParser(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetPeerCertificate(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetSession(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetSession(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool LoadSession(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool IsSessionReused(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool IsInitFinished(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool VerifyError(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetCurrentCipher(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetProtocol(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool EndParser(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Renegotiate(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Shutdown(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetTLSTicket(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NewSessionDone(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetOCSPResponse(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool RequestOCSP(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetMaxSendFragment(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetNegotiatedProtocol(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetNPNProtocols(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetALPNProtocols(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetALPNNegotiatedProtocol(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetServername(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetServername(JSContext* cx, unsigned argc, JS::Value* vp);

  const Kind kind_;
  SSL* ssl_ = nullptr;
  bool session_callbacks_ = false;
  bool new_session_wait_ = false;
  ClientHelloParser hello_parser_;
  // Copy of a first record that spans chunks of the encrypted input.
  std::vector<uint8_t> hello_copy_;

  JS::PersistentRooted<JSObject*> sc_object_;
  JS::PersistentRooted<JSObject*> sni_context_;
  JS::PersistentRooted<JSObject*> alpn_protos_;

  BIO* enc_in_ = nullptr;   // owned by ssl_
  BIO* enc_out_ = nullptr;  // owned by ssl_
  std::unique_ptr<KeshBIO> clear_in_;
  uv_write_t write_req_;
  size_t write_size_ = 0;
  std::vector<WriteItem> write_items_;
  std::vector<WriteItem> pending_items_;
  bool started_ = false;
  bool established_ = false;
  bool handshake_started_ = false;
  bool handshake_done_ = false;
  bool shutdown_ = false;
  bool eof_ = false;
  // TryWrite encrypted the write that DoWrite is about to be given.
  bool encrypted_ahead_ = false;
  bool held_strong_ = false;
  int cycle_depth_ = 0;
  std::string error_;           // text of the last SSL error, until Error() hands it out
  std::string handed_error_;    // what Error() returned last
  bool has_error_ = false;
};

}  // namespace kesh

#endif  // KESH_CRYPTO_TLS_WRAP_H_
