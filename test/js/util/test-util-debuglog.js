var common = require('../../common');

// The variable is read once, at the first debuglog call.
process.env.KESH_DEBUG = 'http,NET,a.b,cxd';
var util = require('util');

var written = '';
var write = process.stderr.write;
process.stderr.write = function(s) { written += s; return true; };
try {
  var net = util.debuglog('net');
  common.equal(util.debuglog('NET'), net, 'one logger per name');
  net('got %d', 3, { x: 1 });
  common.equal(written, 'NET ' + process.pid + ': got 3 { x: 1 }\n');

  process.env.KESH_DEBUG = 'netx';
  written = '';
  util.debuglog('http')('later changes of the variable do not matter');
  common.ok(written.indexOf('HTTP ' + process.pid + ': later') === 0, written);

  // Whole words only; the name is not a pattern.
  written = '';
  util.debuglog('ne')('no');
  util.debuglog('tt')('no');
  util.debuglog('c.d')('no');
  util.debuglog('a*')('no');
  util.debuglog('axb')('no');
  common.equal(written, '');
  util.debuglog('a')('yes');
  util.debuglog('a.b')('yes');
  common.equal(written, 'A ' + process.pid + ': yes\nA.B ' + process.pid + ': yes\n');
} finally {
  process.stderr.write = write;
}
