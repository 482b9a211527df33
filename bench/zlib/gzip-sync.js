// gzipSync calls per second on 4 KiB pieces of log text (file IN), for about a second.
'use strict';

var fs = require('fs');
var zlib = require('zlib');

var text = fs.readFileSync(process.argv[2]);
var pieces = [];
for (var at = 0; pieces.length < 256; at += 4096) pieces.push(text.slice(at, at + 4096));

var calls = 0, bytes = 0;
var start = process.hrtime();
var elapsed;
do {
  for (var i = 0; i < pieces.length; i++) bytes += zlib.gzipSync(pieces[i]).length;
  calls += pieces.length;
  var t = process.hrtime(start);
  elapsed = t[0] + t[1] / 1e9;
} while (elapsed < 1);
console.log(Math.round(calls / elapsed) + '\t' + (bytes / calls).toFixed(0));
