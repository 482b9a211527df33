// The native Buffer API and StringBytes, in an engine of their own.
#include "buffer/buffer.h"

#include <gtest/gtest.h>
#include <js/ArrayBuffer.h>
#include <js/GCAPI.h>
#include <uv.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "buffer/string_bytes.h"
#include "engine_fixture.h"

namespace kesh {
namespace {

class BufferTest : public EngineFixture {
 protected:
  // The explicit length keeps zero bytes, which a plain C string conversion would cut at.
  std::string Bytes(JSObject* buffer) {
    return std::string(Buffer::Data(buffer), Buffer::Length(buffer));
  }

  // Converts a string value to UTF-8 so that it can be compared with byte literals. A failed
  // conversion yields an empty string, which then shows up as a mismatch in the caller.
  std::string Text(JS::HandleValue v) {
    EXPECT_TRUE(v.isString());
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx(), JS::RootedString(cx(), v.toString()));
    return chars ? chars.get() : "";
  }
};

TEST_F(BufferTest, NewCopyUse) {
  JS::RootedObject fresh(cx(), Buffer::New(env_.get(), 100));
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(Buffer::HasInstance(fresh));
  EXPECT_EQ(Buffer::Length(fresh), 100u);

  JS::RootedObject copy(cx(), Buffer::Copy(env_.get(), "abc", 3));
  ASSERT_TRUE(copy);
  EXPECT_EQ(Bytes(copy), "abc");

  // The block comes from malloc and the test does not free it, since Use takes ownership.
  char* block = static_cast<char*>(malloc(4));
  memcpy(block, "wxyz", 4);
  JS::RootedObject used(cx(), Buffer::Use(env_.get(), block, 4));
  ASSERT_TRUE(used);
  EXPECT_EQ(Buffer::Data(used), block);  // taken over, not copied
  EXPECT_EQ(Bytes(used), "wxyz");

  // A zero length with a real block must still produce a buffer object, not a null result.
  JS::RootedObject empty(cx(), Buffer::Use(env_.get(), static_cast<char*>(malloc(1)), 0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(Buffer::Length(empty), 0u);

  JS::RootedObject plain(cx(), JS_NewPlainObject(cx()));
  EXPECT_FALSE(Buffer::HasInstance(plain));
  EXPECT_FALSE(Buffer::HasInstance(JS::UndefinedHandleValue));
}

// Native code holds raw pointers into buffers, so the address must survive a moving collector.
// Eight bytes is small enough that an engine could keep them inside the object itself, where
// compaction would move them.
TEST_F(BufferTest, DataStaysPutAcrossCollections) {
  JS::RootedObject small(cx(), Buffer::Copy(env_.get(), "12345678", 8));
  ASSERT_TRUE(small);
  char* before = Buffer::Data(small);
  for (int i = 0; i < 3; i++) {
    // The zones must be scheduled before the collection is started. The shrinking mode is the one
    // that may compact the heap and move objects.
    JS::PrepareForFullGC(cx());
    JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
  }
  EXPECT_EQ(Buffer::Data(small), before);
  EXPECT_EQ(Bytes(small), "12345678");
}

struct Released {
  int calls = 0;
  char* data = nullptr;
};

TEST_F(BufferTest, FreeCallbackRunsOnTheLoopAfterCollection) {
  // Static storage keeps the hint valid however late the callback runs. The lambda has no
  // captures, so the hint is its only way to reach this record.
  static Released released;
  char* block = static_cast<char*>(malloc(64));
  {
    // The root lives in an inner scope. Once it closes, nothing here keeps the buffer alive and
    // the next collection can reclaim it.
    JS::RootedObject buffer(
        cx(), Buffer::New(env_.get(), block, 64,
                          [](char* data, void* hint) {
                            static_cast<Released*>(hint)->calls++;
                            static_cast<Released*>(hint)->data = data;
                            free(data);
                          },
                          &released));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Buffer::Data(buffer), block);
    EXPECT_TRUE(env_->using_smalloc_alloc_cb());
  }
  JS::PrepareForFullGC(cx());
  JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
  // The collector may release the block on a thread of its own; the callback waits for the
  // loop, which a timer keeps turning.
  uv_timer_t timer;
  uv_timer_init(uv_default_loop(), &timer);
  uv_timer_start(&timer, [](uv_timer_t*) {}, 10, 10);
  // UV_RUN_ONCE blocks until something happens, and the 10 ms repeating timer makes sure something
  // does. A hundred turns therefore limit the wait to roughly a second if the callback does not
  // come.
  for (int i = 0; i < 100 && released.calls == 0; i++) uv_run(uv_default_loop(), UV_RUN_ONCE);
  // Closing a handle finishes on a later turn of the loop. The timer is on the stack, so the extra
  // run must complete the close before this function returns.
  uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
  uv_run(uv_default_loop(), UV_RUN_NOWAIT);
  EXPECT_EQ(released.calls, 1);
  EXPECT_EQ(released.data, block);
}

TEST_F(BufferTest, StringBytesBothWays) {
  // Each row pairs raw bytes with the string they decode to. For example, ASCII masks e9 to 69,
  // which is 'i', and UCS2 reads 61 00 ac 20 in little-endian order as 'a' and U+20AC. That row
  // passes an explicit length because of its embedded zero byte.
  struct Case {
    encoding enc;
    std::string bytes;
    const char* text;  // UTF-8 of the string
  } cases[] = {
      {UTF8, "h\xc3\xa9\xe2\x82\xac", "h\xc3\xa9\xe2\x82\xac"},
      {BINARY, "\xe9", "\xc3\xa9"},
      {ASCII, "\xe9", "i"},
      {HEX, "\x01\xab", "01ab"},
      {BASE64, "hello", "aGVsbG8="},
      {UCS2, std::string("a\0\xac\x20", 4), "a\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    JS::RootedValue text(cx());
    ASSERT_TRUE(StringBytes::Encode(cx(), c.bytes.data(), c.bytes.size(), c.enc, &text)) << c.enc;
    EXPECT_EQ(Text(text), c.text) << c.enc;
    if (c.enc == ASCII) continue;  // masking loses the high bit
    // Size must be exact, while StorageSize need only be an upper bound. For "aGVsbG8=" the
    // padding has to be discounted: 8 / 4 * 3 - 1 = 5.
    EXPECT_EQ(StringBytes::Size(cx(), text, c.enc), c.bytes.size()) << c.enc;
    EXPECT_LE(StringBytes::Size(cx(), text, c.enc), StringBytes::StorageSize(cx(), text, c.enc));
    // The longest row needs 6 bytes, so no write is cut short here; the next test covers
    // truncation.
    char out[16];
    int chars = -1;
    size_t n = StringBytes::Write(cx(), out, sizeof out, text, c.enc, &chars);
    EXPECT_EQ(std::string(out, n), c.bytes) << c.enc;
    EXPECT_GE(chars, 0);
  }
  JS::RootedValue buffer(cx());
  ASSERT_TRUE(StringBytes::Encode(cx(), "xy", 2, BUFFER, &buffer));
  ASSERT_TRUE(Buffer::HasInstance(buffer));
  EXPECT_EQ(Bytes(&buffer.toObject()), "xy");
  const char* data = nullptr;
  size_t length = 0;
  EXPECT_TRUE(StringBytes::GetExternalParts(cx(), buffer, &data, &length));
  EXPECT_EQ(std::string(data, length), "xy");
}

TEST_F(BufferTest, CharactersWrittenCountsUnitsConsumed) {
  // "a" U+20AC U+1F600: 1 + 3 + 4 bytes, 1 + 1 + 2 units.
  JS::RootedValue text(cx());
  ASSERT_TRUE(StringBytes::Encode(cx(), "a\xe2\x82\xac\xf0\x9f\x98\x80", 8, UTF8, &text));
  char out[8];
  int chars = 0;
  // 'a' and U+20AC take 4 bytes. The last character would need 8 in all, so with room for 7 it is
  // left out whole instead of being split.
  EXPECT_EQ(StringBytes::Write(cx(), out, 7, text, UTF8, &chars), 4u);
  EXPECT_EQ(chars, 2);
  // Five bytes hold two complete 16-bit units, and the odd byte stays unused.
  EXPECT_EQ(StringBytes::Write(cx(), out, 5, text, UCS2, &chars), 4u);
  EXPECT_EQ(chars, 2);
  JS::RootedValue hex(cx());
  ASSERT_TRUE(StringBytes::Encode(cx(), "\x01\x02\x03", 3, HEX, &hex));
  // Two output bytes consume four hex digits of "010203".
  EXPECT_EQ(StringBytes::Write(cx(), out, 2, hex, HEX, &chars), 2u);
  EXPECT_EQ(chars, 4);
}

// HEX is passed as the default, so names that are not recognised come back as HEX. The near misses
// "utf16" and "utf-16lee" show that the whole name must match, while letter case does not matter.
TEST_F(BufferTest, ParseEncodingNames) {
  struct Case {
    const char* name;
    encoding enc;
  } cases[] = {{"utf8", UTF8},     {"UTF-8", UTF8},     {"ascii", ASCII}, {"Base64", BASE64},
               {"ucs2", UCS2},     {"UCS-2", UCS2},     {"utf16le", UCS2}, {"utf-16le", UCS2},
               {"binary", BINARY}, {"buffer", BUFFER},  {"HEX", HEX},     {"utf16", HEX},
               {"", HEX},          {"utf-16lee", HEX}};
  for (const Case& c : cases) {
    JS::RootedValue name(cx(), JS::StringValue(JS_NewStringCopyZ(cx(), c.name)));
    EXPECT_EQ(ParseEncoding(cx(), name, HEX), c.enc) << c.name;
  }
  JS::RootedValue number(cx(), JS::Int32Value(1));
  // A value that is not a string gives the default without being converted.
  EXPECT_EQ(ParseEncoding(cx(), number, UTF8), UTF8);
}

}  // namespace
}  // namespace kesh
