// Bindings are reachable from any script through process.binding: arguments of the wrong kind
// throw a TypeError (or RangeError) instead of ending the process on an assertion.
'use strict';
var common = require('../../common');
var spawnSync = require('child_process').spawnSync;

var TCP = process.binding('tcp_wrap').TCP;
var Pipe = process.binding('pipe_wrap').Pipe;
var UDP = process.binding('udp_wrap').UDP;
var cares = process.binding('cares_wrap');
var HTTPParser = process.binding('http_parser').HTTPParser;

var cases = [
  ['writeUtf8String without a request', function() { new TCP().writeUtf8String(1, 'x'); }, /req must be an object/],
  ['writeBuffer of a string', function() { new TCP().writeBuffer({}, 'x'); }, /data must be a buffer/],
  ['shutdown without a request', function() { new TCP().shutdown(); }, /req must be an object/],
  ['writev of a number', function() { new TCP().writev({}, 5); }, /chunks must be an array/],
  ['writev of an object', function() { new TCP().writev({}, {length: 1}); }, /chunks must be an array/],
  ['tcp connect with a plain request', function() { new TCP().connect({}, '127.0.0.1', 80); },
   /req must be a TCPConnectWrap/],
  ['tcp connect to a negative port',
   function() { new TCP().connect(new (process.binding('tcp_wrap').TCPConnectWrap)(), '::1', -1); },
   /port must not be negative/],
  ['pipe connect without a request', function() { new Pipe().connect(1, 'x'); }, /req must be a PipeConnectWrap/],
  ['udp send of a number', function() { new UDP().send(1); }, /must be/],
  ['udp send past the buffer', function() {
    new UDP().send(new (process.binding('udp_wrap').SendWrap)(), new Buffer(4), 2, 3, 9, '127.0.0.1', false);
  }, /within the buffer/, RangeError],
  ['udp bind with one argument', function() { new UDP().bind('0.0.0.0'); }, /port required/],
  ['udp addMembership without arguments', function() { new UDP().addMembership(); }, /required/],
  ['udp setTTL without a value', function() { new UDP().setTTL(); }, /value required/],
  ['parser of an unknown type', function() { new HTTPParser(7); }, /REQUEST or RESPONSE/],
  ['parser execute of a string', function() { new HTTPParser(HTTPParser.REQUEST).execute('x'); },
   /data must be a buffer/],
  ['setupHooks without functions', function() { process.binding('async_wrap').setupHooks({}, 2); },
   /must be a function/],
  ['getaddrinfo with a plain request', function() { cares.getaddrinfo({}, 'localhost', 4); },
   /GetAddrInfoReqWrap/],
  ['getaddrinfo of family 5', function() { cares.getaddrinfo(new cares.GetAddrInfoReqWrap(), 'x', 5); },
   /family must be 0, 4 or 6/],
  ['getnameinfo of a host name', function() { cares.getnameinfo(new cares.GetNameInfoReqWrap(), 'xx', 1); },
   /must be an IP address/],
  ['setServers of a number', function() { cares.setServers(5); }, /servers must be an array/],
  ['setServers of a bad entry', function() { cares.setServers([[5, '1.2.3.4']]); }, /family must be 4 or 6/],
  ['query with a plain request', function() { cares.queryA({}, 'x'); }, /QueryReqWrap/],
  ['stat watcher start without arguments', function() { new (process.binding('fs').StatWatcher)().start(1); },
   /required/],
  ['FSInitialize with a number', function() { process.binding('fs').FSInitialize(1); }, /must be a function/],
  ['setupBufferJS with numbers', function() { process.binding('buffer').setupBufferJS(1, 2); },
   /must be a function/],
];

cases.forEach(function(c) {
  common.throws(c[1], c[2], c[3] || TypeError);
});

// A completion whose callback script replaced with something else is an uncaught TypeError.
var timer = spawnSync(process.execPath, ['-e',
  "var T = process.binding('timer_wrap').Timer; var t = new T(); t.ontimeout = 1; t.start(1, 0);"]);
common.equal(timer.status, 1);
common.ok(/TypeError: the callback of a native completion is not a function/.test(String(timer.stderr)),
          String(timer.stderr));
