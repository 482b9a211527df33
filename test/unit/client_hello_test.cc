// The ClientHello parser: the fields it reports from real-shaped records, fed whole and in
// every split, and the records it gives up on without reading past its input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/client_hello.h"

namespace {

using kesh::ClientHelloParser;
using Bytes = std::vector<uint8_t>;

// Appends n in network byte order, so 300 becomes 01 2c. Higher bits are dropped, so n must stay
// below 65536.
void Put16(Bytes* out, size_t n) {
  out->push_back(static_cast<uint8_t>(n >> 8));
  out->push_back(static_cast<uint8_t>(n));
}

Bytes Extension(uint16_t type, const Bytes& body) {
  Bytes out;
  Put16(&out, type);
  Put16(&out, body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Builds the extension from the inside out because each length prefix counts what follows it. For
// "example.org" the entry is 1 + 2 + 11 = 14 bytes, the body with its list length is 16, and the
// extension with its type and length is 20.
Bytes ServerNames(const std::vector<std::string>& names) {
  Bytes list;
  for (const std::string& name : names) {
    list.push_back(0);
    Put16(&list, name.size());
    list.insert(list.end(), name.begin(), name.end());
  }
  Bytes body;
  Put16(&body, list.size());
  body.insert(body.end(), list.begin(), list.end());
  return Extension(0, body);
}

// A TLS record holding a handshake message of `type`.
Bytes Record(const Bytes& session_id, const Bytes& extensions, uint8_t type = 1,
             size_t padding = 0) {
  // The three zeros hold the place of the message length, which is known only once the extensions
  // have been added. The two threes are the protocol version.
  Bytes hello = {type, 0, 0, 0, 3, 3};
  hello.insert(hello.end(), 32, 0x11);  // random
  hello.push_back(static_cast<uint8_t>(session_id.size()));
  hello.insert(hello.end(), session_id.begin(), session_id.end());
  Put16(&hello, 2);
  hello.push_back(0x13);
  hello.push_back(0x01);
  hello.push_back(1);  // compression methods
  hello.push_back(0);
  Bytes ext = extensions;
  // Padding goes in as one more extension of type 21, so the record grows while staying well
  // formed.
  if (padding) {
    Bytes pad(padding, 0);
    Bytes p = Extension(21, pad);
    ext.insert(ext.end(), p.begin(), p.end());
  }
  Put16(&hello, ext.size());
  hello.insert(hello.end(), ext.begin(), ext.end());
  // The length leaves out the four bytes of the message header itself. With no session id and no
  // extensions the message is 47 bytes, so 43 is stored here, whereas the record header below
  // stores 47.
  size_t body = hello.size() - 4;
  hello[1] = static_cast<uint8_t>(body >> 16);
  hello[2] = static_cast<uint8_t>(body >> 8);
  hello[3] = static_cast<uint8_t>(body);
  Bytes record = {22, 3, 1};
  Put16(&record, hello.size());
  record.insert(record.end(), hello.begin(), hello.end());
  return record;
}

// What the callbacks saw. They are counted instead of flagged, so that a hello or an end reported
// twice is caught.
struct Outcome {
  int hellos = 0;
  int ends = 0;
  std::string session_id;
  std::string servername;
  bool ticket = false;
  bool ocsp = false;
};

// Copies the fields into strings, because the bytes given to the parser are freed after each step
// of the loop in Parse.
void OnHello(void* arg, const ClientHelloParser::ClientHello& hello) {
  auto* out = static_cast<Outcome*>(arg);
  out->hellos++;
  out->session_id.assign(reinterpret_cast<const char*>(hello.session_id), hello.session_size);
  // The pointer is null when no host name was sent, and the outcome then keeps its empty string.
  if (hello.servername)
    out->servername.assign(reinterpret_cast<const char*>(hello.servername),
                           hello.servername_size);
  out->ticket = hello.has_ticket;
  out->ocsp = hello.ocsp_request;
}

void OnEnd(void* arg) { static_cast<Outcome*>(arg)->ends++; }

// Feeds the growing prefix of `input` in pieces of `step` bytes, as the socket delivers it.
Outcome Parse(const Bytes& input, size_t step) {
  Outcome out;
  ClientHelloParser parser;
  parser.Start(OnHello, OnEnd, &out);
  // Each call passes everything received so far, not just the new piece. With 52 bytes in steps of
  // 7 the parser sees 7, 14 and so on up to 49, then 52. The loop ends early once the parser has
  // paused on a hello or given up.
  for (size_t n = step; !parser.IsEnded() && !parser.IsPaused(); n += step) {
    size_t avail = n < input.size() ? n : input.size();
    // A copy of exactly the bytes received, so that a read past them is seen by tools.
    Bytes received(input.begin(), input.begin() + avail);
    parser.Parse(received.data(), received.size());
    if (avail == input.size()) break;
  }
  // After a hello the parser waits for its owner. End lets it finish and run OnEnd, so both
  // outcomes are expected to show one end.
  if (parser.IsPaused()) parser.End();
  return out;
}

struct Case {
  const char* name;
  Bytes input;
  int hellos;
  std::string session_id, servername;
  bool ticket, ocsp;
};

TEST(ClientHelloParser, Fields) {
  Bytes ocsp_body = {1, 0, 0, 0, 0};
  Bytes both;
  for (const Bytes& e : {ServerNames({"example.org"}), Extension(5, ocsp_body),
                         Extension(35, Bytes{1, 2, 3})}) both.insert(both.end(), e.begin(), e.end());
  // An empty ticket extension does not count as a ticket, but an extension of type 41 does. A
  // message of another type is still reported as one hello, with empty fields. The largest record
  // carries 48 + 17 + 16304 = 16369 bytes after its header, just under the TLS limit of 16384.
  std::vector<Case> cases = {
      {"plain", Record(Bytes(), Bytes()), 1, "", "", false, false},
      {"session id", Record(Bytes(32, 'S'), Bytes()), 1, std::string(32, 'S'), "", false, false},
      {"every extension", Record(Bytes{'i', 'd'}, both), 1, "id", "example.org", true, true},
      {"last host name wins", Record(Bytes(), ServerNames({"first.test", "second.test"})), 1, "",
       "second.test", false, false},
      {"empty ticket", Record(Bytes(), Extension(35, Bytes())), 1, "", "", false, false},
      {"TLS 1.3 resumption offer", Record(Bytes(), Extension(41, Bytes{0, 1, 2})), 1, "", "",
       true, false},
      {"not a hello", Record(Bytes(), Bytes(), 2), 1, "", "", false, false},
      {"record of the largest size", Record(Bytes{'x'}, ServerNames({"big.test"}), 1, 16300), 1,
       "x", "big.test", false, false},
  };
  for (const Case& c : cases) {
    // The whole record at once, then single bytes, which stop at every possible boundary, then two
    // sizes that cut through fields. The outcome must be the same for all of them.
    for (size_t step : {c.input.size(), size_t{1}, size_t{7}, size_t{4096}}) {
      Outcome out = Parse(c.input, step);
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(step));
      EXPECT_EQ(out.hellos, c.hellos);
      EXPECT_EQ(out.ends, 1);
      EXPECT_EQ(out.session_id, c.session_id);
      EXPECT_EQ(out.servername, c.servername);
      EXPECT_EQ(out.ticket, c.ticket);
      EXPECT_EQ(out.ocsp, c.ocsp);
    }
  }
}

// Records the parser leaves to OpenSSL: it ends without a hello.
TEST(ClientHelloParser, GivesUp) {
  Bytes ssl2 = {0x80, 0x2e, 0x01, 0x03, 0x01, 0, 0, 0, 0};
  // A session id may have at most 32 bytes, so 33 is one too many.
  Bytes long_id = Record(Bytes(33, 'L'), Bytes());
  Bytes bad_version = Record(Bytes(), Bytes());
  // Index 9 is the major version: 5 bytes of record header and 4 of message header come before it.
  bad_version[9] = 4;
  Bytes too_long = {22, 3, 1, 0x40, 0x05};  // frame length 16389
  // All the announced bytes are supplied, so the parser must refuse the length itself and cannot
  // merely be waiting for more input.
  too_long.resize(16389 + 5, 0);
  Bytes truncated_extension = Record(Bytes(), ServerNames({"cut.test"}));
  truncated_extension[3] = 0;
  // The record is 69 bytes, so the new frame length is 69 - 5 - 3 = 61 and matches the shortened
  // data. The frame is thus complete, but the extension inside still claims the three bytes cut
  // off its end.
  truncated_extension[4] = static_cast<uint8_t>(truncated_extension.size() - 5 - 3);
  truncated_extension.resize(truncated_extension.size() - 3);
  for (const Bytes& input : {ssl2, long_id, bad_version, too_long, truncated_extension}) {
    Outcome out = Parse(input, input.size());
    EXPECT_EQ(out.hellos, 0);
    EXPECT_EQ(out.ends, 1);
  }
}

}  // namespace
