// Two connected test stream handles over a local socket pair, and helpers for write requests
// and reading everything that arrives.
var common = require('../../common');
var binding = process.binding('test_stream_wrap');
var WriteWrap = process.binding('stream_wrap').WriteWrap;

exports.TestStream = binding.TestStream;
exports.binding = binding;
exports.UV_EOF = process.binding('uv').UV_EOF;

// [writer, reader, writerFd, readerFd]; `sendBuffer` shrinks the writer's send buffer.
exports.pair = function(sendBuffer) {
  var fds = binding.socketpair();
  if (sendBuffer) binding.setSendBufferSize(fds[0], sendBuffer);
  var a = new binding.TestStream(false), b = new binding.TestStream(false);
  common.equal(a.open(fds[0]), 0);
  common.equal(b.open(fds[1]), 0);
  return [a, b, fds[0], fds[1]];
};

// A write request whose completion must come `completions` times (default 0).
exports.writeRequest = function(oncomplete, completions) {
  var req = new WriteWrap();
  req.async = false;
  req.oncomplete = common.mustCall(oncomplete, completions || 0);
  return req;
};

// Reads from `handle` until `length` bytes arrived, then calls done(buffer).
exports.readAll = function(handle, length, done) {
  var chunks = [], got = 0;
  handle.onread = function(nread, buffer) {
    if (nread < 0) common.fail('read failed or ended early: ' + nread);
    chunks.push(buffer);
    got += nread;
    if (got > length) common.fail('read ' + got + ' bytes, expected ' + length);
    if (got === length) {
      handle.readStop();
      done(Buffer.concat(chunks, got));
    }
  };
  common.equal(handle.readStart(), 0);
};

// A buffer of `length` bytes with a repeating, position-dependent pattern.
exports.pattern = function(length, seed) {
  var b = new Buffer(length);
  for (var i = 0; i < length; i++) b[i] = (i * 31 + (seed | 0)) & 0xff;
  return b;
};
