// Stream libraries over the runtime's streams: split2 (a Transform made from options) and
// through2 and concat-stream (on their own stream classes) joined by stream.pipeline from a
// file stream; for await over split2; a failure in the middle tearing the line down.
var common = require('../../common');
require('./packages');
var split = require('split2');
var through2 = require('through2');
var concat = require('concat-stream');
var stream = require('stream');
var fs = require('fs');
var path = require('path');

fs.rmSync(common.tmpDir, { recursive: true, force: true });
fs.mkdirSync(common.tmpDir, { recursive: true });
process.on('exit', function() { fs.rmSync(common.tmpDir, { recursive: true, force: true }); });
var file = path.join(common.tmpDir, 'lines.txt');
var lines = [];
for (var i = 0; i < 5000; i++)
  lines.push('line ' + i + ' \u00e9');
fs.writeFileSync(file, lines.join('\n') + '\n');

// Small reads split characters and lines across chunks.
stream.pipeline(
  fs.createReadStream(file, { highWaterMark: 7 }),
  split(),
  through2.obj(function(line, encoding, cb) {
    cb(null, line.length % 2 === 0 ? line.toUpperCase() + '\n' : '');
  }),
  concat(function(text) {
    var expected = lines.filter(function(l) { return l.length % 2 === 0; })
                        .map(function(l) { return l.toUpperCase() + '\n'; }).join('');
    common.equal(String(text), expected);
  }),
  common.mustCall(function(err) { common.equal(err, undefined); }));

// split2 parses each line on request; for await reads them.
(async function() {
  var parsed = [];
  var source = stream.Readable.from(['{"a":1}\n{"a"', ':2}\n{"a":3}']);
  for await (var record of source.pipe(split(JSON.parse)))
    parsed.push(record.a);
  common.deepEqual(parsed, [1, 2, 3]);

  // Leaving the loop early destroys split2's stream.
  var many = split();
  var taken = 0;
  many.write(lines.join('\n'));
  for await (var line of many) {
    if (++taken === 3)
      break;
  }
  common.equal(many.destroyed, true);
})().then(common.mustCall(), function(err) { process.nextTick(function() { throw err; }); });

// A failing step in the middle: the error reaches the callback, the file stream is closed.
var reader = fs.createReadStream(file, { highWaterMark: 64 });
reader.on('close', common.mustCall());
stream.pipeline(
  reader,
  split(),
  through2.obj(function(line, encoding, cb) {
    cb(line === 'line 100 \u00e9' ? new Error('bad line') : null, line);
  }),
  concat(function() {}),
  common.mustCall(function(err) { common.equal(err && err.message, 'bad line'); }));
