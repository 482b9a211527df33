/*
 * Picks the session id, server name, ticket and OCSP flags out of the first record of a TLS
 * connection. Parse is given the same growing input each time: ParseRecordHeader fixes the
 * record's length, and ParseHeader waits for the whole record before it walks the hello and its
 * extensions. What they gather in the members goes to the hello callback, after which the parser
 * stays paused until End. Input that can't be read goes straight to End, whose callback lets the
 * owner carry on.
 */
#include "crypto/client_hello.h"

namespace kesh {

namespace {

enum : uint8_t { kChangeCipherSpec = 20, kApplicationData = 23, kClientHello = 1 };
enum : uint16_t {
  kServerName = 0,
  kStatusRequest = 5,
  kSessionTicket = 35,
  kPreSharedKey = 41,  // a TLS 1.3 resumption offer: the ticket travels here
};
constexpr uint8_t kServernameHostname = 0;
constexpr uint8_t kStatusRequestOCSP = 1;
constexpr size_t kRandomSize = 32;
constexpr size_t kMaxSessionIdSize = 32;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

void ClientHelloParser::Reset() {
  frame_len_ = 0;
  body_offset_ = 0;
  extension_offset_ = 0;
  session_size_ = 0;
  session_id_ = nullptr;
  servername_size_ = 0;
  servername_ = nullptr;
  ocsp_request_ = false;
  tls_ticket_size_ = 0xFFFF;
  tls_ticket_ = nullptr;
  has_psk_ = false;
}

void ClientHelloParser::Start(OnHelloCb on_hello, OnEndCb on_end, void* arg) {
  if (!IsEnded()) return;
  Reset();
  state_ = kWaiting;
  on_hello_ = on_hello;
  on_end_ = on_end;
  cb_arg_ = arg;
}

void ClientHelloParser::End() {
  if (state_ == kEnded) return;
  state_ = kEnded;
  // The state and the stored callback change before the call, so a nested End returns at once and
  // a Start made inside the callback keeps its new callbacks.
  OnEndCb cb = on_end_;
  on_end_ = nullptr;
  if (cb) cb(cb_arg_);
}

void ClientHelloParser::Parse(const uint8_t* data, size_t avail) {
  switch (state_) {
    case kWaiting:
      if (!ParseRecordHeader(data, avail)) break;
      [[fallthrough]];
    // Later calls enter here while the record is incomplete; frame_len_ and body_offset_ are kept
    // from the header read earlier.
    case kTLSHeader:
      ParseHeader(data, avail);
      break;
    case kPaused:
    case kEnded:
    case kSSL2Header:
      break;
  }
}

bool ClientHelloParser::ParseRecordHeader(const uint8_t* data, size_t avail) {
  if (avail < kHeaderSize) return false;
  if (data[0] < kChangeCipherSpec || data[0] > kApplicationData) {
    End();
    return false;
  }
  frame_len_ = Read16(data + 3);
  state_ = kTLSHeader;
  body_offset_ = kHeaderSize;
  if (frame_len_ > kMaxFrameLength) {
    End();
    return false;
  }
  return true;
}

void ClientHelloParser::ParseHeader(const uint8_t* data, size_t avail) {
  // The whole record first, whatever its size.
  if (body_offset_ + frame_len_ > avail) return;
  // The body must hold the handshake header and the client version.
  if (frame_len_ < 6) return End();
  const uint8_t* body = data + body_offset_;
  bool tls = body[4] == 3 && body[5] <= 3;
  bool ssl2 = body[4] == 0 && body[5] == 2;
  if (!tls && !ssl2) return End();

  if (body[0] == kClientHello) {
    // Only the record's bytes count, even when more arrived behind it.
    size_t end = body_offset_ + frame_len_;
    if (!ParseTLSClientHello(data, end) || session_id_ == nullptr ||
        session_size_ > kMaxSessionIdSize ||
        session_id_ + session_size_ > data + end)
      return End();
  }

  ClientHello hello;
  hello.session_size = session_size_;
  hello.session_id = session_id_;
  // An empty session ticket extension only announces support, so it doesn't count as a ticket.
  hello.has_ticket = has_psk_ || (tls_ticket_ != nullptr && tls_ticket_size_ != 0);
  hello.servername_size = static_cast<uint8_t>(servername_size_);
  hello.servername = servername_;
  hello.ocsp_request = ocsp_request_;
  // Paused comes before the callback, because the callback may call End, and setting the state
  // afterwards would undo that.
  state_ = kPaused;
  on_hello_(cb_arg_, hello);
}

void ClientHelloParser::ParseExtension(uint16_t type, const uint8_t* data, size_t len) {
  switch (type) {
    case kServerName: {
      if (len < 2) break;
      size_t list_end = 2 + Read16(data);
      if (list_end > len || list_end == 2 || len < 5) break;
      if (data[2] != kServernameHostname) break;
      // Entries from offset 2: type (1), name length (2), name. The last host name wins.
      for (size_t offset = 3; offset + 2 <= list_end;) {
        // For "a.com" the list length is 8 and list_end is 10: the name length 5 is read at offset
        // 3, the name starts at 5, and offset 10 ends the walk.
        uint16_t name_len = Read16(data + offset);
        offset += 2;
        if (offset + name_len > len) break;
        servername_size_ = name_len;
        servername_ = data + offset;
        offset += name_len;
        if (offset >= list_end || data[offset] != kServernameHostname) break;
        offset++;
      }
      break;
    }
    case kStatusRequest:
      if (len > 4 && data[0] == kStatusRequestOCSP) ocsp_request_ = true;
      break;
    case kSessionTicket:
      tls_ticket_size_ = static_cast<uint16_t>(len);
      tls_ticket_ = data;
      break;
    case kPreSharedKey:
      has_psk_ = len > 0;
      break;
    default:
      break;
  }
}

bool ClientHelloParser::ParseTLSClientHello(const uint8_t* data, size_t avail) {
  const size_t b = body_offset_;
  // Skips type (1), length (3), version (2) and the random. With b at 5 the session length is at
  // 43; an empty session id puts the cipher length at 44, and 4 bytes of ciphers put the
  // compression length at 50.
  size_t session_offset = b + 6 + kRandomSize;
  if (session_offset + 1 >= avail) return false;
  session_size_ = data[session_offset];
  session_id_ = data + session_offset + 1;

  size_t cipher_offset = session_offset + 1 + session_size_;
  if (cipher_offset + 1 >= avail) return false;
  size_t cipher_len = Read16(data + cipher_offset);

  size_t comp_offset = cipher_offset + 2 + cipher_len;
  if (comp_offset >= avail) return false;
  size_t comp_len = data[comp_offset];

  extension_offset_ = comp_offset + 1 + comp_len;
  if (extension_offset_ > avail) return false;
  if (extension_offset_ == avail) return true;  // no extensions

  // Skip the two bytes of the extensions' total length and walk them.
  size_t offset = extension_offset_ + 2;
  while (offset < avail) {
    if (offset + 4 > avail) return false;
    uint16_t type = Read16(data + offset);
    size_t len = Read16(data + offset + 2);
    offset += 4;
    if (offset + len > avail) return false;
    ParseExtension(type, data + offset, len);
    offset += len;
  }
  // False when a single byte follows the compression methods: the skipped length field then runs
  // past the end.
  return offset <= avail;
}

}  // namespace kesh
