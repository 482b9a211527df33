// ws: a server and a client on loopback exchanging text and binary messages, a ping, and a
// clean close with its code and reason, as its README shows.
var common = require('../../common');
require('./packages');
var WebSocket = require('ws');

var got = { server: [], client: [] };
var wss = new WebSocket.Server({ port: 0, host: '127.0.0.1' }, common.mustCall(function() {
  var ws = new WebSocket('ws://127.0.0.1:' + wss.address().port + '/chat?room=1');
  ws.on('open', common.mustCall(function() {
    ws.send('hello');
    ws.send(Buffer.from([1, 2, 3]));
    ws.ping('are you there');
  }));
  ws.on('pong', common.mustCall(function(data) {
    common.equal(String(data), 'are you there');
  }));
  ws.on('message', function(data, isBinary) {
    got.client.push(isBinary ? Array.prototype.slice.call(data) : String(data));
    if (got.client.length === 2)
      ws.close(4000, 'done talking');
  });
  ws.on('close', common.mustCall(function(code, reason) {
    common.equal(code, 4000);
    common.equal(String(reason), 'done talking');
    common.deepEqual(got.client, ['echo: hello', [3, 2, 1]]);
    common.deepEqual(got.server, ['hello', [1, 2, 3]]);
    wss.close(common.mustCall());
  }));
}));

wss.on('connection', common.mustCall(function(socket, req) {
  common.equal(req.url, '/chat?room=1');
  socket.on('message', function(data, isBinary) {
    if (isBinary) {
      got.server.push(Array.prototype.slice.call(data));
      socket.send(Buffer.from(Array.prototype.slice.call(data).reverse()));
    } else {
      got.server.push(String(data));
      socket.send('echo: ' + data);
    }
  });
  socket.on('close', common.mustCall(function(code) { common.equal(code, 4000); }));
}));

// A large message goes through in fragments both ways.
var big = new WebSocket.Server({ port: 0, host: '127.0.0.1' }, common.mustCall(function() {
  var client = new WebSocket('ws://127.0.0.1:' + big.address().port);
  var payload = Buffer.alloc(300 * 1024, 'z');
  client.on('open', function() { client.send(payload); });
  client.on('message', common.mustCall(function(data) {
    common.equal(data.length, payload.length);
    common.ok(data.equals(payload), 'the same bytes back');
    client.terminate();
    big.close();
  }));
}));
big.on('connection', function(socket) {
  socket.on('message', function(data) { socket.send(data); });
});
