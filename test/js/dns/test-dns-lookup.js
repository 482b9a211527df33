// Host lookups: argument rules, addresses that need no lookup, names from the hosts file,
// and the error objects of names that do not resolve.
'use strict';
var common = require('../../common');
var dns = require('dns');

var bad = [
  [[5, common.fail], 'invalid arguments: hostname must be a string or falsey'],
  [['localhost', {}], 'invalid arguments: callback must be passed'],
  [['localhost', { hints: 7 }, common.fail], 'invalid argument: hints must use valid flags'],
  [['localhost', { family: 5 }, common.fail], 'invalid argument: family must be 4 or 6'],
  [['localhost', 3, common.fail], 'invalid argument: family must be 4 or 6']
];
bad.forEach(function(c) {
  common.throws(function() { dns.lookup.apply(dns, c[0]); }, c[1], TypeError);
});

// Valid hints are accepted.
[0, dns.ADDRCONFIG, dns.V4MAPPED, dns.ADDRCONFIG | dns.V4MAPPED].forEach(function(hints) {
  dns.lookup('127.0.0.1', { hints: hints }, common.mustCall());
});

// No request is needed for these; the callback still comes after lookup returned.
var immediate = [
  ['127.0.0.1', 0, '127.0.0.1', 4],
  ['::1', 0, '::1', 6],
  [null, 0, null, 4],
  [null, 6, null, 6],
  ['', 4, null, 4]
];
immediate.forEach(function(c) {
  var returned = false;
  var req = dns.lookup(c[0], c[1], common.mustCall(function(err, address, family) {
    common.equal(returned, true, 'callback before return for ' + c[0]);
    common.equal(err, null);
    common.equal(address, c[2]);
    common.equal(family, c[3]);
  }));
  common.deepEqual(req, {});
  returned = true;
});

// "localhost" comes from the hosts file: no name server is asked.
var returned = false;
var req = dns.lookup('localhost', 4, common.mustCall(function(err, address, family) {
  common.equal(returned, true);
  common.equal(err, null);
  common.equal(address, '127.0.0.1');
  common.equal(family, 4);
}));
common.ok(req instanceof process.binding('cares_wrap').GetAddrInfoReqWrap);
returned = true;

dns.lookup('localhost', common.mustCall(function(err, address, family) {
  common.equal(err, null);
  common.equal(family, address.indexOf(':') >= 0 ? 6 : 4);
}));

// A name with an empty label fails inside the resolver library, without any query.
dns.lookup('no-such-host..invalid', common.mustCall(function(err, address) {
  common.ok(err instanceof Error);
  common.equal(err.code, 'ENOTFOUND');
  common.equal(err.errno, 'ENOTFOUND');
  common.equal(err.syscall, 'getaddrinfo');
  common.equal(err.hostname, 'no-such-host..invalid');
  common.equal(err.message, 'getaddrinfo ENOTFOUND no-such-host..invalid');
  common.equal(address, undefined);
}));

// Reverse lookups of loopback addresses.
common.throws(function() { dns.lookupService('127.0.0.1', 22); }, 'invalid arguments');
common.throws(function() { dns.lookupService('nope', 22, common.fail); },
              'host needs to be a valid IP address', TypeError);
dns.lookupService('127.0.0.1', 22, common.mustCall(function(err, host, service) {
  common.equal(err, null);
  common.equal(host, 'localhost');
  // The service name comes from the services file where the system has one.
  common.ok(service === 'ssh' || service === '22', service);
}));
