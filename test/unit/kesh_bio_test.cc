// The memory BIO of the TLS layer: the chunk ring keeps every byte in order through writes,
// reads, direct writes and peeks, and the BIO entry points behave as OpenSSL expects.
#include <gtest/gtest.h>

#include <openssl/bio.h>

#include <cstring>
#include <random>
#include <string>

#include "crypto/kesh_bio.h"

namespace {

using kesh::KeshBIO;

std::string ReadAll(KeshBIO* ring) {
  std::string out(ring->Length(), '\0');
  ring->Read(&out[0], out.size());
  return out;
}

// The chunk sizes: the first holds the first write, later ones at least 16384 bytes.
TEST(KeshBIO, ChunkSizes) {
  KeshBIO ring;
  ring.Write(std::string(5000, 'a').data(), 5000);
  size_t size = 0;
  ring.Peek(&size);
  EXPECT_EQ(size, 5000u);
  ring.Write("b", 1);
  char* pieces[4];
  size_t sizes[4];
  size_t count = 4;
  EXPECT_EQ(ring.PeekMultiple(pieces, sizes, &count), 5001u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(sizes[0], 5000u);
  EXPECT_EQ(sizes[1], 1u);
  size_t room = 0;
  ring.PeekWritable(&room);
  EXPECT_EQ(room, KeshBIO::kMinChunkSize - 1);
}

// Random writes, direct writes and reads against a plain string: the same bytes come out.
TEST(KeshBIO, KeepsOrderThroughMixedOperations) {
  std::mt19937 random(7);
  KeshBIO ring;
  ring.SetInitialSize(100);
  std::string expected;
  size_t next_byte = 0;
  auto fill = [&](char* out, size_t n) {
    for (size_t i = 0; i < n; i++) out[i] = static_cast<char>('a' + (next_byte++ % 26));
  };
  for (int step = 0; step < 5000; step++) {
    size_t n = random() % 40000;
    switch (random() % 3) {
      case 0: {
        std::string data(n, '\0');
        fill(&data[0], n);
        ring.Write(data.data(), n);
        expected += data;
        break;
      }
      case 1: {
        size_t room = n;
        char* out = ring.PeekWritable(&room);
        size_t used = room / 2 + 1 <= room ? room / 2 + 1 : room;
        fill(out, used);
        expected.append(out, used);
        ring.Commit(used);
        break;
      }
      default: {
        std::string out(n, '\0');
        size_t got = ring.Read(&out[0], n);
        ASSERT_EQ(out.substr(0, got), expected.substr(0, got));
        expected.erase(0, got);
        break;
      }
    }
    ASSERT_EQ(ring.Length(), expected.size());
  }
  EXPECT_EQ(ReadAll(&ring), expected);
}

TEST(KeshBIO, IndexOfAndReset) {
  KeshBIO ring;
  ring.SetInitialSize(4);
  ring.Write("abcd", 4);
  ring.Write("ef\ngh", 5);
  EXPECT_EQ(ring.IndexOf('\n', 100), 6u);
  EXPECT_EQ(ring.IndexOf('\n', 3), 3u);
  EXPECT_EQ(ring.IndexOf('z', 100), 9u);
  ring.Reset();
  EXPECT_EQ(ring.Length(), 0u);
  ring.Write("xy", 2);
  EXPECT_EQ(ReadAll(&ring), "xy");
}

// The BIO entry points: an empty BIO asks to retry unless told it has ended, and gets reads
// one line.
TEST(KeshBIO, BIOInterface) {
  BIO* bio = KeshBIO::New();
  ASSERT_NE(bio, nullptr);
  char buf[16];
  EXPECT_EQ(BIO_read(bio, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_retry(bio));
  EXPECT_TRUE(BIO_should_read(bio));
  BIO_set_mem_eof_return(bio, 0);
  EXPECT_EQ(BIO_read(bio, buf, sizeof buf), 0);
  EXPECT_FALSE(BIO_should_retry(bio));

  EXPECT_EQ(BIO_puts(bio, "abc\ndef"), 7);
  EXPECT_EQ(BIO_pending(bio), 7);
  EXPECT_EQ(BIO_gets(bio, buf, 10), 4);
  EXPECT_STREQ(buf, "abc\n");
  EXPECT_EQ(BIO_pending(bio), 3);
  EXPECT_EQ(BIO_eof(bio), 0);
  EXPECT_EQ(BIO_read(bio, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "def");
  EXPECT_EQ(BIO_eof(bio), 1);
  BIO_free(bio);
}

}  // namespace
