'use strict';

// Finds the requires of a script with the engine's own parser, so that every script the
// engine runs can be read.

var parse = process.binding('reflect_parse').parse;

// A module body runs inside a function: a top-level return is allowed.
var HEAD = '(function(){';
var TAIL = '\n})';

// { requires: [{ name, line, guarded }], dynamic: [{ line }] } for `source`, or
// { error: SyntaxError }. `guarded` says the call is inside a try block, where a module that
// cannot be found is expected.
function detect(source, filename) {
  var result = { requires: [], dynamic: [] };
  if (source.indexOf('require') < 0) return result;
  var ast;
  try {
    ast = parse(HEAD + source + TAIL, { loc: true, source: filename });
  } catch (err) {
    return { error: err };
  }
  visit(ast, 0, result);
  return result;
}

function literalName(node) {
  if (!node) return null;
  if (node.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node.type === 'TemplateLiteral' && node.expressions.length === 0)
    return node.quasis[0].cooked;
  return null;
}

function isRequireCall(node) {
  return node.type === 'CallExpression' && node.callee.type === 'Identifier' &&
         node.callee.name === 'require';
}

function visit(node, tries, result) {
  if (isRequireCall(node)) {
    var name = literalName(node.arguments[0]);
    var line = node.loc.start.line;
    if (name !== null)
      result.requires.push({ name: name, line: line, guarded: tries > 0 });
    else
      result.dynamic.push({ line: line });
  }
  for (var key in node) {
    if (key === 'loc') continue;
    var child = node[key];
    if (!child || typeof child !== 'object') continue;
    var inner = node.type === 'TryStatement' && key === 'block' ? tries + 1 : tries;
    if (Array.isArray(child)) {
      for (var i = 0; i < child.length; i++) {
        if (child[i] && typeof child[i] === 'object') visit(child[i], inner, result);
      }
    } else if (typeof child.type === 'string') {
      visit(child, inner, result);
    }
  }
}

exports.detect = detect;
