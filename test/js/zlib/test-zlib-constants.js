// zlib.constants: the same numbers as the module's own Z_ names, read-only, usable as options.
var common = require('../../common');
var zlib = require('zlib');

var names = Object.keys(zlib).filter(function(k) { return /^Z_/.test(k); });
common.ok(names.length > 20, 'the Z_ names: ' + names.length);
names.forEach(function(name) {
  common.equal(zlib.constants[name], zlib[name], name);
});
[['Z_NO_FLUSH', 0], ['Z_SYNC_FLUSH', 2], ['Z_FINISH', 4], ['Z_BEST_COMPRESSION', 9],
 ['Z_DEFAULT_COMPRESSION', -1], ['Z_DATA_ERROR', -3]].forEach(function(c) {
  common.equal(zlib.constants[c[0]], c[1], c[0]);
});
common.ok(Object.isFrozen(zlib.constants), 'read-only');
var packed = zlib.deflateSync(new Buffer('constants'), { level: zlib.constants.Z_BEST_COMPRESSION });
common.equal(zlib.inflateSync(packed).toString(), 'constants');
