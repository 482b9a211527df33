// With module contexts on (KESH_MODULE_CONTEXTS), every module but the main one runs in a
// context of its own whose global starts as a copy of the real one.
var common = require('../../common');
var path = require('path');
var Module = require('module');
var tree = require('./tree');

var root = tree.build('contexts', {
  'sub.js': 'var declared = 1; leaked = 2;' +
            'exports.globalIsOwn = global !== realGlobal && global.realGlobal === realGlobal;' +
            'exports.sees = [typeof require, typeof module, typeof __filename, typeof process];' +
            'exports.ownArray = Array !== realGlobal.Array;' +
            'exports.dep = require("./dep");' +
            'exports.readLeaked = function() { return leaked; };',
  'dep.js': 'module.exports = "dep";'
});

global.realGlobal = global;
Module._contextLoad = true;
var sub;
try {
  sub = require(path.join(root, 'sub.js'));
} finally {
  Module._contextLoad = false;
}
common.equal(sub.globalIsOwn, true);
common.equal(sub.sees.join(), 'function,object,string,object');
common.equal(sub.ownArray, true);
common.equal(sub.dep, 'dep');
common.equal(sub.readLeaked(), 2);
common.equal(typeof declared, 'undefined');
common.equal(typeof leaked, 'undefined', 'globals of the module stay in its context');
