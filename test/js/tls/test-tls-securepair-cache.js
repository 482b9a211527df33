// A server pair with sessions kept in an outside cache: each new session reaches the
// server's 'newSession', and a ClientHello with a session id asks 'resumeSession', whose
// answer (given later) the handshake then uses; a miss or bytes that are no session give a
// full handshake. A client pair hands out the TLS 1.2 ticket it was given.
'use strict';
var common = require('../../common');
var EventEmitter = require('events').EventEmitter;
var constants = require('constants');
var net = require('net');
var peers = require('./peers');
var tls = require('tls');
var legacy = require('_tls_legacy');

var certs = peers.certs();
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

// A TCP server whose connections are server pairs on one context; `cache` gets the
// 'newSession' and 'resumeSession' events. `reused` lists what each server pair saw, and
// `stored` counts the sessions whose storing the connection heard of.
function pairServer(cache) {
  var context = tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert });
  var server = net.createServer(function(socket) {
    var pair = tls.createSecurePair(context, true, false, false, { server: cache });
    pair.ssl.onnewsessiondone = function() { server.stored++; };
    var cleartext = legacy.pipe(pair, socket);
    pair.on('secure', function() {
      server.reused.push(pair.ssl.isSessionReused());
      cleartext.end('hi\n');
    });
    pair.on('error', function(e) { common.fail(e.stack); });
  });
  server.reused = [];
  server.stored = 0;
  return server;
}

function visit(port, session, cb) {
  var socket = tls.connect({ port: port, host: '127.0.0.1', servername: 'localhost',
                             ca: certs.ca, session: session, secureProtocol: 'TLSv1_2_method',
                             secureOptions: constants.SSL_OP_NO_TICKET });
  var got = '';
  socket.on('data', function(d) { got += d; });
  socket.on('error', function(e) { common.fail(e.stack); });
  socket.on('end', function() {
    common.equal(got, 'hi\n');
    cb({ reused: socket.isSessionReused(), session: socket.getSession() });
  });
}

// What the cache answers for a known id.
[{ name: 'hit', answer: function(stored) { return stored; }, reused: true },
 { name: 'miss', answer: function() { return null; }, reused: false },
 { name: 'not a session', answer: function() { return Buffer.from('junk'); }, reused: false }
].forEach(function(c) {
  steps.push(function() {
    var cache = new EventEmitter();
    var stored = {};
    var events = [];
    cache.on('newSession', function(id, session, done) {
      common.ok(Buffer.isBuffer(session) && session.length > 0, 'a session');
      events.push('new');
      stored[id.toString('hex')] = session;
      setImmediate(done);
    });
    cache.on('resumeSession', function(id, cb) {
      var known = id.toString('hex') in stored;
      events.push('resume:' + known);
      // Answered later: the pair must hold the handshake until then.
      setImmediate(cb, null, c.answer(stored[id.toString('hex')]));
    });
    var server = pairServer(cache);
    server.listen(0, '127.0.0.1', function() {
      var port = server.address().port;
      visit(port, undefined, function(first) {
        common.equal(first.reused, false);
        visit(port, first.session, function(second) {
          common.equal(second.reused, c.reused, c.name);
          common.deepEqual(server.reused, [false, c.reused], c.name);
          var expected = c.reused ? ['new', 'resume:true'] : ['new', 'resume:true', 'new'];
          common.deepEqual(events, expected, c.name);
          common.equal(server.stored, c.reused ? 1 : 2, c.name);
          server.close(next);
        });
      });
    });
  });
});

// The ticket a TLS 1.2 server gave a client pair, and none from a server without tickets.
[{ secureOptions: 0, ticket: true }, { secureOptions: constants.SSL_OP_NO_TICKET, ticket: false }]
    .forEach(function(c) {
      steps.push(function() {
        var server = tls.createServer({ key: certs.server.key, cert: certs.server.cert,
                                        secureProtocol: 'TLSv1_2_method',
                                        secureOptions: c.secureOptions }, function(socket) {
          socket.end('x');
        });
        server.listen(0, '127.0.0.1', function() {
          var pair = tls.createSecurePair(tls.createSecureContext({ ca: certs.ca }), false, true,
                                          true, { servername: 'localhost' });
          var cleartext = legacy.pipe(pair, net.connect(server.address().port, '127.0.0.1'));
          // TLS 1.2 sends the ticket before the handshake finishes.
          pair.on('secure', common.mustCall(function() {
            var ticket = pair.ssl.getTLSTicket();
            common.equal(Buffer.isBuffer(ticket) && ticket.length > 0, c.ticket,
                         'ticket: ' + c.ticket);
          }));
          cleartext.resume();
          cleartext.on('close', function() { server.close(next); });
        });
      });
    });

next();
