// The ways a client request reaches its server: local sockets, own connections, a local
// address, a one-off agent, the socket settings, and the older client interface.
'use strict';
var common = require('../../common');
var http = require('http');
var net = require('net');
var wire = require('./wire');

var steps = wire.steps();
var step = steps.step, next = steps.next;

function collect(res, cb) {
  var body = '';
  res.setEncoding('utf8');
  res.on('data', function(d) { body += d; });
  res.on('end', function() { cb(body); });
}

var seen = [];
var server = http.createServer(function(req, res) {
  seen.push({ url: req.url, host: req.headers.host, connection: req.headers.connection,
              remoteAddress: req.socket.remoteAddress });
  res.end('at ' + req.url);
});

// A local socket: the request goes over the pipe and closes after its response.
step(function() {
  // A fresh directory of this process, removed at exit.
  var socketPath = require('../fs/scratch').file('http.sock');
  server.listen(socketPath, function() {
    http.get({ socketPath: socketPath, path: '/pipe' }, function(res) {
      collect(res, function(body) {
        common.equal(body, 'at /pipe');
        common.equal(seen.pop().connection, 'close');
        server.close(next);
      });
    });
  });
});

step(function() {
  wire.listen(server, function(port) {
    // createConnection without an agent receives the whole options.
    var made = 0;
    http.get({ port: port, path: '/own', agent: null, createConnection: function(options) {
      made++;
      common.equal(options.port, port);
      common.equal(options.path, '/own');
      return net.connect(port, '127.0.0.1');
    } }, function(res) {
      collect(res, function(body) {
        common.equal(body, 'at /own');
        common.equal(made, 1);
        common.equal(seen.pop().connection, 'close');
        localAddress(port);
      });
    });
  });
});

// localAddress binds the socket's own end and is part of the agent's destination name.
function localAddress(port) {
  var agent = new http.Agent({ keepAlive: true });
  var req = http.get({ host: '127.0.0.1', port: port, path: '/local', localAddress: '127.0.0.1',
                       agent: agent }, function(res) {
    collect(res, function(body) {
      common.equal(body, 'at /local');
      common.equal(seen.pop().remoteAddress, '127.0.0.1');
      setImmediate(function() {
        common.deepEqual(Object.keys(agent.freeSockets), ['127.0.0.1:' + port + ':127.0.0.1:']);
        agent.destroy();
        oneOff(port);
      });
    });
  });
  common.deepEqual(Object.keys(agent.sockets), ['127.0.0.1:' + port + ':127.0.0.1:']);
  // Applied once the socket is connected.
  req.setNoDelay(true);
  req.setSocketKeepAlive(true, 1000);
}

// agent: false makes a new agent for this request alone.
function oneOff(port) {
  var req = http.get({ host: '127.0.0.1', port: port, path: '/alone', agent: false }, function(res) {
    collect(res, function(body) {
      common.equal(body, 'at /alone');
      common.ok(req.agent instanceof http.Agent);
      common.ok(req.agent !== http.globalAgent);
      legacy(port);
    });
  });
}

// The older interface: one agent of one socket per client, deprecated once.
function legacy(port) {
  var warnings = [];
  var error = console.error;
  console.error = function(m) { warnings.push(String(m)); };
  var client = http.createClient(port, '127.0.0.1');
  http.createClient(port, '127.0.0.1');
  console.error = error;
  common.deepEqual(warnings, ['http.createClient is deprecated. Use `http.request` instead.']);
  common.equal(client.agent.maxSockets, 1);
  var req = client.request('/legacy', { 'X-A': 'b' });
  req.on('response', function(res) {
    collect(res, function(body) {
      common.equal(body, 'at /legacy');
      var post = client.request('POST', '/second');
      post.end();
      post.on('response', function(res) {
        collect(res, function(body) {
          common.equal(body, 'at /second');
          server.close();
          client.agent.destroy();
        });
      });
    });
  });
  req.end();
}

next();
