// DNS queries of every record type against a local server: the shape of each result, the
// query type sent, and the error objects of failing answers.
'use strict';
var common = require('../../common');
var dns = require('dns');
var dnsServer = require('./dns-server');

function cut(records, bytes) {
  records.cut = bytes;
  return records;
}

var ip6Reverse = '1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa';
var zone = {
  'host.test': [
    { type: 'A', data: '192.0.2.1' },
    { type: 'A', data: '192.0.2.2' },
    { type: 'AAAA', data: '2001:db8::1' },
    { type: 'AAAA', data: 'fe80::a:b' },
    { type: 'MX', data: { priority: 10, exchange: 'mx1.host.test' } },
    { type: 'MX', data: { priority: 20, exchange: 'mx2.host.test' } },
    { type: 'NS', data: 'ns1.host.test' },
    { type: 'NS', data: 'ns2.host.test' },
    { type: 'TXT', data: ['v=one', 'second string'] },
    { type: 'TXT', data: ['another', 'record'] },
    { type: 'SRV', data: { priority: 1, weight: 5, port: 5060, name: 'sip.host.test' } },
    { type: 'NAPTR', data: { order: 100, preference: 10, flags: 'S', service: 'SIP+D2U',
                             regexp: '!^.*$!sip:info@host.test!', replacement: '_sip.host.test' } },
    { type: 'SOA', data: { nsname: 'ns1.host.test', hostmaster: 'admin.host.test',
                           serial: 4000000000, refresh: 3600, retry: 600, expire: 86400,
                           minttl: 60 } }
  ],
  'alias.test': [{ type: 'CNAME', data: 'host.test' }],
  'plain.test': [{ type: 'A', data: '192.0.2.3' }],
  '1.2.0.192.in-addr.arpa': [{ type: 'PTR', data: 'one.host.test' },
                             { type: 'PTR', data: 'two.host.test' }],
  'servfail.test': { rcode: 2 },
  'refused.test': { rcode: 5 },
  'notimp.test': { rcode: 4 },
  'cut.test': cut([{ type: 'A', data: '192.0.2.9' }], 2),
  'truncated.test': { truncated: true }
};
zone[ip6Reverse] = [{ type: 'PTR', data: 'six.host.test' }];

// [type name, function, name, query the server sees, result]
var queries = [
  ['A', 'resolve4', 'host.test', 'host.test A', ['192.0.2.1', '192.0.2.2']],
  ['AAAA', 'resolve6', 'host.test', 'host.test AAAA', ['2001:db8::1', 'fe80::a:b']],
  ['CNAME', 'resolveCname', 'alias.test', 'alias.test CNAME', ['host.test']],
  ['MX', 'resolveMx', 'host.test', 'host.test MX',
   [{ exchange: 'mx1.host.test', priority: 10 }, { exchange: 'mx2.host.test', priority: 20 }]],
  ['NS', 'resolveNs', 'host.test', 'host.test NS', ['ns1.host.test', 'ns2.host.test']],
  ['TXT', 'resolveTxt', 'host.test', 'host.test TXT',
   [['v=one', 'second string'], ['another', 'record']]],
  ['SRV', 'resolveSrv', 'host.test', 'host.test SRV',
   [{ name: 'sip.host.test', port: 5060, priority: 1, weight: 5 }]],
  ['NAPTR', 'resolveNaptr', 'host.test', 'host.test NAPTR',
   [{ flags: 'S', service: 'SIP+D2U', regexp: '!^.*$!sip:info@host.test!',
      replacement: '_sip.host.test', order: 100, preference: 10 }]],
  ['SOA', 'resolveSoa', 'host.test', 'host.test SOA',
   { nsname: 'ns1.host.test', hostmaster: 'admin.host.test', serial: 4000000000,
     refresh: 3600, retry: 600, expire: 86400, minttl: 60 }],
  ['PTR', 'reverse', '192.0.2.1', '1.2.0.192.in-addr.arpa PTR',
   ['one.host.test', 'two.host.test']],
  ['PTR', 'reverse', '2001:db8::1', ip6Reverse + ' PTR', ['six.host.test']]
];

// [function, name, code, binding function]
var failures = [
  ['resolve4', 'nowhere.test', 'ENOTFOUND', 'queryA'],
  ['resolveMx', 'plain.test', 'ENODATA', 'queryMx'],
  ['resolveSrv', 'servfail.test', 'ESERVFAIL', 'querySrv'],
  ['resolveTxt', 'refused.test', 'EREFUSED', 'queryTxt'],
  ['resolveNs', 'notimp.test', 'ENOTIMP', 'queryNs'],
  ['resolve4', 'cut.test', 'EBADRESP', 'queryA'],
  // The server sets the truncation bit but takes no TCP connection.
  ['resolve6', 'truncated.test', 'ECONNREFUSED', 'queryAaaa'],
  ['reverse', '192.0.2.200', 'ENOTFOUND', 'getHostByAddr']
];

// Calls fn(name, callback) and checks that the callback comes after fn returned.
function query(fn, name, callback) {
  var returned = false;
  fn(name, common.mustCall(function() {
    common.ok(returned, 'callback before return for ' + name);
    callback.apply(null, arguments);
  }));
  returned = true;
}

dnsServer.start(zone, function(server) {
  dns.setServers([server.address]);
  common.deepEqual(dns.getServers(), [server.address]);
  var pending = queries.length * 2 + failures.length + 1;
  function done() {
    if (--pending > 0) return;
    queries.forEach(function(q) {
      common.ok(server.queries.indexOf(q[3]) >= 0, 'the server saw ' + q[3]);
    });
    server.close();
  }

  queries.forEach(function(q) {
    function check(how) {
      return function(err, result) {
        common.equal(err, null, how + ' ' + q[2]);
        common.deepEqual(result, q[4], how + ' ' + q[0] + ' ' + q[2]);
        done();
      };
    }
    query(dns[q[1]], q[2], check(q[1]));
    query(function(name, cb) { dns.resolve(name, q[0], cb); }, q[2], check('resolve ' + q[0]));
  });

  // A query made in a domain answers in it.
  var d = require('domain').create();
  pending++;
  d.run(function() {
    dns.resolve4('host.test', common.mustCall(function(err) {
      common.equal(err, null);
      common.equal(process.domain, d);
      done();
    }));
  });

  // A function in the type place means A records.
  query(dns.resolve, 'host.test', function(err, result) {
    common.equal(err, null);
    common.deepEqual(result, queries[0][4]);
    done();
  });

  failures.forEach(function(f) {
    query(dns[f[0]], f[1], function(err, result) {
      common.ok(err instanceof Error, f[0] + ' ' + f[1]);
      common.equal(err.code, f[2], f[1]);
      common.equal(err.errno, f[2]);
      common.equal(err.syscall, f[3]);
      common.equal(err.hostname, f[1]);
      common.equal(err.message, f[3] + ' ' + f[2] + ' ' + f[1]);
      common.equal(result, undefined);
      done();
    });
  });
});
