// The server list: the forms setServers takes, what it refuses, clearing the list, and a
// change that c-ares refuses while a query is under way.
'use strict';
var common = require('../../common');
var dns = require('dns');
var cares = process.binding('cares_wrap');
var dnsServer = require('./dns-server');

// Ports are dropped; brackets only hold an IPv6 address.
dns.setServers(['[::1]:53', '127.0.0.1:5353', '127.0.0.2', '::1']);
common.deepEqual(dns.getServers(), ['::1', '127.0.0.1', '127.0.0.2', '::1']);

['bogus', '127.0.0.1:', '[127.0.0.300]:53', '::1:53x'].forEach(function(entry) {
  common.throws(function() { dns.setServers(['127.0.0.3', entry]); },
                'IP address is not properly formatted: ' + entry);
  common.deepEqual(dns.getServers(), ['::1', '127.0.0.1', '127.0.0.2', '::1']);
});

// The binding changes nothing when one address does not parse.
common.equal(cares.setServers([[4, '127.0.0.4'], [6, '127.0.0.5']]), 17);
common.deepEqual(dns.getServers(), ['::1', '127.0.0.1', '127.0.0.2', '::1']);
common.equal(cares.strerror(17), 'Misformatted string');

// Without servers every query fails.
dns.setServers([]);
common.deepEqual(dns.getServers(), []);
dns.resolve4('host.test', common.mustCall(function(err) {
  common.equal(err.code, 'ESERVFAIL');

  var zone = { 'held.test': { hold: [{ type: 'A', data: '192.0.2.7' }] } };
  dnsServer.start(zone, function(server) {
    dns.setServers([server.address]);
    dns.resolve4('held.test', common.mustCall(function(err, addresses) {
      common.equal(err, null);
      common.deepEqual(addresses, ['192.0.2.7']);
      // Nothing is pending any more.
      dns.setServers(['127.0.0.6']);
      common.deepEqual(dns.getServers(), ['127.0.0.6']);
      server.close();
    }));
    // c-ares keeps its list while a query waits for an answer.
    server.onheld = function() {
      common.throws(function() { dns.setServers(['127.0.0.6', '::1']); },
                    'c-ares failed to set servers: "DNS server does not implement requested ' +
                    'operation" [127.0.0.6,::1]');
      common.deepEqual(dns.getServers(), [server.address]);
      server.release();
    };
  });
}));
