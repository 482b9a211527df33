// An OpenSSL BIO kept in memory as a ring of growable chunks. The TLS layer gives each SSL one
// for encrypted input (the socket reads straight into it) and one for encrypted output (its
// chunks go to the socket without copying); used on its own it queues cleartext.
//
// Chunks form a circular list. Between the read head and the write head, in list order, lie
// exactly Length() readable bytes; every chunk keeps read position <= write position <=
// capacity. Empty chunks beyond one spare are freed after reads.
#ifndef KESH_CRYPTO_KESH_BIO_H_
#define KESH_CRYPTO_KESH_BIO_H_

#include <openssl/bio.h>

#include <cstddef>

namespace kesh {

class KeshBIO {
 public:
  // A new BIO that owns a fresh ring; freed with BIO_free.
  static BIO* New();
  // The ring inside a BIO made by New.
  static KeshBIO* FromBIO(BIO* bio);

  KeshBIO() = default;
  ~KeshBIO();
  KeshBIO(const KeshBIO&) = delete;
  KeshBIO& operator=(const KeshBIO&) = delete;

  // Size of the first chunk; effective only before anything was written.
  void SetInitialSize(size_t size) { initial_ = size; }

  // Copies up to `size` bytes into `out` (discards them when out is null); returns the count.
  size_t Read(char* out, size_t size);
  void Write(const char* data, size_t size);
  // The readable bytes of the read head's chunk.
  char* Peek(size_t* size);
  // Up to *count (pointer, size) pairs, one per chunk with data; *count becomes the number
  // filled. Returns their total.
  size_t PeekMultiple(char** out, size_t* sizes, size_t* count);
  // Room for direct writes: up to *size bytes (the whole room of the chunk when *size is 0
  // or the room is smaller). Commit declares how many were written.
  char* PeekWritable(size_t* size);
  void Commit(size_t size);
  // Offset of the first `byte` within the first min(limit, Length()) bytes, or that bound.
  size_t IndexOf(char byte, size_t limit);
  void Reset();
  size_t Length() const { return length_; }

  // What a read of an empty BIO returns: -1 (try again later) unless set to 0 (end).
  int eof_return() const { return eof_return_; }

  static constexpr size_t kMinChunkSize = 16384;

 private:
  struct Chunk {
    explicit Chunk(size_t size) : capacity(size), data(new char[size]) {}
    ~Chunk() { delete[] data; }
    size_t read_pos = 0;
    size_t write_pos = 0;
    const size_t capacity;
    Chunk* next = nullptr;
    char* const data;
  };

  void TryAllocateForWrite(size_t hint);
  // After the write head filled up: moves it on, and the read head past chunks read out.
  void AdvanceWriteHead();
  void FreeEmpty();

  static int BIOWrite(BIO* bio, const char* data, int size);
  static int BIORead(BIO* bio, char* out, int size);
  static int BIOPuts(BIO* bio, const char* str);
  static int BIOGets(BIO* bio, char* out, int size);
  static long BIOCtrl(BIO* bio, int cmd, long num, void* ptr);
  static int BIOCreate(BIO* bio);
  static int BIODestroy(BIO* bio);
  static const BIO_METHOD* Method();

  size_t initial_ = 1024;
  size_t length_ = 0;
  int eof_return_ = -1;
  Chunk* read_head_ = nullptr;
  Chunk* write_head_ = nullptr;
};

}  // namespace kesh

#endif  // KESH_CRYPTO_KESH_BIO_H_
