// The Debian-packaged JavaScript libraries that tools/install-deps --js-packages unpacked
// beside the build: a package test requires this first. Their folder joins the module search
// path; without it the test ends at once, reported as skipped.
var fs = require('fs');
var path = require('path');

var root = process.env.KESH_JS_PACKAGES;
var share = root && path.join(root, 'usr', 'share');

// Debian keeps its JavaScript libraries in a folder of their own under usr/share.
function libraryFolder() {
  if (!share || !fs.existsSync(share)) return null;
  var names = fs.readdirSync(share).filter(function(name) {
    return fs.existsSync(path.join(share, name, 'express', 'package.json'));
  });
  return names.length ? path.join(share, names[0]) : null;
}
var dir = libraryFolder();

if (!dir || !fs.existsSync(dir)) {
  console.log('skipped: no Debian JavaScript packages in ' + (root || '(KESH_JS_PACKAGES unset)') +
              '; run tools/install-deps --js-packages with that folder');
  process.exit(77);
}

process.env.KESH_PATH = dir + (process.env.KESH_PATH ? path.delimiter + process.env.KESH_PATH : '');
require('module')._initPaths();

exports.dir = dir;
