'use strict';

// Finds the requires and imports of a script or an ES module with the engine's own parser, so
// that every file the engine runs can be read.

var parse = process.binding('reflect_parse').parse;

// A module body runs inside a function: a top-level return is allowed.
var HEAD = '(function(){';
var TAIL = '\n})';

// { requires: [{ name, line, guarded, imported }], dynamic: [{ line }] } for `source`, or
// { error: SyntaxError }: the names of require calls, import() calls and, in an ES module
// (`isModule`), import and export declarations. `guarded` says the call is inside a try block,
// where a module that cannot be found is expected; `imported` that it is an import, which
// reads package maps under other conditions. A script that names no require or import is
// parsed only when `check` is set.
function detect(source, filename, check, isModule) {
  var result = { requires: [], dynamic: [] };
  if (!check && !isModule && source.indexOf('require') < 0 && source.indexOf('import') < 0)
    return result;
  var ast;
  try {
    ast = isModule ? parse(source, { loc: true, source: filename, target: 'module' }) :
                     parse(HEAD + source + TAIL, { loc: true, source: filename });
  } catch (err) {
    return { error: err };
  }
  visit(ast, 0, result);
  return result;
}

function literalName(syntax) {
  if (!syntax) return null;
  if (syntax.type === 'Literal' && typeof syntax.value === 'string') return syntax.value;
  if (syntax.type === 'TemplateLiteral' && syntax.expressions.length === 0)
    return syntax.quasis[0].cooked;
  return null;
}

function isRequireCall(syntax) {
  return (syntax.type === 'CallExpression' && syntax.callee.type === 'Identifier' &&
          syntax.callee.name === 'require') || syntax.type === 'CallImport';
}

function visit(syntax, tries, result) {
  if (isRequireCall(syntax)) {
    var name = literalName(syntax.arguments[0]);
    var line = syntax.loc.start.line;
    if (name !== null)
      result.requires.push({ name: name, line: line, guarded: tries > 0,
                             imported: syntax.type === 'CallImport' });
    else
      result.dynamic.push({ line: line });
  } else if (syntax.type === 'ModuleRequest') {
    result.requires.push({ name: syntax.source.value, line: syntax.loc.start.line, guarded: false,
                           imported: true });
    return;
  }
  for (var key in syntax) {
    if (key === 'loc') continue;
    var child = syntax[key];
    if (!child || typeof child !== 'object') continue;
    var inner = syntax.type === 'TryStatement' && key === 'block' ? tries + 1 : tries;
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
