// The Debian-packaged JavaScript libraries that tools/install-deps --js-packages unpacked
// beside the build: a package test requires this first. Their folder joins the module search
// path; without it the test ends at once, reported as skipped.
var fs = require('fs');
var path = require('path');

var root = process.env.KESH_JS_PACKAGES;
var dir = root && path.join(root, 'usr', 'share', 'nodejs');

if (!dir || !fs.existsSync(dir)) {
  console.log('skipped: no Debian JavaScript packages in ' + (root || '(KESH_JS_PACKAGES unset)') +
              '; run tools/install-deps --js-packages with that folder');
  process.exit(77);
}

process.env.KESH_PATH = dir + (process.env.KESH_PATH ? path.delimiter + process.env.KESH_PATH : '');
require('module')._initPaths();

exports.dir = dir;
