/*
 * Queues bytes in a circular list of chunks and exposes that queue to OpenSSL as a BIO. Writes
 * fill the chunk at the write head and move on when it is full; reads drain from the read head and
 * follow behind. The BIO callbacks at the end find the ring through the BIO's data pointer and
 * call the same methods that C++ callers use directly. Whatever adds or removes bytes must keep
 * length_ in step, because Read and IndexOf trust it to bound their walk over the chunks.
 */
#include "crypto/kesh_bio.h"

#include <algorithm>
#include <cstring>

#include "core/util.h"

namespace kesh {

BIO* KeshBIO::New() { return BIO_new(Method()); }

KeshBIO* KeshBIO::FromBIO(BIO* bio) {
  auto* ring = static_cast<KeshBIO*>(BIO_get_data(bio));
  CHECK(ring != nullptr);
  return ring;
}

KeshBIO::~KeshBIO() {
  if (!read_head_) return;
  Chunk* chunk = read_head_->next;
  // The head is deleted last because its address marks the end of the walk.
  while (chunk != read_head_) {
    Chunk* next = chunk->next;
    delete chunk;
    chunk = next;
  }
  delete read_head_;
}

// Makes sure there is somewhere to write next, but moves no head after the first chunk exists:
// once the write head is full, the chunk after it is empty when this returns. The hint only sizes
// new chunks, so a reused spare may be smaller and Write has to loop.
void KeshBIO::TryAllocateForWrite(size_t hint) {
  if (!write_head_) {
    write_head_ = new Chunk(std::max(initial_, hint));
    write_head_->next = write_head_;
    read_head_ = write_head_;
    return;
  }
  if (write_head_->write_pos < write_head_->capacity) return;
  Chunk* next = write_head_->next;
  if (next != read_head_ && next->write_pos == 0) return;  // a spare to reuse
  // Linked in right after the write head, which keeps list order equal to byte order even when the
  // following chunk still holds unread data.
  Chunk* chunk = new Chunk(std::max(kMinChunkSize, hint));
  chunk->next = next;
  write_head_->next = chunk;
}

void KeshBIO::AdvanceWriteHead() {
  write_head_ = write_head_->next;
  // Chunks fully read before the new write head are emptied for reuse.
  while (read_head_ != write_head_ && read_head_->read_pos == read_head_->write_pos) {
    read_head_->read_pos = read_head_->write_pos = 0;
    read_head_ = read_head_->next;
  }
}

void KeshBIO::Write(const char* data, size_t size) {
  TryAllocateForWrite(size);
  size_t left = size;
  while (left > 0) {
    // With a fresh ring, writing 1000 bytes and then 500 puts 24 of the 500 into the first
    // 1024-byte chunk and 476 into a new one of 16384. Room is 0 when an earlier write ended
    // exactly at the capacity; that pass copies nothing and just moves on.
    size_t room = write_head_->capacity - write_head_->write_pos;
    size_t n = std::min(left, room);
    memcpy(write_head_->data + write_head_->write_pos, data, n);
    write_head_->write_pos += n;
    length_ += n;
    data += n;
    left -= n;
    if (left == 0) break;
    CHECK(write_head_->write_pos == write_head_->capacity);
    // Must come before the advance, which would otherwise step onto a chunk with unread data.
    TryAllocateForWrite(left);
    AdvanceWriteHead();
  }
}

size_t KeshBIO::Read(char* out, size_t size) {
  size_t total = std::min(size, length_);
  size_t left = total;
  size_t offset = 0;
  while (left > 0) {
    size_t avail = read_head_->write_pos - read_head_->read_pos;
    size_t n = std::min(left, avail);
    if (out) memcpy(out + offset, read_head_->data + read_head_->read_pos, n);
    read_head_->read_pos += n;
    offset += n;
    left -= n;
    if (read_head_->read_pos == read_head_->write_pos) {
      // A drained chunk starts again at offset 0, so its whole capacity is writable. The read head
      // never passes the write head, where the next bytes will arrive.
      read_head_->read_pos = read_head_->write_pos = 0;
      if (read_head_ != write_head_) read_head_ = read_head_->next;
    }
  }
  length_ -= total;
  FreeEmpty();
  return total;
}

// The chunks after the write head and before the read head hold no data. The first of them stays
// as the spare and the rest are deleted, after which the spare is linked back to the read head.
void KeshBIO::FreeEmpty() {
  if (!write_head_) return;
  Chunk* spare = write_head_->next;
  if (spare == read_head_) return;
  Chunk* chunk = spare->next;
  while (chunk != read_head_) {
    CHECK(chunk->write_pos == chunk->read_pos);
    Chunk* next = chunk->next;
    delete chunk;
    chunk = next;
  }
  spare->next = read_head_;
}

char* KeshBIO::Peek(size_t* size) {
  if (!read_head_) {
    *size = 0;
    return nullptr;
  }
  *size = read_head_->write_pos - read_head_->read_pos;
  return read_head_->data + read_head_->read_pos;
}

// Nothing is consumed here; the caller can drop the bytes afterwards with a Read whose out is
// null.
size_t KeshBIO::PeekMultiple(char** out, size_t* sizes, size_t* count) {
  size_t max = *count;
  size_t total = 0;
  size_t filled = 0;
  Chunk* chunk = read_head_;
  while (chunk && filled < max) {
    size_t n = chunk->write_pos - chunk->read_pos;
    if (n == 0) break;
    out[filled] = chunk->data + chunk->read_pos;
    sizes[filled] = n;
    total += n;
    filled++;
    // Without this stop a full ring would be walked round again and its chunks listed twice.
    if (chunk == write_head_) break;
    chunk = chunk->next;
  }
  *count = filled;
  return total;
}

char* KeshBIO::PeekWritable(size_t* size) {
  TryAllocateForWrite(*size);
  size_t room = write_head_->capacity - write_head_->write_pos;
  if (*size == 0 || room <= *size) *size = room;
  return write_head_->data + write_head_->write_pos;
}

// Counts on write_pos being where PeekWritable left it, so no read, write or reset may come in
// between.
void KeshBIO::Commit(size_t size) {
  write_head_->write_pos += size;
  length_ += size;
  CHECK(write_head_->write_pos <= write_head_->capacity);
  TryAllocateForWrite(0);
  if (write_head_->write_pos == write_head_->capacity) AdvanceWriteHead();
}

size_t KeshBIO::IndexOf(char byte, size_t limit) {
  size_t max = std::min(limit, length_);
  size_t offset = 0;
  Chunk* chunk = read_head_;
  while (offset < max) {
    size_t n = std::min(chunk->write_pos - chunk->read_pos, max - offset);
    const char* start = chunk->data + chunk->read_pos;
    if (const void* found = memchr(start, byte, n))
      return offset + static_cast<size_t>(static_cast<const char*>(found) - start);
    offset += n;
    chunk = chunk->next;
  }
  return max;
}

void KeshBIO::Reset() {
  if (!read_head_) return;
  // Ends even when each chunk holds data, since an emptied chunk meets the exit test once the walk
  // comes round to it. The chunks are kept for reuse.
  while (read_head_->read_pos != read_head_->write_pos) {
    length_ -= read_head_->write_pos - read_head_->read_pos;
    read_head_->read_pos = read_head_->write_pos = 0;
    read_head_ = read_head_->next;
  }
  write_head_ = read_head_;
  CHECK(length_ == 0);
}

// --- the BIO method table ----------------------------------------------------------------

int KeshBIO::BIOWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  if (size <= 0) return 0;
  FromBIO(bio)->Write(data, static_cast<size_t>(size));
  return size;
}

