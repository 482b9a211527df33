'use strict';
// Error stacks: the text with readable frame names and Error.stackTraceLimit frames, and the
// call sites Error.prepareStackTrace gets for functions, methods, eval, new Function, native
// and async frames; a preparer that throws, returns no string or reads a stack itself.
var common = require('../../common');
var path = require('path');
var file = __filename;

function sitesOf(make) {
  var saved = Error.prepareStackTrace;
  var seen = null;
  Error.prepareStackTrace = function(error, sites) {
    seen = error;
    return sites;
  };
  try {
    var error = make();
    var sites = error.stack;
    common.equal(seen, error, 'the preparer gets the error');
    return sites;
  } finally {
    Error.prepareStackTrace = saved;
  }
}

function Shape() {}
Shape.prototype.area = function() { return new Error('in a method'); };
function named() { return new Error('named'); }
function nesting() { return [0].map(function() { return new Error('anonymous'); })[0]; }

// [make the error, first site's fields: function, method, type, file, line, native, eval]
[
  [named, ['named', null, null, file, 28, false, false]],
  [function() { return new Shape().area(); }, ['Shape.area', 'area', 'Shape', file, 27, false, false]],
  [nesting, [null, null, null, file, 29, false, false]],
  [function() { return eval('new Error()'); }, [null, null, null, null, 1, false, true]],
  [function() { return new Function('\nreturn new Error()')(); },
   ['anonymous', null, null, null, 4, false, true]]
].forEach(function(c) {
  var site = sitesOf(c[0])[0];
  common.deepEqual([site.getFunctionName(), site.getMethodName(), site.getTypeName(),
                    site.getFileName(), site.getLineNumber(), site.isNative(), site.isEval()],
                   c[1], String(site));
  common.ok(site.getColumnNumber() > 0, 'a column');
  common.equal(site.getThis(), undefined, 'no receiver in strict code');
  common.equal(site.isConstructor(), false);
});

// The anonymous function's caller is the built-in map, a native frame; then nesting.
var mapped = sitesOf(nesting);
common.equal(mapped[1].isNative(), true);
common.equal(mapped[1].getFunctionName(), 'map');
common.equal(String(mapped[1]), 'map (native)');
common.equal(mapped[2].getFunctionName(), 'nesting');
common.ok(/^nesting \(.*test-error-stack\.js:29:\d+\)$/.test(String(mapped[2])), String(mapped[2]));

// Evaluated code names where the eval ran.
var evaluated = sitesOf(function evaluating() { return eval('new Error()'); })[0];
common.ok(/^eval at evaluating \(.*test-error-stack\.js:58:\d+\)$/.test(evaluated.getEvalOrigin()),
          evaluated.getEvalOrigin());
common.ok(/^eval \(eval at evaluating \(.*\), <anonymous>:1:1\)$/.test(String(evaluated)),
          String(evaluated));
common.equal(sitesOf(named)[0].getEvalOrigin(), undefined);

// The default text: today's format, readable names, the limit.
var text = nesting().stack.split('\n');
common.equal(text[0], 'Error: anonymous');
common.ok(/^    at <anonymous> \(.*test-error-stack\.js:29:\d+\)$/.test(text[1]), text[1]);
common.ok(/^    at nesting \(/.test(text[2]), text[2]);
common.ok(/^    at Shape\.area \(/.test(new Shape().area().stack.split('\n')[1]), 'prototype methods');
common.ok(text.some(function(line) { return /^    at Module\._compile \(module\.js:/.test(line); }),
          text.join('\n'));

var limit = Error.stackTraceLimit;
[[0, 1], [1, 2], [3, 4]].forEach(function(c) {
  Error.stackTraceLimit = c[0];
  common.equal(named().stack.split('\n').length, c[1], 'limit ' + c[0]);
  common.equal(sitesOf(named).length, c[0], 'sites for limit ' + c[0]);
  var target = {};
  Error.captureStackTrace(target);
  common.equal(target.stack.split('\n').length, c[1], 'captured with limit ' + c[0]);
});
Error.stackTraceLimit = limit;

// captureStackTrace with a preparer: the frames below fn.
function deepest() {
  var target = {};
  var saved = Error.prepareStackTrace;
  Error.prepareStackTrace = function(obj, sites) { return sites; };
  Error.captureStackTrace(target, deepest);
  Error.prepareStackTrace = saved;
  return target.stack;
}
function middle() { return deepest(); }
common.equal(middle()[0].getFunctionName(), 'middle');

// A preparer that throws gives the text; one that answers a number gives the number; one that
// reads a stack itself gets the text of that stack.
Error.prepareStackTrace = function() { throw new Error('preparer failed'); };
common.equal(new Error('still readable').stack.split('\n')[0], 'Error: still readable');
Error.prepareStackTrace = function() { return 42; };
common.equal(new Error('number').stack, 42);
Error.prepareStackTrace = function(error) { return 'prepared: ' + error.stack.split('\n')[0]; };
common.equal(new Error('inner').stack, 'prepared: Error: inner');
var lazy = 0;
Error.prepareStackTrace = function() { return 'call ' + ++lazy; };
var e = new Error('lazy');
common.equal(lazy, 0, 'not prepared before the stack is read');
common.equal(e.stack, 'call 1');
common.equal(e.stack, 'call 1', 'prepared once');
e.stack = 'assigned';
common.equal(e.stack, 'assigned');
delete Error.prepareStackTrace;
common.equal(typeof new Error().stack, 'string');

// Frames after an await are async sites.
(async function awaiting() {
  await null;
  var sites = sitesOf(function() { return new Error(); });
  var resumed = sites.filter(function(s) { return s.isAsync(); });
  common.ok(resumed.length > 0, sites.join('\n'));
  common.ok(/^async /.test(String(resumed[0])), String(resumed[0]));
  common.ok(sites.every(function(s) { return s.getFunctionName() !== 'AsyncFunctionNext'; }),
            'no engine steps');
})().then(common.mustCall());

common.equal(path.basename(file), 'test-error-stack.js');
