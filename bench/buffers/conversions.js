// MB/s of the buffer conversions and copies, and allocations per second. Prints one line per
// measure: "name value unit".
var MB = 1024 * 1024;

function now() {
  var t = process.hrtime();
  return t[0] * 1e3 + t[1] / 1e6;
}

// Calls per millisecond: the best of five runs of at least ms / 5 each (the best run is the
// one least disturbed by other work on the machine).
function rate(fn, ms) {
  fn();
  var best = 0;
  for (var run = 0; run < 5; run++) {
    var calls = 0, start = now(), elapsed;
    do {
      for (var i = 0; i < 4; i++) fn();
      calls += 4;
      elapsed = now() - start;
    } while (elapsed < ms / 5);
    best = Math.max(best, calls / elapsed);
  }
  return best;
}

function report(name, value, unit) {
  console.log(name + ' ' + value.toFixed(unit === 'MB/s' ? 0 : 2) + ' ' + unit);
}

function mbps(name, bytes, fn) {
  report(name, rate(fn, 500) * 1000 * bytes / MB, 'MB/s');
}

var size = 4 * MB;
var ascii = new Buffer(size);
for (var i = 0; i < size; i++) ascii[i] = 32 + i % 95;
var mixedText = '';
while (mixedText.length < size / 4) mixedText += 'caf\u00e9 \u20ac price \u4e2d\u6587 ';
var mixed = new Buffer(mixedText);
var random = new Buffer(size);
for (var j = 0; j < size; j++) random[j] = (j * 2654435761 >>> 13) & 255;

var asciiText = ascii.toString('utf8');
var base64Text = random.toString('base64');
var hexText = random.toString('hex');
var binaryText = random.toString('binary');

mbps('toString(utf8) ascii', size, function() { ascii.toString('utf8'); });
mbps('toString(utf8) mixed', mixed.length, function() { mixed.toString('utf8'); });
mbps('toString(base64)', size, function() { random.toString('base64'); });
mbps('toString(hex)', size, function() { random.toString('hex'); });
mbps('toString(binary)', size, function() { random.toString('binary'); });

mbps('new Buffer(utf8) ascii', size, function() { new Buffer(asciiText, 'utf8'); });
mbps('new Buffer(utf8) mixed', mixed.length, function() { new Buffer(mixedText, 'utf8'); });
mbps('new Buffer(base64)', size, function() { new Buffer(base64Text, 'base64'); });
mbps('new Buffer(hex)', size, function() { new Buffer(hexText, 'hex'); });
mbps('new Buffer(binary)', size, function() { new Buffer(binaryText, 'binary'); });

var target = new Buffer(size);
mbps('write(utf8) ascii', size, function() { target.write(asciiText, 0, size, 'utf8'); });
mbps('write(base64)', size, function() { target.write(base64Text, 0, size, 'base64'); });
mbps('write(hex)', size, function() { target.write(hexText, 0, size, 'hex'); });
mbps('write(binary)', size, function() { target.write(binaryText, 0, size, 'binary'); });

mbps('byteLength(utf8) ascii', size, function() { Buffer.byteLength(asciiText, 'utf8'); });
mbps('byteLength(utf8) mixed', mixed.length, function() { Buffer.byteLength(mixedText, 'utf8'); });
mbps('copy 4 MB', size, function() { random.copy(target, 0); });
mbps('copy 1 KB', 1024, function() { random.copy(target, 0, 0, 1024); });

report('slice', rate(function() { random.slice(100, 1100); }, 300) * 1000, 'per s');
report('small toString(utf8) 16 B', rate(function() { ascii.toString('utf8', 0, 16); }, 300) * 1000,
       'per s');
[16, 256, 4096, 16384].forEach(function(n) {
  report('new Buffer(' + n + ')', rate(function() { new Buffer(n); }, 300) * 1000, 'per s');
});
