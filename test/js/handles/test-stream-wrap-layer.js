// A replacement read/write layer receives every read and write of its stream; its error text
// reaches the request; once it is gone the stream falls back to the default layer.
var common = require('../../common');
var s = require('./socket-pair');
var t = process.binding('test_wrap');

var p = s.pair();
var writerLayer = s.binding.installLayer(p[0]);
var readerLayer = s.binding.installLayer(p[1]);

// The layer writes nothing at once, so even a small write is queued through it.
var first = s.writeRequest(function(status) { common.equal(status, 0); }, 1);
common.equal(p[0].writeUtf8String(first, 'through the layer'), 0);
common.equal(first.async, true);
common.equal(first.error, undefined);
common.equal(writerLayer.written(), 17);

// Error text the layer reports travels on the request and to its completion.
writerLayer.failNextWrite();
var second = s.writeRequest(function(status, handle, req, error) {
  common.equal(error, 'test layer refused the write');
}, 1);
common.equal(p[0].writeBuffer(second, new Buffer('!')), 0);
common.equal(second.error, 'test layer refused the write');

s.readAll(p[1], 18, common.mustCall(function(got) {
  common.equal(got.toString(), 'THROUGH THE LAYER!');
  dropLayers();
}));

// Collecting the layers' objects frees them while the streams stay open.
function dropLayers() {
  writerLayer = readerLayer = null;
  setImmediate(function() {
    t.collect();
    var req = s.writeRequest();
    common.equal(p[0].writeUtf8String(req, 'plain'), 0);
    common.equal(req.async, false, 'the default layer writes at once again');
    s.readAll(p[1], 5, common.mustCall(function(got) {
      common.equal(got.toString(), 'plain');
      p[0].close();
      p[1].close();
    }));
  });
}
