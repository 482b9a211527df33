// checkServerIdentity: alternative names before the common name, one wildcard label at most
// and only in front of two further labels, IP addresses only against IP entries.
'use strict';
var common = require('../../common');
var tls = require('tls');

var cases = [
  // host, certificate, expected reason (undefined: it matches)
  ['a.com', { subject: { CN: 'a.com' } }],
  ['A.COM', { subject: { CN: 'a.com' } }],
  ['a.com', { subject: { CN: 'b.com' } }, 'Host: a.com. is not cert\'s CN: b.com'],
  ['a.com', { subject: { CN: 'a.com.' } }],
  ['a.com', { subject: { CN: ['b.com', 'a.com'] } }],
  ['www.a.com', { subject: { CN: '*.a.com' } }],
  ['a.com', { subject: { CN: '*.a.com' } }, 'Host: a.com. is not cert\'s CN: *.a.com'],
  ['a.b.a.com', { subject: { CN: '*.a.com' } }, 'Host: a.b.a.com. is not cert\'s CN: *.a.com'],
  ['a.com', { subject: { CN: '*.com' } }, 'Host: a.com. is not cert\'s CN: *.com'],
  ['x.y.a.com', { subject: { CN: '*.*.a.com' } },
   'Host: x.y.a.com. is not cert\'s CN: *.*.a.com'],
  ['b.a.com', { subject: { CN: 'b*.a.com' } }],
  ['bxyz.a.com', { subject: { CN: 'b*.a.com' } }],
  ['cxyz.a.com', { subject: { CN: 'b*.a.com' } },
   'Host: cxyz.a.com. is not cert\'s CN: b*.a.com'],
  // Alternative names win over the common name.
  ['a.com', { subjectaltname: 'DNS:b.com', subject: { CN: 'a.com' } },
   'Host: a.com. is not in the cert\'s altnames: DNS:b.com'],
  ['b.com', { subjectaltname: 'DNS:a.com, DNS:b.com', subject: { CN: 'x.com' } }],
  ['foo.b.com', { subjectaltname: 'DNS:*.b.com', subject: {} }],
  ['b.com', { subjectaltname: 'URI:http://b.com/', subject: {} }],
  ['x.b.com', { subjectaltname: 'URI:http://*.b.com/', subject: {} },
   'Host: x.b.com. is not in the cert\'s altnames: URI:http://*.b.com/'],
  // Without DNS or URI names the common name still counts.
  ['a.com', { subjectaltname: 'IP Address:127.0.0.1', subject: { CN: 'a.com' } }],
  ['b.com', { subjectaltname: 'IP Address:127.0.0.1', subject: { CN: 'a.com' } },
   'Host: b.com. is not in the cert\'s altnames: IP Address:127.0.0.1'],
  // IP addresses: only IP entries count.
  ['127.0.0.1', { subjectaltname: 'IP Address:127.0.0.1', subject: {} }],
  ['127.0.0.2', { subjectaltname: 'IP Address:127.0.0.1, DNS:127.0.0.2',
                  subject: { CN: '127.0.0.2' } },
   'IP: 127.0.0.2 is not in the cert\'s list: 127.0.0.1'],
  ['::1', { subjectaltname: 'IP Address:0:0:0:0:0:0:0:1', subject: {} },
   'IP: ::1 is not in the cert\'s list: 0:0:0:0:0:0:0:1'],
];

cases.forEach(function(c) {
  var err = tls.checkServerIdentity(c[0], c[1]);
  var label = c[0] + ' against ' + JSON.stringify(c[1]);
  if (c[2] === undefined) {
    common.equal(err, undefined, label + ': ' + (err && err.reason));
    return;
  }
  common.ok(err instanceof Error, label + ' should not match');
  common.equal(err.reason, c[2], label);
  common.equal(err.message, 'Hostname/IP doesn\'t match certificate\'s altnames: ' +
                            JSON.stringify(c[2]), label);
  common.equal(err.cert, c[1]);
  common.equal(err.host, /:/.test(c[0]) || /^[\d.]+$/.test(c[0]) ? c[0] : c[0] + '.');
});

// parseCertString: repeated keys become arrays.
common.deepEqual(tls.parseCertString('C=US\nO=A\nOU=x\nOU=y\nCN=a=b\nbad'),
                 { C: 'US', O: 'A', OU: ['x', 'y'], CN: 'a=b' });