int KeshBIO::BIORead(BIO* bio, char* out, int size) {
  BIO_clear_retry_flags(bio);
  KeshBIO* ring = FromBIO(bio);
  size_t n = size > 0 ? ring->Read(out, static_cast<size_t>(size)) : 0;
  if (n > 0) return static_cast<int>(n);
  // With -1 the retry flag tells OpenSSL that more may come; with 0 the flag stays clear and the
  // read counts as the end of the data.
  if (ring->eof_return_ != 0) BIO_set_retry_read(bio);
  return ring->eof_return_;
}

int KeshBIO::BIOPuts(BIO* bio, const char* str) {
  return BIOWrite(bio, str, static_cast<int>(strlen(str)));
}

int KeshBIO::BIOGets(BIO* bio, char* out, int size) {
  KeshBIO* ring = FromBIO(bio);
  if (ring->Length() == 0 || size <= 0) return 0;
  auto limit = static_cast<size_t>(size);
  size_t i = ring->IndexOf('\n', limit);
  // Take the line feed along when it is there; always leave room for the terminating zero.
  if (i < limit && i < ring->Length()) i++;
  // For "ab\ncd", size 10 gives "ab\n" and returns 3. Size 3 gives "ab" and returns 2, leaving the
  // line feed for the next call.
  if (i == limit) i--;
  ring->Read(out, i);
  out[i] = '\0';
  return static_cast<int>(i);
}

