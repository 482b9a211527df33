// uuid: the versions and helpers its README shows, with its own example values for the
// name-based ones (MD5 and SHA-1 from the crypto module) and random bytes for the others.
var common = require('../../common');
require('./packages');
var uuid = require('uuid');

var form = /^[0-9a-f]{8}-[0-9a-f]{4}-([1-5])[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

var seen = {};
for (var i = 0; i < 200; i++) {
  var id = uuid.v4();
  common.equal(form.exec(id)[1], '4', id);
  common.ok(!seen[id], 'no repeat');
  seen[id] = true;
}
common.equal(form.exec(uuid.v1())[1], '1');
common.ok(uuid.v1() !== uuid.v1(), 'time-based ones differ');

common.equal(uuid.v5('hello.example.com', uuid.v5.DNS), 'fdda765f-fc57-5604-a269-52a7df8164ec');
common.equal(uuid.v5('http://example.com/hello', uuid.v5.URL),
             '3bbcee75-cecc-5b56-8031-b6641c1ed1f1');
common.equal(uuid.v3('hello.example.com', uuid.v3.DNS), '9125a8dc-52ee-365b-a5aa-81b0b3681cf6');
common.equal(uuid.v3('http://example.com/hello', uuid.v3.URL),
             'c6235813-3ba4-3801-ae84-e0a6ebb7d138');

common.equal(uuid.validate('9125a8dc-52ee-365b-a5aa-81b0b3681cf6'), true);
common.equal(uuid.validate('not-a-uuid'), false);
common.equal(uuid.version('fdda765f-fc57-5604-a269-52a7df8164ec'), 5);
var bytes = uuid.parse('6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b');
common.equal(Array.prototype.slice.call(bytes, 0, 4).join(), '110,192,189,127');
common.equal(uuid.stringify(bytes), '6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b');
common.equal(uuid.NIL, '00000000-0000-0000-0000-000000000000');

// Into a buffer at an offset.
var into = Buffer.alloc(20);
uuid.v4(null, into, 4);
common.equal(into.readUInt32BE(0), 0);
common.equal(into[4 + 6] >> 4, 4, 'the version nibble');
common.equal(into[4 + 8] & 0xc0, 0x80, 'the variant bits');
common.equal(uuid.stringify(into, 4), uuid.stringify(into.subarray(4)));
