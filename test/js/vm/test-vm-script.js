// Scripts: compiled once, run in this context; options, file names in stacks, and errors
// with their source line (displayErrors).
var common = require('../../common');
var vm = require('vm');

// This context: its globals, not the module's scope; the completion value is the result.
global.visibleGlobal = 'seen';
var script = new vm.Script('typeof require + " " + visibleGlobal + " " + (ranBefore = (typeof ranBefore === "number" ? ranBefore : 0) + 1)');
common.equal(script.runInThisContext(), 'undefined seen 1');
common.equal(script.runInThisContext(), 'undefined seen 2', 'one script runs again');
common.equal(global.ranBefore, 2);
common.equal(vm.runInThisContext('this'), global);
common.equal(vm.createScript('6 * 7').runInThisContext(), 42);

common.throws(function() { vm.Script('1'); }, 'Must call vm.Script as a constructor.', TypeError);
common.throws(function() { vm.Script.prototype.runInThisContext.call({}); },
              'Script methods can only be called on script instances.', TypeError);
common.throws(function() { vm.Script.prototype.runInContext.call({}, vm.createContext()); },
              'Script methods can only be called on script instances.', TypeError);

// Options: undefined and strings mean the defaults (a string names the file when compiling);
// other non-objects are refused; a timeout must be positive.
[
  [function() { new vm.Script('1', 5); }, TypeError, 'options must be an object'],
  [function() { new vm.Script('1', null); }, TypeError, 'options must be an object'],
  [function() { script.runInThisContext(true); }, TypeError, 'options must be an object'],
  [function() { script.runInThisContext({ timeout: 0 }); }, RangeError,
   'timeout must be a positive number'],
  [function() { script.runInThisContext({ timeout: -5 }); }, RangeError,
   'timeout must be a positive number'],
  [function() { script.runInThisContext({ timeout: 'soon' }); }, RangeError,
   'timeout must be a positive number'],
  [function() { vm.runInNewContext('1', {}, { timeout: 0.5 }); }, RangeError,
   'timeout must be a positive number']
].forEach(function(c) {
  common.throws(c[0], c[2], c[1]);
});
common.equal(vm.runInThisContext('3', 'named.js'), 3);
common.equal(new vm.Script('4').runInThisContext('not a timeout'), 4);

// File names in stacks.
[
  [undefined, 'evalmachine.<anonymous>:1'],
  ['by-string.js', 'by-string.js:1'],
  [{ filename: 'by-option.js' }, 'by-option.js:1'],
  [{}, 'evalmachine.<anonymous>:1']
].forEach(function(c) {
  var stack = vm.runInThisContext('new Error("here").stack', c[0]);
  common.ok(stack.indexOf(c[1]) !== -1, stack);
});

// displayErrors: the error's stack starts with the file, the line and a caret; the message
// is left alone.
[
  ['var = 1;', SyntaxError],
  ['\nthrow new Error("at run time")', Error]
].forEach(function(c) {
  var shown = common.throws(function() { vm.runInThisContext(c[0], 'shown.js'); }, /./, c[1]);
  var line = c[0].trim();
  common.ok(shown.stack.indexOf('shown.js:' + (c[0].split('\n').length) + '\n' + line + '\n') === 0,
            shown.stack);
  common.ok(/\n *\^\n/.test(shown.stack), 'a caret line: ' + shown.stack);
  common.equal(shown.message.indexOf('shown.js'), -1);

  var hidden = common.throws(function() {
    vm.runInThisContext(c[0], { filename: 'hidden.js', displayErrors: false });
  }, /./, c[1]);
  common.equal(hidden.stack.indexOf(line), -1, hidden.stack);
});

// A thrown value that is not an error passes through unchanged.
var thrown = common.throws(function() {
  vm.runInThisContext('throw { plain: true }', { displayErrors: false });
}, /./);
common.deepEqual(thrown, { plain: true });

// The debug context is a global of its own with the engine's Debugger.
common.equal(vm.runInDebugContext('typeof Debugger'), 'function');
common.equal(vm.runInDebugContext('typeof visibleGlobal'), 'undefined');
var debugError = common.throws(function() { vm.runInDebugContext('var = ;'); }, /./);
common.equal(debugError.name, 'SyntaxError');
