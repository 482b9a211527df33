// Builds module trees for the loader tests in a fresh directory that is removed at exit.
// Only the fs binding is used, so that the loader tests do not depend on the fs module.
var path = require('path');
var scratch = require('../fs/scratch');
var binding = process.binding('fs');
var constants = process.binding('constants');

function mkdirs(dir) {
  if (binding.internalModuleStat(dir) === 1) return;
  mkdirs(path.dirname(dir));
  binding.mkdir(dir, 511);
}

// files: relative path -> file text, or { link: target } for a symbolic link. Returns the
// absolute path of the tree's root.
exports.build = function(name, files) {
  var root = path.join(scratch.dir, name);
  Object.keys(files).forEach(function(rel) {
    var file = path.join(root, rel);
    mkdirs(path.dirname(file));
    var content = files[rel];
    if (typeof content === 'object') {
      binding.symlink(content.link, file, 0);
      return;
    }
    var fd = binding.open(file, constants.O_CREAT | constants.O_WRONLY | constants.O_TRUNC, 420);
    binding.writeString(fd, content, null, 'utf8');
    binding.close(fd);
  });
  mkdirs(root);
  return root;
};
