// lookup with all, the ALL flag, and the promise forms against the hosts file and a local
// server.
'use strict';
var common = require('../../common');
var dns = require('dns');
var util = require('util');
var dnsServer = require('./dns-server');

common.equal(typeof dns.ALL, 'number');
common.ok(dns.ALL !== dns.V4MAPPED && dns.ALL !== dns.ADDRCONFIG, 'a flag of its own');
[dns.ALL, dns.V4MAPPED | dns.ALL, dns.ADDRCONFIG | dns.V4MAPPED | dns.ALL].forEach(function(h) {
  dns.lookup('127.0.0.1', { hints: h }, common.mustCall());
});
common.throws(function() { dns.lookup('localhost', { hints: dns.ALL << 4 }, common.fail); },
              'invalid argument: hints must use valid flags', TypeError);

// all: every address as {address, family}, also without a request.
dns.lookup('localhost', { all: true }, common.mustCall(function(err, addresses) {
  common.equal(err, null);
  common.ok(Array.isArray(addresses) && addresses.length >= 1, 'a list');
  common.ok(addresses.some(function(a) { return a.address === '127.0.0.1' && a.family === 4; }),
            JSON.stringify(addresses));
  addresses.forEach(function(a) {
    common.equal(a.family, a.address.indexOf(':') >= 0 ? 6 : 4);
  });
}));
dns.lookup('localhost', { all: true, family: 4 }, common.mustCall(function(err, addresses) {
  common.ok(addresses.every(function(a) { return a.family === 4; }), 'family 4 only');
}));
dns.lookup('::1', { all: true }, common.mustCall(function(err, addresses) {
  common.deepEqual(addresses, [{ address: '::1', family: 6 }]);
}));
dns.lookup('', { all: true }, common.mustCall(function(err, addresses) {
  common.deepEqual(addresses, []);
}));
dns.lookup('localhost', common.mustCall(function(err, address, family) {
  common.equal(typeof address, 'string', 'without all, one address as before');
}));

// The promise forms.
dns.promises.lookup('127.0.0.1').then(common.mustCall(function(r) {
  common.deepEqual(r, { address: '127.0.0.1', family: 4 });
}));
util.promisify(dns.lookup)('::1').then(common.mustCall(function(r) {
  common.deepEqual(r, { address: '::1', family: 6 });
}));
dns.promises.lookup('localhost', { all: true }).then(common.mustCall(function(r) {
  common.ok(Array.isArray(r), 'a list');
}));
dns.promises.lookup('no-such-host.invalid').catch(common.mustCall(function(err) {
  common.equal(err.code, 'ENOTFOUND');
}));

dnsServer.start({ 'p.test': [{ type: 'A', data: '192.0.2.7' }, { type: 'A', data: '192.0.2.8' }] },
                function(server) {
  dns.setServers([server.address]);
  Promise.all([dns.promises.resolve4('p.test'), dns.promises.resolve('p.test', 'A'),
               dns.promises.resolve6('none.test').catch(function(e) { return e.code; })])
    .then(common.mustCall(function(results) {
      common.deepEqual(results[0].sort(), ['192.0.2.7', '192.0.2.8']);
      common.deepEqual(results[1].sort(), ['192.0.2.7', '192.0.2.8']);
      common.equal(typeof results[2], 'string');
      common.deepEqual(dns.promises.getServers(), [server.address]);
      server.close();
    }));
});