long KeshBIO::BIOCtrl(BIO* bio, int cmd, long num, void* ptr) {
  KeshBIO* ring = FromBIO(bio);
  switch (cmd) {
    case BIO_CTRL_RESET:
      ring->Reset();
      return 1;
    case BIO_CTRL_EOF:
      return ring->Length() == 0 ? 1 : 0;
    case BIO_CTRL_INFO:
      // The data may be spread over several chunks, so there is no single pointer to hand out.
      if (ptr) *static_cast<void**>(ptr) = nullptr;
      return static_cast<long>(ring->Length());
    case BIO_CTRL_GET_CLOSE:
      return BIO_get_shutdown(bio);
    case BIO_CTRL_SET_CLOSE:
      BIO_set_shutdown(bio, static_cast<int>(num));
      return 1;
    case BIO_CTRL_PENDING:
      return static_cast<long>(ring->Length());
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_C_SET_BUF_MEM:
      // A negated string literal is false, so reaching this fails the CHECK; the ring has no
      // BUF_MEM behind it.
      CHECK(!"Can't use SET_BUF_MEM_PTR with KeshBIO");
      return 0;
    case BIO_C_GET_BUF_MEM_PTR:
      CHECK(!"Can't use GET_BUF_MEM_PTR with KeshBIO");
      return 0;
    case BIO_C_SET_BUF_MEM_EOF_RETURN:
      ring->eof_return_ = static_cast<int>(num);
      return 1;
    default:
      return 0;
  }
}

int KeshBIO::BIOCreate(BIO* bio) {
  BIO_set_data(bio, new KeshBIO());
  BIO_set_init(bio, 1);
  BIO_set_shutdown(bio, 1);
  return 1;
}

int KeshBIO::BIODestroy(BIO* bio) {
  if (!bio) return 0;
  // With the close flag cleared through BIO_CTRL_SET_CLOSE, the ring outlives its BIO and has to
  // be deleted elsewhere.
  if (BIO_get_shutdown(bio)) {
    delete static_cast<KeshBIO*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
  }
  return 1;
}

const BIO_METHOD* KeshBIO::Method() {
  // Made once; OpenSSL keeps pointers to it in every BIO, so it is never freed.
  static const BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_MEM, "kesh.js SSL buffer");
    CHECK(m != nullptr);
    BIO_meth_set_write(m, BIOWrite);
    BIO_meth_set_read(m, BIORead);
    BIO_meth_set_puts(m, BIOPuts);
    BIO_meth_set_gets(m, BIOGets);
    BIO_meth_set_ctrl(m, BIOCtrl);
    BIO_meth_set_create(m, BIOCreate);
    BIO_meth_set_destroy(m, BIODestroy);
    return m;
  }();
  return method;
}

}  // namespace kesh
