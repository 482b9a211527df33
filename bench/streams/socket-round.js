// The script side of one request on a socket: a read delivered as 'data', a short answer
// written back and the ticks that follow, on a stand-in handle that takes every write at
// once, so that no system call is measured. Prints "socket read and write<TAB>ns per round".
'use strict';
var net = require('net');

var rounds = 300000;
var answer = 'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nhello world\n';
var request = new Buffer('GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n');

function Handle() {
  this.reading = false;
  this.writeQueueSize = 0;
  this.owner = null;
  this.onread = null;
}
Handle.prototype.readStart = function() { return 0; };
Handle.prototype.readStop = function() { return 0; };
Handle.prototype.writeUtf8String = function(req, s) {
  req.bytes = s.length;
  return 0;
};
Handle.prototype.close = function() {};

var handle = new Handle();
var socket = new net.Socket({ handle: handle });
socket.readable = socket.writable = true;
socket.setTimeout(120000);
socket.on('data', function() { socket.write(answer); });

// Native code runs the ticks after each callback; here the loop does.
var runTicks = process._tickCallback;
function run(n) {
  for (var i = 0; i < n; i++) {
    handle.onread(request.length, request);
    runTicks();
  }
}
run(20000);
var start = process.hrtime();
run(rounds);
var t = process.hrtime(start);
console.log('socket read and write\t' + Math.round((t[0] * 1e9 + t[1]) / rounds));
socket.setTimeout(0);
