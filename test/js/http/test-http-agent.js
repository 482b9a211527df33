// Connection pooling: reuse counted by socket identity, queues, eviction and the maps.
'use strict';
var common = require('../../common');
var http = require('http');
var wire = require('./wire');

var steps = wire.steps();
var step = steps.step, next = steps.next;

var connections = 0;
var server = http.createServer(function(req, res) {
  if (req.url === '/close') res.setHeader('Connection', 'close');
  res.end(req.headers.connection);
});
server.on('connection', function() { connections++; });

function get(agent, path, cb) {
  return http.get({ host: '127.0.0.1', port: port, agent: agent, path: path || '/' }, function(res) {
    var body = '';
    res.setEncoding('utf8');
    res.on('data', function(d) { body += d; });
    res.on('end', function() { cb(res, body); });
  });
}

var port;
wire.listen(server, function(p) {
  port = p;
  next();
});

function name() { return '127.0.0.1:' + port + '::'; }

step(function() {
  var agent = new http.Agent();
  common.equal(agent.getName({}), 'localhost:::');
  common.equal(agent.getName({ host: 'a', port: 8080 }), 'a:8080::');
  common.equal(agent.getName({ host: 'a', port: 1, localAddress: '127.0.0.2' }), 'a:1:127.0.0.2:');
  common.equal(agent.maxSockets, Infinity);
  common.equal(agent.maxFreeSockets, 256);
  common.equal(agent.keepAliveMsecs, 1000);
  common.equal(agent.options.path, null);
  common.equal(http.Agent({ maxSockets: 2 }).maxSockets, 2);
  next();
});

// The global agent sends Connection: close, and every request gets its own socket.
step(function() {
  connections = 0;
  get(undefined, '/', function(res, body) {
    common.equal(body, 'close');
    get(undefined, '/', function(res2, body) {
      common.equal(body, 'close');
      common.ok(res.socket !== res2.socket);
      common.equal(connections, 2);
      next();
    });
  });
});

// A keep-alive agent reuses its idle socket; the maps are empty once it is destroyed.
step(function() {
  connections = 0;
  var agent = new http.Agent({ keepAlive: true });
  var first;
  get(agent, '/', function(res, body) {
    common.equal(body, 'keep-alive');
    first = res.socket;
    setImmediate(function() {
      common.equal(agent.freeSockets[name()].length, 1);
      common.equal(agent.sockets[name()], undefined);
      get(agent, '/', function(res2) {
        common.equal(res2.socket, first);
        common.equal(connections, 1);
        setImmediate(function() {
          agent.destroy();
          first.on('close', function() {
            common.deepEqual(agent.freeSockets, {});
            common.deepEqual(agent.sockets, {});
            common.deepEqual(agent.requests, {});
            next();
          });
        });
      });
    });
  });
});

// maxSockets 1: later requests queue and take the same socket in turn.
step(function() {
  connections = 0;
  var agent = new http.Agent({ maxSockets: 1 });
  var sockets = [];
  var done = 0;
  for (var i = 0; i < 3; i++) {
    get(agent, '/', function(res, body) {
      common.equal(body, 'keep-alive');
      sockets.push(res.socket);
      if (++done < 3) return;
      common.equal(sockets[0], sockets[1]);
      common.equal(sockets[1], sockets[2]);
      common.equal(connections, 1);
      // Not a keep-alive agent: the last socket is closed, not kept.
      sockets[2].on('close', function() {
        common.deepEqual(agent.sockets, {});
        common.deepEqual(agent.freeSockets, {});
        next();
      });
    });
  }
  common.equal(agent.sockets[name()].length, 1);
  common.equal(agent.requests[name()].length, 2);
});

// A queued request whose socket is closed by the server gets a new one.
step(function() {
  connections = 0;
  var agent = new http.Agent({ maxSockets: 1 });
  var sockets = [];
  get(agent, '/close', function(res) { sockets.push(res.socket); });
  get(agent, '/', function(res) {
    sockets.push(res.socket);
    common.ok(sockets[0] !== sockets[1]);
    common.equal(connections, 2);
    res.socket.on('close', function() { next(); });
  });
});

// maxFreeSockets 1: of three sockets only one stays idle.
step(function() {
  connections = 0;
  var agent = new http.Agent({ keepAlive: true, maxFreeSockets: 1 });
  var done = 0, closed = 0;
  var sockets = [];
  for (var i = 0; i < 3; i++) {
    get(agent, '/', function(res) {
      sockets.push(res.socket);
      res.socket.on('close', function() { closed++; });
      if (++done < 3) return;
      setTimeout(function() {
        common.equal(connections, 3);
        common.equal(agent.freeSockets[name()].length, 1);
        common.equal(closed, 2);
        common.ok(sockets.indexOf(agent.freeSockets[name()][0]) !== -1);
        agent.destroy();
        next();
      }, 20);
    });
  }
});

// An idle socket the server closes leaves the pool; the next request opens a new one.
step(function() {
  connections = 0;
  var agent = new http.Agent({ keepAlive: true });
  get(agent, '/', function(res) {
    var first = res.socket;
    first.on('close', function() {
      common.equal(agent.freeSockets[name()], undefined);
      get(agent, '/', function(res2) {
        common.ok(res2.socket !== first);
        common.equal(connections, 2);
        agent.destroy();
        next();
      });
    });
    setImmediate(function() {
      common.equal(agent.freeSockets[name()][0], first);
      // The server side of every connection goes.
      server.close();
      server.emit('closeAll');
    });
  });
});

// An aborted request still waiting in the queue hands its socket straight on.
step(function() {
  wire.listen(server, function(p) {
    port = p;
    connections = 0;
    var agent = new http.Agent({ maxSockets: 1 });
    get(agent, '/', function() {});
    var aborted = get(agent, '/', function() { common.fail('aborted request answered'); });
    aborted.abort();
    get(agent, '/', function(res, body) {
      common.equal(body, 'keep-alive');
      common.equal(connections, 1);
      res.socket.on('close', function() {
        server.close();
        server.emit('closeAll');
      });
    });
  });
});

// The server side keeps track of its sockets, so that the eviction step can close them.
var open = [];
server.on('connection', function(socket) {
  open.push(socket);
  socket.on('close', function() { open.splice(open.indexOf(socket), 1); });
});
server.on('closeAll', function() {
  open.slice().forEach(function(s) { s.destroy(); });
});
