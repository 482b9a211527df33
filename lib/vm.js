'use strict';

var binding = process.binding('contextify');
var Script = binding.ContextifyScript;

exports.Script = Script;

exports.createScript = function(code, options) {
  return new Script(code, options);
};

exports.runInThisContext = function(code, options) {
  var script = new Script(code, options);
  return script.runInThisContext(options);
};
