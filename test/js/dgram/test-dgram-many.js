// 10 000 datagrams counted, twice: in windows that the receiver acknowledges, where none may
// be lost; then all at once, where the kernel may drop some when the receiver falls behind,
// but loopback never duplicates or reorders them.
'use strict';
var common = require('../../common');
var dgram = require('dgram');

var TOTAL = 10000;
var WINDOW = 50;
var END = 0xffffffff;

var receiver = dgram.createSocket('udp4');
var sender = dgram.createSocket('udp4');
var expected = 0;      // next sequence number of the windowed phase
var last = -1;         // last sequence number of the burst
var burst = 0;         // datagrams of the burst received

function reply(value, rinfo) {
  var b = new Buffer(4);
  b.writeUInt32BE(value, 0);
  receiver.send(b, 0, 4, rinfo.port, rinfo.address);
}

receiver.on('message', function(msg, rinfo) {
  var seq = msg.readUInt32BE(0);
  var phase = msg[4];
  common.equal(msg.length, 64);
  if (phase === 1) {
    common.equal(seq, expected, 'windowed datagram out of order');
    expected++;
    if (expected % WINDOW === 0) reply(expected, rinfo);
  } else if (seq === END) {
    reply(burst, rinfo);
  } else {
    common.ok(seq > last, 'burst datagram ' + seq + ' after ' + last);
    last = seq;
    burst++;
  }
});

function datagram(seq, phase) {
  var b = new Buffer(64);
  b.fill(0);
  b.writeUInt32BE(seq, 0);
  b[4] = phase;
  return b;
}

receiver.bind(0, '127.0.0.1', function() {
  var port = receiver.address().port;
  var onAck = null;
  sender.on('message', function(msg) { onAck(msg.readUInt32BE(0)); });

  var sent = 0;
  function sendWindow() {
    for (var i = 0; i < WINDOW; i++) {
      var b = datagram(sent++, 1);
      sender.send(b, 0, b.length, port, '127.0.0.1');
    }
  }
  onAck = function(count) {
    common.equal(count, sent);
    if (sent < TOTAL) return sendWindow();
    common.equal(expected, TOTAL);
    startBurst();
  };
  sendWindow();

  function startBurst() {
    var completed = 0;
    for (var seq = 0; seq < TOTAL; seq++) {
      var b = datagram(seq, 2);
      sender.send(b, 0, b.length, port, '127.0.0.1', function(err, bytes) {
        common.equal(err, null);
        common.equal(bytes, 64);
        if (++completed === TOTAL) askCount();
      });
    }
  }

  // The question may itself be dropped while the receiver catches up: ask again until told.
  function askCount() {
    var timer = setInterval(ask, 200);
    function ask() {
      var b = datagram(END, 2);
      sender.send(b, 0, b.length, port, '127.0.0.1');
    }
    onAck = common.mustCall(function(count) {
      clearInterval(timer);
      common.ok(count > 0 && count <= TOTAL, count + ' of the burst received');
      common.equal(count, burst);
      receiver.close();
      sender.close();
    });
    ask();
  }
});
