// destroy (err) on every kind of stream, and finished() reporting how each one ended.
var common = require('../../common');
var stream = require('stream');
var fs = require('fs');
var net = require('net');
var path = require('path');

function readable(opts) {
  var r = new stream.Readable(opts || {});
  r._read = function() {};
  return r;
}
function writable(opts) {
  var w = new stream.Writable(opts || {});
  w._write = function(chunk, encoding, cb) { setImmediate(cb); };
  return w;
}

// destroy (err): _destroy runs once, the error is emitted, 'close' only with emitClose.
var order = [];
var r = readable({ emitClose: true });
r._destroy = function(err, cb) {
  order.push('_destroy ' + (err && err.message));
  cb(err);
};
r.on('error', function(err) { order.push('error ' + err.message); });
r.on('close', common.mustCall(function() {
  order.push('close');
  common.deepEqual(order, ['_destroy boom', 'error boom', 'close']);
}));
common.equal(r.destroy(new Error('boom')), r);
common.equal(r.destroyed, true);
r.destroy(new Error('again'));
common.equal(r.push('late'), false, 'a destroyed stream takes no more data');

// Without emitClose no 'close'; a callback takes the error instead of 'error'.
var quiet = writable();
quiet.on('close', common.mustCall(null, 0));
quiet.on('error', common.mustCall(null, 0));
quiet.destroy(new Error('to callback'), common.mustCall(function(err) {
  common.equal(err.message, 'to callback');
}));

// Writes buffered behind one in flight fail; writes after destroy fail through the callback.
var w = writable();
w.write('one', common.mustCall());
w.write('two', common.mustCall(function(err) { common.equal(err.code, 'ERR_STREAM_DESTROYED'); }));
w.destroy();
w.write('three', common.mustCall(function(err) {
  common.equal(err.code, 'ERR_STREAM_DESTROYED');
}));
w.on('finish', common.mustCall(null, 0));
w.end();

// autoDestroy: destroyed after 'end' / 'finish'.
var auto = readable({ autoDestroy: true, emitClose: true });
auto.on('close', common.mustCall(function() { common.equal(auto.destroyed, true); }));
auto.resume();
auto.push(null);
var autoW = writable({ autoDestroy: true });
autoW.on('finish', function() { setImmediate(common.mustCall(function() {
  common.equal(autoW.destroyed, true);
})); });
autoW.end('x');

// finished() on every kind of stream: the outcome it reports.
function outcome(s, opts, expect) {
  stream.finished(s, opts, common.mustCall(function(err) {
    common.equal(err ? err.code || err.message : 'done', expect);
  }));
}
var ended = readable();
outcome(ended, undefined, 'done');
ended.resume();
ended.push(null);

var killed = readable();
outcome(killed, undefined, 'ERR_STREAM_PREMATURE_CLOSE');
killed.destroy();

var failed = writable();
outcome(failed, undefined, 'bad write');
failed.emit('error', new Error('bad write'));

var fin = writable();
outcome(fin, undefined, 'done');
fin.end('x');

var duplex = new stream.Duplex({
  read: function() {},
  write: function(c, e, cb) { cb(); }
});
var duplexDone = false;
stream.finished(duplex, common.mustCall(function(err) {
  common.equal(err, undefined);
  duplexDone = true;
}));
duplex.end('x');
duplex.on('finish', function() {
  common.equal(duplexDone, false, 'a duplex is done only once both sides are');
  duplex.resume();
  duplex.push(null);
});

var passed = new stream.PassThrough();
outcome(passed, undefined, 'done');
passed.resume();
passed.end('p');

// Already over when asked: reported on a later tick.
var over = writable();
over.end();
over.on('finish', function() { outcome(over, undefined, 'done'); });

// A readable-only watch of a duplex ignores its writable side; the stop function detaches.
var half = new stream.PassThrough();
outcome(half, { writable: false }, 'done');
half.resume();
half.push(null);
var stopped = readable();
var stop = stream.finished(stopped, common.mustCall(null, 0));
stop();
stopped.destroy();

// File streams and sockets, which have their own destroy.
var dir = common.tmpDir;
fs.rmSync(dir, { recursive: true, force: true });
fs.mkdirSync(dir, { recursive: true });
process.on('exit', function() { fs.rmSync(dir, { recursive: true, force: true }); });
var file = path.join(dir, 'finished.txt');
fs.writeFileSync(file, 'file');
var fileIn = fs.createReadStream(file);
outcome(fileIn, undefined, 'done');
fileIn.resume();
var fileOut = fs.createWriteStream(path.join(dir, 'finished-out.txt'));
outcome(fileOut, undefined, 'done');
fileOut.end('x');
var early = fs.createReadStream(file);
outcome(early, undefined, 'ERR_STREAM_PREMATURE_CLOSE');
early.destroy();

var server = net.createServer(function(socket) { socket.end('bye'); });
server.listen(0, '127.0.0.1', function() {
  var client = net.connect(server.address().port, '127.0.0.1');
  client.resume();
  stream.finished(client, common.mustCall(function(err) {
    common.equal(err, undefined);
    server.close();
  }));
  client.end();
});
