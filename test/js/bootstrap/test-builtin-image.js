// Every built-in module comes compiled from the startup image: its compiled wrapper decodes,
// and it is the code of that module's own source.
var common = require('../../common');

var runBuiltin = process.binding('snapshot').runBuiltin;
var sources = process.binding('natives');
var ids = Object.keys(sources);
common.ok(ids.length > 50, 'the built-in modules: ' + ids.length);

ids.forEach(function(id) {
  var fn = runBuiltin(id);
  common.equal(typeof fn, 'function', id + ' from the image');
  common.equal(String(fn), 'function (exports, require, module, __filename, __dirname) { ' +
                           sources[id] + '\n}', id + ' is its own source');
});

common.equal(runBuiltin('no_such_module'), undefined);
