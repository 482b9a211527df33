// Argument rules of the query functions, and answers that come before any packet is sent:
// names the resolver refuses and addresses of the hosts file. Such answers still reach the
// callback only after the call returned.
'use strict';
var common = require('../../common');
var dns = require('dns');

// Nothing listens for DNS on 127.0.0.1 (the test servers take other loopback addresses).
dns.setServers(['127.0.0.1']);

var functions = ['resolve4', 'resolve6', 'resolveCname', 'resolveMx', 'resolveNs', 'resolveTxt',
                 'resolveSrv', 'resolveNaptr', 'resolveSoa', 'reverse'];
functions.forEach(function(name) {
  common.throws(function() { dns[name](5, common.fail); }, 'Name must be a string');
  common.throws(function() { dns[name]('host.test'); }, 'Callback must be a function');
  common.throws(function() { dns[name]('host.test', 'x'); }, 'Callback must be a function');
});

common.throws(function() { dns.resolve('host.test', 5, common.fail); }, 'Type must be a string');
['BOGUS', 'a', '__proto__', 'toString', ''].forEach(function(type) {
  common.throws(function() { dns.resolve('host.test', type, common.fail); },
                'Unknown type "' + type + '"');
});

// Not an address: refused before any query.
var err = common.throws(function() { dns.reverse('host.test', common.fail); },
                        'getHostByAddr EINVAL');
common.equal(err.code, 'EINVAL');
common.equal(err.syscall, 'getHostByAddr');
common.equal(err.hostname, undefined);

function afterReturn(start, check) {
  var returned = false;
  start(common.mustCall(function() {
    common.ok(returned, 'callback before return');
    check.apply(null, arguments);
  }));
  returned = true;
}

// A label of more than 63 bytes is no name.
var long = new Array(65).join('x') + '.test';
afterReturn(function(cb) { dns.resolve4(long, cb); }, function(err, result) {
  common.equal(err.code, 'EBADNAME');
  common.equal(err.message, 'queryA EBADNAME ' + long);
  common.equal(result, undefined);
});

// The hosts file names 127.0.0.1 "localhost".
afterReturn(function(cb) { dns.reverse('127.0.0.1', cb); }, function(err, names) {
  common.equal(err, null);
  common.equal(names[0], 'localhost');
});

// A request object carries what the completion needs.
var req = dns.resolveMx(long, common.mustCall());
common.ok(req instanceof process.binding('cares_wrap').QueryReqWrap);
common.equal(req.bindingName, 'queryMx');
common.equal(req.hostname, long);
