// Reads the first TLS record a server receives, before OpenSSL does, for the session id, the
// requested server name, the session-ticket flag and the OCSP status request: script can then
// resume a session from its own cache or pick a certificate before the handshake goes on.
//
// The parser never raises an error: input it cannot read simply ends it, and OpenSSL, which
// sees the same bytes next, reports the problem. Every read is bounded by the bytes given.
#ifndef KESH_CRYPTO_CLIENT_HELLO_H_
#define KESH_CRYPTO_CLIENT_HELLO_H_

#include <cstddef>
#include <cstdint>

namespace kesh {

class ClientHelloParser {
 public:
  // Pointers into the parser's input, valid only during the hello callback.
  struct ClientHello {
    uint8_t session_size = 0;
    const uint8_t* session_id = nullptr;
    bool has_ticket = false;
    uint8_t servername_size = 0;
    const uint8_t* servername = nullptr;
    bool ocsp_request = false;
  };
  using OnHelloCb = void (*)(void* arg, const ClientHello& hello);
  using OnEndCb = void (*)(void* arg);

  // The largest record body the parser accepts (a record of 2^14 bytes plus slack).
  static constexpr size_t kMaxFrameLength = 16388;
  static constexpr size_t kHeaderSize = 5;

  // Only when ended: clears what was gathered and waits for a record.
  void Start(OnHelloCb on_hello, OnEndCb on_end, void* arg);
  // Feeds the whole input received so far, from its first byte.
  void Parse(const uint8_t* data, size_t avail);
  // Ends the parser; the end callback runs once.
  void End();

  bool IsEnded() const { return state_ == kEnded; }
  bool IsPaused() const { return state_ == kPaused; }
  // Bytes of the whole first record once its header was read, else 0.
  size_t RecordSize() const { return state_ == kTLSHeader ? body_offset_ + frame_len_ : 0; }

 private:
  enum ParseState { kWaiting, kTLSHeader, kSSL2Header, kPaused, kEnded };

  bool ParseRecordHeader(const uint8_t* data, size_t avail);
  void ParseHeader(const uint8_t* data, size_t avail);
  bool ParseTLSClientHello(const uint8_t* data, size_t avail);
  void ParseExtension(uint16_t type, const uint8_t* data, size_t len);
  void Reset();

  ParseState state_ = kEnded;
  OnHelloCb on_hello_ = nullptr;
  OnEndCb on_end_ = nullptr;
  void* cb_arg_ = nullptr;
  size_t frame_len_ = 0;
  size_t body_offset_ = 0;
  size_t extension_offset_ = 0;
  uint8_t session_size_ = 0;
  const uint8_t* session_id_ = nullptr;
  uint16_t servername_size_ = 0;
  const uint8_t* servername_ = nullptr;
  bool ocsp_request_ = false;
  uint16_t tls_ticket_size_ = 0xFFFF;
  const uint8_t* tls_ticket_ = nullptr;
  bool has_psk_ = false;
};

}  // namespace kesh

#endif  // KESH_CRYPTO_CLIENT_HELLO_H_
