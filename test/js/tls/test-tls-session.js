// Session resumption by ticket (TLS 1.2 and 1.3) and by session id through the server's
// session events, with our server and with s_server; a resumed connection is verified as the
// first one was.
'use strict';
var common = require('../../common');
var constants = require('constants');
var peers = require('./peers');
var tls = require('tls');

var certs = peers.certs();
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

// Connects, reads until the server's greeting, and calls back with the socket's facts and
// its session (taken after data, when TLS 1.3 tickets have arrived).
function visit(port, options, cb) {
  var base = { port: port, host: '127.0.0.1', servername: 'localhost', ca: certs.ca };
  var socket = tls.connect(Object.assign(base, options));
  var facts = null;
  socket.once('secureConnect', function() {
    facts = { reused: socket.isSessionReused(), authorized: socket.authorized,
              authorizationError: socket.authorizationError,
              cn: socket.getPeerCertificate().subject.CN, protocol: socket.getProtocol() };
  });
  socket.once('data', function() {
    facts.session = socket.getSession();
    socket.end();
  });
  socket.on('error', function(e) { common.fail(e.stack); });
  socket.on('close', function() { cb(facts); });
}

function greeter(options) {
  var server = tls.createServer(Object.assign({ key: certs.server.key, cert: certs.server.cert },
                                              options), function(s) {
    server.reused.push(s.isSessionReused());
    s.end('hi\n');
  });
  server.reused = [];
  return server;
}

// Tickets, in both versions; the second connection is resumed and still verified.
[['TLSv1_2_method', 'TLSv1.2'], [undefined, 'TLSv1.3']].forEach(function(version) {
  steps.push(function() {
    var server = greeter({});
    server.listen(0, '127.0.0.1', function() {
      var port = server.address().port;
      var options = { secureProtocol: version[0] };
      visit(port, options, function(first) {
        common.equal(first.reused, false);
        common.equal(first.protocol, version[1]);
        options.session = first.session;
        visit(port, options, function(second) {
          common.equal(second.reused, true, version[1] + ' resumed');
          common.equal(second.authorized, true, version[1] + ': ' + second.authorizationError);
          common.equal(second.cn, 'localhost');
          common.deepEqual(server.reused, [false, true]);
          server.close(next);
        });
      });
    });
  });
});

// A session of an unverified connection stays unverified when resumed.
steps.push(function() {
  var server = greeter({ key: certs.expired.key, cert: certs.expired.cert });
  server.listen(0, '127.0.0.1', function() {
    var port = server.address().port;
    var options = { rejectUnauthorized: false, secureProtocol: 'TLSv1_2_method' };
    visit(port, options, function(first) {
      common.equal(first.authorizationError, 'CERT_HAS_EXPIRED');
      options.session = first.session;
      visit(port, options, function(second) {
        common.equal(second.reused, true);
        common.equal(second.authorized, false);
        common.equal(second.authorizationError, 'CERT_HAS_EXPIRED');
        server.close(next);
      });
    });
  });
});

// Two servers with the same ticket keys resume each other's sessions.
steps.push(function() {
  var a = greeter({});
  var b = greeter({ ticketKeys: a._sharedCreds.context.getTicketKeys() });
  common.equal(b._sharedCreds.context.getTicketKeys().toString('hex'),
               a._getServerData().ticketKeys);
  a.listen(0, '127.0.0.1', function() {
    b.listen(0, '127.0.0.1', function() {
      visit(a.address().port, {}, function(first) {
        visit(b.address().port, { session: first.session }, function(second) {
          common.equal(second.reused, true);
          a.close();
          b.close(next);
        });
      });
    });
  });
});

// Session ids, cached by script through the server's events (tickets switched off).
steps.push(function() {
  var server = greeter({});
  var cache = {};
  var events = [];
  server.on('newSession', function(id, session, done) {
    events.push('new');
    cache[id.toString('hex')] = session;
    setImmediate(done);
  });
  server.on('resumeSession', function(id, cb) {
    events.push('resume:' + (id.toString('hex') in cache));
    cb(null, cache[id.toString('hex')] || null);
  });
  server.listen(0, '127.0.0.1', function() {
    var port = server.address().port;
    var options = { secureProtocol: 'TLSv1_2_method', secureOptions: constants.SSL_OP_NO_TICKET };
    visit(port, options, function(first) {
      common.equal(first.reused, false);
      options.session = first.session;
      visit(port, options, function(second) {
        common.equal(second.reused, true);
        common.deepEqual(events, ['new', 'resume:true']);
        server.close(next);
      });
    });
  });
});

// Against s_server, which keeps its own session cache, in both versions.
[['-tls1_2', 'TLSv1_2_method'], ['-tls1_3', undefined]].forEach(function(version) {
  steps.push(function() {
    peers.sServer(['-rev', version[0]], function(port, server) {
      function once(session, cb) {
        var socket = tls.connect({ port: port, host: '127.0.0.1', servername: 'localhost',
                                   ca: certs.ca, session: session,
                                   secureProtocol: version[1] }, function() {
          socket.write('abc\n');
        });
        socket.once('data', function() {
          var result = { reused: socket.isSessionReused(), session: socket.getSession(),
                         authorized: socket.authorized };
          socket.end();
          socket.on('close', function() { cb(result); });
        });
      }
      once(undefined, function(first) {
        once(first.session, function(second) {
          common.equal(second.reused, true, version[0]);
          common.equal(second.authorized, true);
          server.kill();
          next();
        });
      });
    });
  });
});

steps.push(common.mustCall(function() {}));
next();
