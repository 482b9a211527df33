// A server that never answers: the query times out by the channel's timer while other
// queries are answered, and the channel keeps working afterwards.
'use strict';
// Half a second and one try instead of four tries of up to 40 seconds; read by c-ares when the
// channel is made, at the first query.
process.env.RES_OPTIONS = 'retrans:500 retry:1';
var common = require('../../common');
var dns = require('dns');
var dnsServer = require('./dns-server');

var zone = {
  'silent.test': { drop: true },
  'host.test': [{ type: 'A', data: '192.0.2.1' }]
};

dnsServer.start(zone, function(server) {
  dns.setServers([server.address]);
  var answered = false;
  dns.resolve4('silent.test', common.mustCall(function(err) {
    common.ok(answered, 'the other query was answered first');
    common.equal(err.code, 'ETIMEOUT');
    common.equal(err.message, 'queryA ETIMEOUT silent.test');
    dns.resolve4('host.test', common.mustCall(function(err, addresses) {
      common.equal(err, null);
      common.deepEqual(addresses, ['192.0.2.1']);
      // With the server gone the loop must end: no timer or socket of c-ares is left.
      server.close();
    }));
  }));
  dns.resolve4('host.test', common.mustCall(function(err, addresses) {
    common.equal(err, null);
    common.deepEqual(addresses, ['192.0.2.1']);
    answered = true;
  }));
});
