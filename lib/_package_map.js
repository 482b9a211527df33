'use strict';

// The "exports" and "imports" maps of package.json: from a subpath ('.', './x') or a '#' name
// to the file a package names for it, under the conditions that require understands. The
// module loader and the packaging compiler (on disk, and over the package's records when a
// packaged application runs) resolve through these same functions.

var path = require('path');

// Tried in the order the package lists them; every other condition is skipped. ES modules
// resolve under "import" instead of "require".
var REQUIRE_CONDITIONS = { require: true, kesh: true, default: true };
var IMPORT_CONDITIONS = { import: true, kesh: true, default: true };
var CONDITIONS = REQUIRE_CONDITIONS;

// Runs fn() with the conditions of an import; resolution is synchronous, so nothing else
// resolves meanwhile.
exports.underImport = function(fn) {
  CONDITIONS = IMPORT_CONDITIONS;
  try {
    return fn();
  } finally {
    CONDITIONS = REQUIRE_CONDITIONS;
  }
};

exports.importing = function() { return CONDITIONS === IMPORT_CONDITIONS; };

function packageError(code, message) {
  var err = new Error(message);
  err.code = code;
  return err;
}

function invalidTarget(scope, target, key) {
  var text = typeof target === 'string' ? '"' + target + '"' : JSON.stringify(target);
  return packageError('ERR_INVALID_PACKAGE_TARGET',
                      'Invalid "' + scope.field + '" target ' + text + ' defined for \'' + key +
                      '\' in the package config ' + scope.jsonPath);
}

function invalidConfig(scope, why) {
  return packageError('ERR_INVALID_PACKAGE_CONFIG',
                      'Invalid package config ' + scope.jsonPath + '. ' + why);
}

// A segment that would leave the package or reach into a folder of dependencies (any
// `*_modules` folder).
var BAD_SEGMENT = /(^|\/)(\.\.?|[A-Za-z0-9]+_modules)(\/|$)/;

// A string target: the file inside the package, or { bare } for an "imports" target that
// names another package.
function resolveString(scope, target, match, key) {
  if (target.slice(0, 2) !== './') {
    if (scope.field === 'imports' && target.charAt(0) !== '/' &&
        target.slice(0, 3) !== '../' && !/^[a-z][a-z0-9+.-]*:/i.test(target))
      return { bare: match === null ? target : target.replace(/\*/g, match) };
    throw invalidTarget(scope, target, key);
  }
  if (BAD_SEGMENT.test(target.slice(2)))
    throw invalidTarget(scope, target, key);
  if (match !== null) {
    if (BAD_SEGMENT.test(match))
      throw packageError('ERR_INVALID_MODULE_SPECIFIER',
                         'Invalid module "' + scope.request + '": the part \'' + match +
                         '\' matched by \'' + key + '\' leaves the package ' + scope.jsonPath);
    target = target.replace(/\*/g, match);
  }
  var file = path.resolve(scope.dir, target);
  if (file.indexOf(scope.dir + '/') !== 0)
    throw invalidTarget(scope, target, key);
  return { file: file };
}

// undefined when no condition matched, null when the package rules the subpath out.
function resolveTarget(scope, target, match, key) {
  if (typeof target === 'string')
    return resolveString(scope, target, match, key);

  if (Array.isArray(target)) {
    if (target.length === 0) return null;
    // The first fallback that resolves; an invalid one only counts when none does.
    var last;
    for (var i = 0; i < target.length; i++) {
      var found;
      try {
        found = resolveTarget(scope, target[i], match, key);
      } catch (e) {
        if (e.code !== 'ERR_INVALID_PACKAGE_TARGET') throw e;
        last = e;
        continue;
      }
      if (found === undefined) continue;
      if (found === null) {
        last = null;
        continue;
      }
      return found;
    }
    if (last instanceof Error) throw last;
    return last;
  }

  if (target === null)
    return null;

  if (typeof target === 'object') {
    var keys = Object.keys(target);
    for (var j = 0; j < keys.length; j++) {
      if (/^\d+$/.test(keys[j]))
        throw invalidConfig(scope, '"' + scope.field + '" cannot contain numeric property keys.');
    }
    var skipped = false;
    for (var k = 0; k < keys.length; k++) {
      if (!CONDITIONS[keys[k]]) {
        skipped = true;
        continue;
      }
      var result = resolveTarget(scope, target[keys[k]], match, key);
      if (result === undefined) continue;
      if (keys[k] !== 'default') scope.named = true;
      else if (skipped) scope.otherRuntime = true;
      return result;
    }
    return undefined;
  }

  throw invalidTarget(scope, target, key);
}

// The key of map that subpath matches: itself, or the pattern with the longest fixed start.
function matchKey(map, subpath) {
  if (Object.prototype.hasOwnProperty.call(map, subpath) && subpath.indexOf('*') === -1)
    return { key: subpath, match: null };
  var best = null, bestMatch = null;
  var keys = Object.keys(map);
  for (var i = 0; i < keys.length; i++) {
    var key = keys[i];
    var star = key.indexOf('*');
    if (star === -1 || key.indexOf('*', star + 1) !== -1) continue;
    var start = key.slice(0, star), end = key.slice(star + 1);
    if (subpath.length < key.length || subpath.slice(0, start.length) !== start ||
        subpath === start || subpath.slice(subpath.length - end.length) !== end)
      continue;
    if (best === null || start.length > best.indexOf('*') ||
        (start.length === best.indexOf('*') && key.length > best.length)) {
      best = key;
      bestMatch = subpath.slice(start.length, subpath.length - end.length);
    }
  }
  return best === null ? null : { key: best, match: bestMatch };
}

