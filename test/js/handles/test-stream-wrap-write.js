// Stream writes: whole and partial immediate writes, strings in every encoding, vectors of
// mixed chunks, and the byte counts and flags the requests carry.
var common = require('../../common');
var s = require('./socket-pair');

// A write the kernel takes whole completes at once: no request is queued, no callback.
(function() {
  var p = s.pair();
  var data = s.pattern(1000, 1);
  var req = s.writeRequest();
  common.equal(p[0].writeBuffer(req, data), 0);
  common.equal(req.async, false);
  common.equal(req.bytes, 1000);
  common.equal(p[0].writeQueueSize, 0);
  s.readAll(p[1], 1000, common.mustCall(function(got) {
    common.ok(got.equals(data));
    p[0].close();
    p[1].close();
  }));
})();

// Strings in each encoding, short (tried at once) and long (never tried at once: storage
// above what fits on the stack).
[['ascii', 'hello, world'], ['utf8', 'gr\u00fc\u00dfe \u20ac \ud83d\ude00'],
 ['ucs2', 'wide \u20ac'], ['binary', '\u00ff\u0080bin']].forEach(function(c) {
  var enc = c[0];
  [c[1], new Array(2000).join(c[1])].forEach(function(text) {
    var p = s.pair();
    var expected = new Buffer(text, enc);
    var method = { ascii: 'writeAsciiString', utf8: 'writeUtf8String',
                   ucs2: 'writeUcs2String', binary: 'writeBinaryString' }[enc];
    var bound = text.length * { ascii: 1, utf8: 3, ucs2: 2, binary: 1 }[enc];
    var queued = bound + 15 > 16384;
    var req = s.writeRequest(function(status, handle, r, error) {
      common.equal(status, 0);
      common.equal(handle, p[0]);
      common.equal(r, req);
      common.equal(error, undefined);
    }, queued ? 1 : 0);
    common.equal(p[0][method](req, text), 0);
    common.equal(req.bytes, expected.length, enc + ' bytes');
    common.equal(req.async, queued, enc + ' ' + text.length + ' queued');
    s.readAll(p[1], expected.length, common.mustCall(function(got) {
      common.ok(got.equals(expected), enc + ' bytes arrive as encoded');
      p[0].close();
      p[1].close();
    }));
  });
});

// A partly taken buffer write queues the rest; writeQueueSize counts it until completion.
(function() {
  var p = s.pair(4096);
  var data = s.pattern(1 << 20, 7);
  var req = s.writeRequest(function(status) {
    common.equal(status, 0);
    common.equal(p[0].writeQueueSize, 0);
  }, 1);
  common.equal(p[0].writeBuffer(req, data), 0);
  common.equal(req.async, true);
  common.equal(req.bytes, 1 << 20);
  common.ok(p[0].writeQueueSize > 0 && p[0].writeQueueSize < 1 << 20, 'queued the rest');
  s.readAll(p[1], 1 << 20, common.mustCall(function(got) {
    common.ok(got.equals(data));
    p[0].close();
    p[1].close();
  }));
})();

// A partly taken string write copies the rest into the request.
(function() {
  var p = s.pair(4096);
  var text = s.pattern(16000, 3).toString('binary');
  var req = s.writeRequest(function(status) { common.equal(status, 0); }, 1);
  common.equal(p[0].writeBinaryString(req, text), 0);
  common.equal(req.async, true);
  common.equal(req.bytes, 16000);
  s.readAll(p[1], 16000, common.mustCall(function(got) {
    common.ok(got.toString('binary') === text, 'the rest arrives after the part written at once');
    p[0].close();
    p[1].close();
  }));
})();

// writev: more pairs than fit on the stack, buffers small and large, strings in several
// encodings (and a number), written in array order and counted together.
(function() {
  var p = s.pair();
  var chunks = [], parts = [];
  for (var i = 0; i < 20; i++) {
    var chunk;
    switch (i % 5) {
      case 0: chunk = s.pattern(100, i); parts.push(chunk); chunks.push(chunk, 'buffer'); break;
      case 1: chunk = s.pattern(5000, i); parts.push(chunk); chunks.push(chunk, 'buffer'); break;
      case 2: parts.push(new Buffer('\u20ac' + i, 'utf8')); chunks.push('\u20ac' + i, 'utf8'); break;
      case 3:
        var hex = 'abcd' + ('0' + i).slice(-2);
        parts.push(new Buffer(hex, 'hex'));
        chunks.push(hex, 'hex');
        break;
      case 4: parts.push(new Buffer(String(i * 1000), 'binary')); chunks.push(i * 1000, 'nonsense'); break;
    }
  }
  var expected = Buffer.concat(parts);
  var req = s.writeRequest(function(status) { common.equal(status, 0); }, 1);
  common.equal(p[0].writev(req, chunks), 0);
  common.equal(req.async, true);
  common.equal(req.bytes, expected.length);
  s.readAll(p[1], expected.length, common.mustCall(function(got) {
    common.ok(got.equals(expected), 'chunks in order');
    p[0].close();
    p[1].close();
  }));
})();
