// The byte work of pipeline.js without streams, for the bare engine: the same 1 GiB in
// 64 KiB chunks, each copied into a new array and checked. Prints "pipeline<TAB>MB/s".
var CHUNK = 64 * 1024;
var TOTAL = 1024 * 1024 * 1024;

var source = new Uint8Array(CHUNK);
for (var i = 0; i < CHUNK; i++) source[i] = i & 0xff;

var start = now();
var received = 0, check = 0;
for (var produced = 0; produced < TOTAL; produced += CHUNK) {
  var out = new Uint8Array(source.length);
  out.set(source);
  received += out.length;
  check = (check + out[received & 0xffff]) | 0;
}
if (received !== TOTAL) throw new Error('moved ' + received + ' bytes');
print('pipeline\t' + (TOTAL / 1048576 / ((now() - start) / 1000)).toFixed(0));
