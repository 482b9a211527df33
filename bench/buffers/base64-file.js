// kesh FILE.js encode|decode IN OUT: reads IN in chunks, converts each to or from base64 and
// writes it to OUT, as the base64 tool does. Prints the milliseconds spent converting.
var fs = process.binding('fs');
var constants = process.binding('constants');

function now() {
  var t = process.hrtime();
  return t[0] * 1e3 + t[1] / 1e6;
}

var mode = process.argv[2];
var input = fs.open(process.argv[3], constants.O_RDONLY, 0);
var output = fs.open(process.argv[4], constants.O_WRONLY | constants.O_CREAT | constants.O_TRUNC,
                     420);
// Whole groups: 3 bytes make 4 characters.
var chunk = new Buffer(mode === 'encode' ? 3 << 20 : 4 << 20);
var decoded = new Buffer(3 << 20);
var converting = 0, n;
while ((n = fs.read(input, chunk, 0, chunk.length, null)) > 0) {
  var start = now();
  if (mode === 'encode') {
    var text = chunk.toString('base64', 0, n);
    converting += now() - start;
    fs.writeString(output, text, null, 'binary');
  } else {
    var bytes = decoded.write(chunk.toString('binary', 0, n), 0, 'base64');
    converting += now() - start;
    fs.writeBuffer(output, decoded, 0, bytes, null);
  }
}
fs.close(input);
fs.close(output);
console.log(converting.toFixed(1));
