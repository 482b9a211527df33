// A fresh directory for one test, removed with everything in it when the process exits.
// Only the binding is used, so that the tests of the binding do not depend on the module.
var path = require('path');
var common = require('../../common');
var binding = process.binding('fs');

function remove(p) {
  try {
    binding.unlink(p);
  } catch (e) {
    if (e.code === 'ENOENT') return;
    if (e.code !== 'EISDIR' && e.code !== 'EPERM') throw e;
    binding.readdir(p).forEach(function(name) {
      remove(path.join(p, name));
    });
    binding.rmdir(p);
  }
}

remove(common.tmpDir);
binding.mkdir(common.tmpDir, 511);
process.on('exit', function() {
  remove(common.tmpDir);
});

exports.dir = common.tmpDir;
exports.file = function(name) {
  return path.join(common.tmpDir, name);
};