// The subpath map of an "exports" value: a lone target stands for '.'.
function exportsMap(scope, exports) {
  if (typeof exports === 'string' || Array.isArray(exports))
    return { '.': exports };
  if (exports === null)
    return {};
  if (typeof exports !== 'object')
    throw invalidConfig(scope, '"exports" must be a string, an array or an object.');
  var keys = Object.keys(exports);
  var dotted = 0;
  for (var i = 0; i < keys.length; i++) {
    if (keys[i].charAt(0) === '.') dotted++;
  }
  if (dotted === 0)
    return { '.': exports };
  if (dotted !== keys.length)
    throw invalidConfig(scope, '"exports" cannot contain some keys starting with \'.\' and ' +
                        'some not. The exports object must either be an object of package ' +
                        'subpath keys or an object of main entry condition name keys only.');
  return exports;
}

function lookup(scope, map, name) {
  var hit = matchKey(map, name);
  if (hit === null) return null;
  return resolveTarget(scope, map[hit.key], hit.match, hit.key) || null;
}

// exports (pkgDir, jsonPath, value, subpath, request) -> { file, guessed }; throws when not
// exported. `guessed` tells that the file came from a "default" listed after conditions of
// other environments, with no "require" or "kesh" on the way: often a browser build.
exports.resolveExports = function(dir, jsonPath, value, subpath, request) {
  var scope = { dir: dir, jsonPath: jsonPath, field: 'exports', request: request,
                named: false, otherRuntime: false };
  var found = lookup(scope, exportsMap(scope, value), subpath);
  if (found && found.file) {
    found.guessed = scope.otherRuntime && !scope.named;
    return found;
  }
  if (found && found.bare) throw invalidTarget(scope, found.bare, subpath);
  throw packageError('ERR_PACKAGE_PATH_NOT_EXPORTED', subpath === '.' ?
                     'No "exports" main defined in ' + jsonPath :
                     'Package subpath \'' + subpath + '\' is not defined by "exports" in ' +
                     jsonPath);
};

// imports (pkgDir, jsonPath, value, name, from) -> { file } or { bare }; throws when the
// package does not define the name.
exports.resolveImports = function(dir, jsonPath, value, name, from) {
  var scope = { dir: dir, jsonPath: jsonPath, field: 'imports', request: name };
  if (value !== undefined && (value === null || typeof value !== 'object' ||
                              Array.isArray(value)))
    throw invalidConfig(scope, '"imports" must be an object.');
  var found = value ? lookup(scope, value, name) : null;
  if (found) return found;
  throw packageError('ERR_PACKAGE_IMPORT_NOT_DEFINED',
                     'Package import specifier "' + name + '" is not defined in package ' +
                     jsonPath + ' imported from ' + from);
};

// What resolution reads of a package.json's text: { main, exports, imports, type, jsonPath }.
exports.read = function(json, jsonPath) {
  var parsed;
  try {
    parsed = JSON.parse(json.charCodeAt(0) === 0xFEFF ? json.slice(1) : json);
  } catch (e) {
    e.path = jsonPath;
    e.message = 'Error parsing ' + jsonPath + ': ' + e.message;
    throw e;
  }
  var pkg = { main: undefined, exports: undefined, imports: undefined, type: undefined,
              jsonPath: jsonPath };
  if (parsed !== null && typeof parsed === 'object') {
    pkg.main = parsed.main;
    pkg.exports = parsed.exports;
    pkg.imports = parsed.imports;
    pkg.type = parsed.type;
  }
  return pkg;
};

// [package name, subpath] of a request that names a package ('pkg', '@scope/pkg/sub'), or
// null for a relative, absolute or '#' one.
exports.splitRequest = function(request) {
  var first = request.charAt(0);
  if (first === '.' || first === '/' || first === '#' || request === '') return null;
  var slash = request.indexOf('/');
  if (first === '@') {
    if (slash === -1) return null;
    slash = request.indexOf('/', slash + 1);
  }
  if (slash === -1) return [request, '.'];
  return [request.slice(0, slash), '.' + request.slice(slash)];
};

// The file that the "exports" of `pkg` (as read, in the folder dir) name for subpath, or false
// when it has none; throws when they leave the subpath out. A main entry that only a "default"
// after other environments' conditions gave leaves the package to its "main", the build such
// packages keep for servers.
exports.exportedFile = function(pkg, dir, subpath, request) {
  if (!pkg || pkg.exports === undefined) return false;
  var found = exports.resolveExports(dir, pkg.jsonPath, pkg.exports, subpath, request);
  if (found.guessed && subpath === '.' && typeof pkg.main === 'string') return false;
  return found.file;
};

// A '#' name from the file `from`, through the "imports" of the nearest package.json at or
// above `dir` (read with readPackage (dir) -> pkg or false): { file } or { bare }.
exports.importTarget = function(request, dir, from, readPackage) {
  if (request === '#' || request.slice(0, 2) === '#/')
    throw packageError('ERR_INVALID_MODULE_SPECIFIER',
                       'Invalid module "' + request + '" is not a valid internal import ' +
                       'specifier imported from ' + from);
  var pkg;
  while (!(pkg = readPackage(dir))) {
    var up = path.dirname(dir);
    if (up === dir || path.basename(dir) === 'kesh_modules') break;
    dir = up;
  }
  if (!pkg)
    throw packageError('ERR_PACKAGE_IMPORT_NOT_DEFINED',
                       'Package import specifier "' + request + '" is not defined: no ' +
                       'package.json holds ' + from);
  return exports.resolveImports(dir, pkg.jsonPath, pkg.imports, request, from);
};
