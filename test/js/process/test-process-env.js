var common = require('../../common');

var name = 'KESH_TEST_ENV_' + process.pid;
common.equal(process.env[name], undefined);
common.equal(name in process.env, false);
common.equal(delete process.env[name], false, 'deleting an unset name');

process.env[name] = 1;
common.equal(process.env[name], '1', 'numbers read back as strings');
common.equal(typeof process.env[name], 'string');
common.equal(name in process.env, true);
common.ok(Object.keys(process.env).indexOf(name) !== -1, 'enumerated');
var seen = false;
for (var k in process.env) if (k === name) seen = true;
common.ok(seen, 'for-in sees it');
common.ok(process.env.hasOwnProperty(name), 'hasOwnProperty');
common.equal(typeof process.env.hasOwnProperty, 'function', 'object members resolve');

process.env[name] = { toString: function() { return 'obj'; } };
common.equal(process.env[name], 'obj');
process.env[name] = 'caf\u00e9 \u20ac';
common.equal(process.env[name], 'caf\u00e9 \u20ac', 'UTF-8 round trip');

common.equal(delete process.env[name], true);
common.equal(process.env[name], undefined);
common.equal(name in process.env, false);

common.ok(typeof process.env.PATH === 'string' || process.env.PATH === undefined);
