// The packaged-application prelude's record reader on any package: the input names the files
// a package holds (a line each; a line of a package.json carries its text after a tab), then,
// after an empty line, the requests and paths to look up. Lookups give a record or false, and
// resolution a file name, a "Cannot find module" error or an error of a package map ("#" names
// reach the runtime's "imports"), whatever the package holds.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var fs = require('fs');
var path = require('path');
var vm = require('vm');

var app = path.join(__dirname, '..', '..', 'app');
var make = vm.runInThisContext(
    '(function(process, require, console, records, entry) {\n' +
    'var Resolver = (function() {\nvar module = { exports: {} };\n' +
    fs.readFileSync(path.join(app, 'resolver.js'), 'utf8') +
    '\nreturn module.exports;\n})();\n' +
    fs.readFileSync(path.join(app, 'prelude.js'), 'utf8') +
    '\nreturn prelude(process, require, console, Resolver, records, entry);\n})',
    { filename: path.join(app, 'prelude.js') });

// The runtime's require, with the file-system overlay that housings have built in taken from
// its source.
function housingRequire(name) {
  return name === '_packaged_fs' ? require(path.join(app, 'packaged_fs.js')) : require(name);
}

function content(text) {
  return function() { return new Buffer(text); };
}

// The require of a package's main module, which comes last so that no file of the input
// replaces it.
function packageRequire(files) {
  var records = [];
  files.forEach(function(line) {
    var tab = line.indexOf('\t');
    if (tab === -1) records.push(line, 'module.exports = 1;', 0, 0, 0, 0);
    else records.push(line.slice(0, tab), 0, content(line.slice(tab + 1)), 0, 0, 0);
  });
  records.push('fuzz-main.js', 'exports.require = require;', 0, 0, 0, 0);
  var saved = process.mainModule;
  make(process, housingRequire, console, records, 'fuzz-main.js');
  var packaged = process.mainModule.exports.require;
  process.mainModule = saved;
  return packaged;
}

fuzz(function(data) {
  var lines = data.toString('utf8').split('\n');
  var blank = lines.indexOf('');
  var files = blank === -1 ? lines : lines.slice(0, blank);
  var requests = blank === -1 ? [] : lines.slice(blank + 1);
  var req = packageRequire(files);
  var overlay = req('fs');

  requests.forEach(function(request) {
    var code = req.__parent_code(request);
    check(code === false || typeof code === 'string', 'code record');
    var bytes = req.__parent_content(request);
    check(bytes === false || Buffer.isBuffer(bytes), 'content record');
    check(req.__parent_links(request) === false, 'no links were packed');
    check(req.__parent_stat(request) === false, 'no stats were packed');
    check(typeof overlay.existsSync(request) === 'boolean', 'existsSync');
    if (request === '') return;
    try {
      check(typeof req.resolve(request) === 'string', 'resolve');
    } catch (e) {
      if (e.code === 'MODULE_NOT_FOUND' || /^Error parsing /.test(e.message)) return;
      if (/^ERR_(PACKAGE_|INVALID_PACKAGE_|INVALID_MODULE_)/.test(e.code)) return;
      throw e;
    }
  });
});
