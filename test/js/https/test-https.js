// HTTPS: our server answers curl (several requests on one connection), our client fetches
// from openssl s_server -www, and a keep-alive agent reuses its TLS connections.
'use strict';
var child_process = require('child_process');
var common = require('../../common');
var https = require('https');
var peers = require('../tls/peers');

var certs = peers.certs();
var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

function helloServer() {
  var server = https.createServer({ key: certs.server.key, cert: certs.server.cert },
                                  function(req, res) {
    server.requests.push(req.url);
    res.setHeader('Content-Type', 'text/plain');
    res.end('hello ' + req.url + '\n');
  });
  server.requests = [];
  server.tlsConnections = 0;
  server.on('secureConnection', function() { server.tlsConnections++; });
  return server;
}

// curl, two URLs on one connection, TLS 1.3 and 1.2.
[['--tlsv1.3'], ['--tlsv1.2', '--tls-max', '1.2']].forEach(function(versionArgs) {
  steps.push(function() {
    var server = helloServer();
    server.listen(0, '127.0.0.1', function() {
      var base = 'https://localhost:' + server.address().port;
      child_process.execFile('curl', ['-sS', '--cacert', certs.caFile, '--resolve',
                                      'localhost:' + server.address().port + ':127.0.0.1']
                                     .concat(versionArgs, [base + '/one', base + '/two']),
                             function(err, stdout, stderr) {
        common.equal(err, null, stderr);
        common.equal(stdout, 'hello /one\nhello /two\n');
        common.deepEqual(server.requests, ['/one', '/two']);
        common.equal(server.tlsConnections, 1);
        server.close(next);
      });
    });
  });
});

// Our client against s_server -www, which answers with a page about the connection.
steps.push(function() {
  peers.sServer(['-www'], function(port, server) {
    https.get({ host: '127.0.0.1', port: port, path: '/', servername: 'localhost',
                ca: certs.ca }, function(res) {
      common.equal(res.statusCode, 200);
      common.ok(res.socket.authorized);
      var body = '';
      res.setEncoding('utf8');
      res.on('data', function(d) { body += d; });
      res.on('end', function() {
        common.ok(/Ciphers supported in s_server binary/.test(body), body.slice(0, 200));
        server.kill();
        next();
      });
    }).on('error', function(e) { common.fail(e.stack); });
  });
});

// A keep-alive agent with one socket: sequential requests share one TLS connection.
steps.push(function() {
  var server = helloServer();
  server.listen(0, '127.0.0.1', function() {
    var agent = new https.Agent({ keepAlive: true, maxSockets: 1 });
    var bodies = [];
    var options = { host: '127.0.0.1', port: server.address().port, servername: 'localhost',
                    ca: certs.ca, agent: agent };
    var sockets = [];
    (function get(i) {
      if (i === 3) {
        common.deepEqual(bodies, ['hello /0\n', 'hello /1\n', 'hello /2\n']);
        common.equal(server.tlsConnections, 1);
        common.ok(sockets[0] === sockets[1] && sockets[1] === sockets[2], 'socket reused');
        agent.destroy();
        return server.close(next);
      }
      options.path = '/' + i;
      https.get(options, function(res) {
        sockets.push(res.socket);
        var body = '';
        res.on('data', function(d) { body += d; });
        res.on('end', function() {
          bodies.push(body);
          setImmediate(get, i + 1);
        });
      });
    })(0);
  });
});

// A server that cannot be verified is an error, with the library's code.
steps.push(function() {
  var server = https.createServer({ key: certs.self.key, cert: certs.self.cert }, function() {
    common.fail('request reached the server');
  });
  server.listen(0, '127.0.0.1', function() {
    https.get({ host: '127.0.0.1', port: server.address().port }, function() {
      common.fail('response from an unverified server');
    }).on('error', common.mustCall(function(err) {
      common.equal(err.code, 'DEPTH_ZERO_SELF_SIGNED_CERT');
      server.close(next);
    }));
  });
});

// Connections with different TLS settings are never pooled together.
var agent = new https.Agent();
var base = { host: 'h', port: 443 };
common.equal(agent.getName(base), 'h:443:::::::');
common.ok(agent.getName(Object.assign({ ca: 'A' }, base)) !==
          agent.getName(Object.assign({ ca: 'B' }, base)));
common.equal(agent.getName(Object.assign({ rejectUnauthorized: false }, base)),
             'h:443::::::::false');
common.equal(https.globalAgent.defaultPort, 443);
common.equal(https.globalAgent.protocol, 'https:');

steps.push(common.mustCall(function() {}));
next();
