#include "zlib/zlib_stream.h"

#include <utility>

namespace kesh {
namespace zlib {

namespace {

// The first byte of every gzip member.
constexpr uint8_t kGzipMagic = 0x1f;

// zlib refuses a null output window even when it is empty.
Bytef gEmptyWindow[1];

Bytef* WindowOrEmpty(const uint8_t* p) { return p ? const_cast<Bytef*>(p) : gEmptyWindow; }

}  // namespace

bool ZStream::Init(int window_bits, int level, int mem_level, int strategy,
                   std::vector<uint8_t> dictionary) {
  flush_ = Z_NO_FLUSH;
  result_ = Z_OK;
  switch (mode_) {
    case GZIP:
    case GUNZIP: window_bits += 16; break;
    case UNZIP: window_bits += 32; break;
    case DEFLATERAW:
    case INFLATERAW: window_bits = -window_bits; break;
    default: break;
  }
  int err = compressing()
                ? deflateInit2(&strm_, level, Z_DEFLATED, window_bits, mem_level, strategy)
                : inflateInit2(&strm_, window_bits);
  if (err != Z_OK) return Fail(err, "Init error");
  initialized_ = true;
  dictionary_ = std::move(dictionary);
  return ApplyDictionary();
}

bool ZStream::ApplyDictionary() {
  if (dictionary_.empty()) return true;
  int err;
  switch (mode_) {
    case DEFLATE:
    case DEFLATERAW:
      err = deflateSetDictionary(&strm_, dictionary_.data(), dictionary_.size());
      break;
    // Raw data never asks for its dictionary, so it is set before the first byte.
    case INFLATERAW:
      err = inflateSetDictionary(&strm_, dictionary_.data(), dictionary_.size());
      break;
    default: return true;  // the other decompressors set it when the data asks
  }
  if (err != Z_OK) return Fail(err, "Failed to set dictionary");
  return true;
}

bool ZStream::Params(int level, int strategy) {
  if (mode_ != DEFLATE && mode_ != DEFLATERAW) return true;
  // The last step's windows may belong to buffers that are gone: with none, zlib changes the
  // parameters only when no input is pending, and never writes.
  SetWindows(Z_NO_FLUSH, nullptr, 0, nullptr, 0);
  int err = deflateParams(&strm_, level, strategy);
  if (err != Z_OK && err != Z_BUF_ERROR) return Fail(err, "Failed to set parameters");
  return true;
}

bool ZStream::Reset() {
  SetWindows(Z_NO_FLUSH, nullptr, 0, nullptr, 0);
  int err = Z_OK;
  switch (mode_) {
    case DEFLATE:
    case DEFLATERAW: err = deflateReset(&strm_); break;
    case INFLATE:
    case INFLATERAW: err = inflateReset(&strm_); break;
    default: break;
  }
  if (err != Z_OK) return Fail(err, "Failed to reset stream");
  return ApplyDictionary();
}

void ZStream::Close() {
  if (mode_ == NONE) return;
  if (initialized_) {
    if (compressing())
      deflateEnd(&strm_);
    else
      inflateEnd(&strm_);
  }
  mode_ = NONE;
  dictionary_.clear();
  dictionary_.shrink_to_fit();
}

void ZStream::SetWindows(int flush, const uint8_t* in, uint32_t in_len, uint8_t* out,
                         uint32_t out_len) {
  flush_ = flush;
  strm_.next_in = WindowOrEmpty(in);
  strm_.avail_in = in_len;
  strm_.next_out = WindowOrEmpty(out);
  strm_.avail_out = out_len;
  strm_.msg = nullptr;  // zlib leaves an old message in place
}

void ZStream::Step() {
  if (compressing()) {
    result_ = deflate(&strm_, flush_);
    return;
  }
  if (trailing_) {
    result_ = Z_STREAM_END;
    return;
  }
  InflateWithDictionary();
  // More gzip members may follow the first one, as gzip -d reads them; anything else after a
  // member (zero padding, say) ends the data.
  while (result_ == Z_STREAM_END && strm_.avail_in > 0 && (mode_ == GUNZIP || mode_ == UNZIP)) {
    if (strm_.next_in[0] != kGzipMagic) {
      trailing_ = true;
      return;
    }
    result_ = inflateReset(&strm_);
    if (result_ != Z_OK) return;
    InflateWithDictionary();
  }
}

void ZStream::InflateWithDictionary() {
  result_ = inflate(&strm_, flush_);
  if (result_ != Z_NEED_DICT || dictionary_.empty()) return;
  result_ = inflateSetDictionary(&strm_, dictionary_.data(), dictionary_.size());
  if (result_ == Z_OK)
    result_ = inflate(&strm_, flush_);
  else if (result_ == Z_DATA_ERROR)
    result_ = Z_NEED_DICT;  // the data wants another dictionary, which is not bad data
}

bool ZStream::StepSucceeded() {
  switch (result_) {
    case Z_OK:
    case Z_STREAM_END: return true;
    case Z_BUF_ERROR:
      // All input was given and room was left, yet the stream did not end: it was cut short.
      if (!compressing() && flush_ == Z_FINISH && strm_.avail_out != 0)
        return Fail(Z_BUF_ERROR, "unexpected end of file");
      return true;
    case Z_NEED_DICT:
      return Fail(Z_NEED_DICT, dictionary_.empty() ? "Missing dictionary" : "Bad dictionary");
    default: return Fail(result_, "Zlib error");
  }
}

bool ZStream::Fail(int code, const char* text) {
  failure_.code = code;
  failure_.message = strm_.msg ? strm_.msg : text;
  return false;
}

}  // namespace zlib
}  // namespace kesh
