'use strict';

// The module loader of user code: resolution of require's names, the caches, and the
// compiling of .js, .json and native addon files.

var NativeModule = require('native_module');
var util = require('util');
var runInThisContext = require('vm').runInThisContext;
var runInNewContext = require('vm').runInNewContext;
// Each wrapped file runs once: no script object, no cache of compiled text in memory.
var runOnce = process.binding('contextify').runOnce;
var path = require('path');

// Made at the first resolution, which a process that only evaluates a string never makes.
var packageMap = null;
function packageMaps() {
  return packageMap || (packageMap = require('_package_map'));
}

// Reading, stat and realpath go straight to the binding: a require tree of many small
// modules is dominated by them. The fs module is only asked for the error of a failed read.
var fsBindingObject = null;
function fsBinding() {
  return fsBindingObject || (fsBindingObject = process.binding('fs'));
}

function assert(ok, message) {
  if (!ok) require('assert').ok(ok, message);
}


// Safe against objects whose own hasOwnProperty is something else.
function hasOwnProperty(obj, prop) {
  return Object.prototype.hasOwnProperty.call(obj, prop);
}


function Module(id, parent) {
  this.id = id;
  this.exports = {};
  this.parent = parent;
  if (parent && parent.children) {
    parent.children.push(this);
  }

  this.filename = null;
  this.loaded = false;
  this.children = [];
}
module.exports = Module;


// KESH_MODULE_CONTEXTS=1 runs every module but the main one in a context of its own.
Module._contextLoad = (+process.env['KESH_MODULE_CONTEXTS'] > 0);
Module._cache = {};
Module._pathCache = {};
Module._realpathCache = {};
Module._extensions = {};
var modulePaths = [];
Module.globalPaths = [];

Module.wrapper = NativeModule.wrapper;
Module.wrap = NativeModule.wrap;

// Made on first use: loading the loader must not be what reads KESH_DEBUG.
Object.defineProperty(Module, '_debug', {
  configurable: true,
  enumerable: true,
  get: function() {
    var log = util.debuglog('module');
    Object.defineProperty(Module, '_debug', { value: log, writable: true, enumerable: true });
    return log;
  }
});


// The text of a file, or an exception from the fs module saying why it cannot be read.
function readFileUtf8(filename) {
  var content = fsBinding().internalModuleReadFile(filename);
  if (content === undefined)
    content = NativeModule.require('fs').readFileSync(filename, 'utf8');
  return content;
}

// Directory -> what resolution reads of its package.json ({ main, exports, imports, jsonPath }),
// or false without one.
var packageCache = {};

function readPackage(requestPath) {
  if (hasOwnProperty(packageCache, requestPath)) {
    return packageCache[requestPath];
  }

  var jsonPath = path.resolve(requestPath, 'package.json');
  var json = fsBinding().internalModuleReadFile(jsonPath);
  if (json === undefined) {
    return packageCache[requestPath] = false;
  }

  var pkg = packageMaps().read(json, jsonPath);
  return packageCache[requestPath] = pkg;
}

function tryPackage(requestPath, exts) {
  var pkg = readPackage(requestPath);

  // A "main" that is no path names nothing: the folder's index serves.
  if (!pkg || typeof pkg.main !== 'string') return false;

  var filename = path.resolve(requestPath, pkg.main);
  return tryFile(filename) || tryExtensions(filename, exts) ||
         tryExtensions(path.resolve(filename, 'index'), exts);
}

// The file that the "exports" of the package in dir names for subpath, or false when the
// package has no "exports" or leaves the request to its "main"; throws when they leave the
// subpath out.
function tryExports(dir, subpath, request) {
  var file = packageMaps().exportedFile(readPackage(dir), dir, subpath, request);
  return file && (tryFile(file) || notFound(file));
}

function notFound(request) {
  var err = new Error("Cannot find module '" + request + "'");
  err.code = 'MODULE_NOT_FOUND';
  throw err;
}

// A '#' name through the "imports" of the package that holds the requiring module.
function resolveImport(request, parent) {
  var from = parent && parent.filename ? parent.filename : path.resolve('[eval]');
  var found = packageMaps().importTarget(request, path.dirname(from), from, readPackage);
  if (found.bare) return Module._resolveFilename(found.bare, parent);
  return tryFile(found.file) || notFound(found.file);
}

// The real path of requestPath when it is anything but a directory, or false.
function tryFile(requestPath) {
  var cache = Module._realpathCache;
  if (hasOwnProperty(cache, requestPath))
    return fsBinding().internalModuleStat(requestPath) === 0 && cache[requestPath];
  var found = fsBinding().internalModuleFindFile(requestPath);
  if (typeof found === 'string') return cache[requestPath] = found;
  // 0: a file whose real path the binding could not make; the fs module says why.
  return found === 0 && NativeModule.require('fs').realpathSync(requestPath, cache);
}

// The first of p + each extension that is a file.
function tryExtensions(p, exts) {
  for (var i = 0, EL = exts.length; i < EL; i++) {
    var filename = tryFile(p + exts[i]);

    if (filename) {
      return filename;
    }
  }
  return false;
}


Module._findPath = function(request, paths) {
  var exts = Object.keys(Module._extensions);

  if (request.charAt(0) === '/') {
    paths = [''];
  }

  var trailingSlash = request.charCodeAt(request.length - 1) === 47;  // '/'

  var cacheKey = JSON.stringify({request: request, paths: paths, importing: packageMaps().importing()});
  if (Module._pathCache[cacheKey]) {
    return Module._pathCache[cacheKey];
  }

  var named = packageMaps().splitRequest(request);
  // A package name without '..' looks only inside each search folder: one stat tells that a
  // folder is missing (most kesh_modules up the tree are) instead of a dozen failed probes.
  var inside = named && request.indexOf('..') === -1;

  for (var i = 0, PL = paths.length; i < PL; i++) {
    if (inside && fsBinding().internalModuleStat(paths[i]) !== 1) continue;
    var basePath = path.resolve(paths[i], request);
    var filename = named && tryExports(path.resolve(paths[i], named[0]), named[1], request);

    if (!filename && !trailingSlash) {
      filename = tryFile(basePath) || tryExtensions(basePath, exts);
    }

    if (!filename) {
      filename = tryPackage(basePath, exts);
    }

    if (!filename) {
      filename = tryExtensions(path.resolve(basePath, 'index'), exts);
    }

    if (filename) {
      Module._pathCache[cacheKey] = filename;
      return filename;
    }
  }
  return false;
};

// Absolute directory -> its search list: every module of a folder asks for the same.
var keshModulePathsCache = Object.create(null);

// The kesh_modules folders of `from` (a module's directory) and of every directory above it.
// Each caller gets an array of its own, since modules may change their `paths`.
Module._keshModulePaths = function(from) {
  // A relative folder means another list after a change of directory.
  var cacheable = typeof from === 'string' && from.charAt(0) === '/';
  var known = cacheable && keshModulePathsCache[from];
  if (known) return known.slice();
  var paths = keshModulePaths(from);
  if (cacheable) keshModulePathsCache[from] = paths.slice();
  return paths;
};

function keshModulePaths(from) {
  from = path.resolve(from);

  var paths = [];
  var parts = from.split('/');

  for (var tip = parts.length - 1; tip >= 0; tip--) {
    // No .../kesh_modules/kesh_modules, and no //kesh_modules for the root itself.
    if (parts[tip] === 'kesh_modules') continue;
    if (parts[tip] === '' && tip > 0) continue;
    paths.push(parts.slice(0, tip + 1).join('/') + '/kesh_modules');
  }

  return paths;
}


// The folders to search for a request that names no built-in module; null for one relative
// to the parent's file, which searches the parent's folder alone.
function searchPaths(request, parent) {
  var start = request.substring(0, 2);
  if (start !== './' && start !== '..') {
    var paths = modulePaths;
    if (parent) {
      if (!parent.paths) parent.paths = [];
      paths = parent.paths.concat(paths);
    }
    return paths;
  }

  // Evaluated code has no file: relative requests start at the working directory.
  if (!parent || !parent.id || !parent.filename) {
    var mainPaths = ['.'].concat(modulePaths);
    return Module._keshModulePaths('.').concat(mainPaths);
  }
  return null;
}

function resolveLookupPaths(request, parent) {
  if (NativeModule.exists(request)) {
    return [request, []];
  }

  var paths = searchPaths(request, parent);
  if (paths) return [request, paths];

  // The id of an index module stands for its directory.
  var isIndex = /^index\.\w+?$/.test(path.basename(parent.filename));
  var parentIdPath = isIndex ? parent.id : path.dirname(parent.id);
  var id = path.resolve(parentIdPath, request);

  // Keeps require('./x') from the main module distinct from require('x').
  if (parentIdPath === '.' && id.indexOf('/') === -1) {
    id = './' + id;
  }

  return [id, [path.dirname(parent.filename)]];
}
Module._resolveLookupPaths = resolveLookupPaths;


// The exports of the module `request` names: cached, built in, or loaded now. A module is
// cached before it loads, so that a cycle sees its partial exports, and is dropped again
// when its load throws.
Module._load = function(request, parent, isMain) {
  var filename = Module._resolveFilename(request, parent);

  var cachedModule = Module._cache[filename];
  if (cachedModule) {
    return cachedModule.exports;
  }

  if (NativeModule.exists(filename)) {
    // The interactive loop needs the real require.
    if (filename == 'repl') {
      var replModule = new Module('repl');
      replModule._compile(NativeModule.getSource('repl'), 'repl.js');
      NativeModule._cache.repl = replModule;
      return replModule.exports;
    }

    return NativeModule.require(filename);
  }

  var module = new Module(filename, parent);

  if (isMain) {
    process.mainModule = module;
    module.id = '.';
  }

  Module._cache[filename] = module;

  // Guarded rather than in a try, so that an exception keeps the place of its throw.
  process._callGuarded(module.load, module, filename, forgetModule);

  return module.exports;
};

// A module whose load threw is not cached.
function forgetModule(filename) {
  delete Module._cache[filename];
}

Module._resolveFilename = function(request, parent) {
  if (NativeModule.exists(request)) {
    return request;
  }
  if (request.charAt(0) === '#') {
    return resolveImport(request, parent);
  }

  // Only the paths count here; the loader's own lookup skips making the id.
  var paths;
  if (Module._resolveLookupPaths === resolveLookupPaths) {
    paths = searchPaths(request, parent) || [path.dirname(parent.filename)];
  } else {
    paths = Module._resolveLookupPaths(request, parent)[1];
  }

  return Module._findPath(request, paths) || notFound(request);
};


Module.prototype.load = function(filename) {
  assert(!this.loaded);
  this.filename = filename;
  this.paths = Module._keshModulePaths(path.dirname(filename));

  var extension = path.extname(filename) || '.js';
  if (!Module._extensions[extension]) extension = '.js';
  Module._extensions[extension](this, filename);
  this.loaded = true;
};


Module.prototype.require = function(path) {
  assert(path, 'missing path');
  assert(util.isString(path), 'path must be a string');
  return Module._load(path, this);
};


// The main script's file name, resolved when a debugger first asks for it.
var resolvedArgv;


// Shared by every module's require.
var removedPaths = {
  get: function() {
    throw new Error('require.paths is removed. Use ' +
                    'kesh_modules folders, or the KESH_PATH ' +
                    'environment variable instead.');
  }
};

function removedRegisterExtension() {
  throw new Error('require.registerExtension() removed. Use ' +
                  'require.extensions instead.');
}

// Runs the module's text with its require, module, exports, __filename and __dirname.
Module.prototype._compile = function(content, filename) {
  var self = this;
  // The #! line of an executable script.
  if (content.charAt(0) === '#') content = content.replace(/^\#\!.*/, '');

  function require(path) {
    return self.require(path);
  }

  require.resolve = function(request) {
    return Module._resolveFilename(request, self);
  };

  Object.defineProperty(require, 'paths', removedPaths);

  require.main = process.mainModule;

  require.extensions = Module._extensions;
  require.registerExtension = removedRegisterExtension;

  require.cache = Module._cache;

  var dirname = path.dirname(filename);

  if (Module._contextLoad) {
    if (self.id !== '.') {
      var sandbox = {};
      for (var k in global) {
        sandbox[k] = global[k];
      }
      sandbox.require = require;
      sandbox.exports = self.exports;
      sandbox.__filename = filename;
      sandbox.__dirname = dirname;
      sandbox.module = self;
      sandbox.global = sandbox;
      sandbox.root = root;

      return runInNewContext(content, sandbox, { filename: filename });
    }

    global.require = require;
    global.exports = self.exports;
    global.__filename = filename;
    global.__dirname = dirname;
    global.module = self;

    return runInThisContext(content, { filename: filename });
  }

  var wrapper = Module.wrap(content);

  var compiledWrapper = runOnce(wrapper, { filename: filename });
  if (global.v8debug) {
    if (!resolvedArgv) {
      if (process.argv[1]) {
        resolvedArgv = Module._resolveFilename(process.argv[1], null);
      } else {
        resolvedArgv = 'repl';
      }
    }

    if (filename === resolvedArgv) {
      global.v8debug.Debug.setBreakPoint(compiledWrapper, 0, 0);
    }
  }
  var args = [self.exports, require, self, filename, dirname];
  return compiledWrapper.apply(self.exports, args);
};


// A UTF-8 byte order mark decodes to U+FEFF.
function stripBOM(content) {
  if (content.charCodeAt(0) === 0xFEFF) {
    content = content.slice(1);
  }
  return content;
}


// The "type" of the package a folder belongs to, from the nearest package.json: "module" or
// "commonjs".
var packageTypes = Object.create(null);
function packageType(dir) {
  if (dir in packageTypes) return packageTypes[dir];
  var pkg;
  try {
    pkg = readPackage(dir);
  } catch (e) {
    pkg = { type: undefined };  // a package.json that does not parse is no module package
  }
  var parent = path.dirname(dir);
  var type = pkg ? (pkg.type === 'module' ? 'module' : 'commonjs') :
                   parent === dir ? 'commonjs' : packageType(parent);
  return packageTypes[dir] = type;
}

// Whether a file is an ES module: .mjs, or .js in a "type": "module" package.
Module._isModuleFile = function(filename) {
  var ext = path.extname(filename);
  return ext === '.mjs' || (ext === '.js' && packageType(path.dirname(filename)) === 'module');
};

Module._extensions['.js'] = function(module, filename) {
  if (Module._isModuleFile(filename)) throw requireOfModuleError(filename);
  var content = readFileUtf8(filename);
  module._compile(stripBOM(content), filename);
};

Module._extensions['.mjs'] = function(module, filename) {
  throw requireOfModuleError(filename);
};


function requireOfModuleError(filename) {
  var err = new Error('Cannot require() the ES module ' + filename + ': load it with import() instead');
  err.code = 'ERR_REQUIRE_ESM';
  return err;
}


Module._extensions['.json'] = function(module, filename) {
  var content = readFileUtf8(filename);
  try {
    module.exports = JSON.parse(stripBOM(content));
  } catch (err) {
    err.message = filename + ': ' + err.message;
    throw err;
  }
};


Module._extensions['.kesh'] = process.dlopen;


Module.runMain = function() {
  var main = Module._resolveFilename(process.argv[1], null);
  if (Module._isModuleFile(main))
    NativeModule.require('_esm_loader').runMain(main);
  else
    Module._load(process.argv[1], null, true);
  // Ticks queued by the main module's first run.
  process._tickCallback();
};

Module._initPaths = function() {
  var homeDir = process.env.HOME;

  var paths = [path.resolve(process.execPath, '..', '..', 'lib', 'kesh')];

  if (homeDir) {
    paths.unshift(path.resolve(homeDir, '.kesh_libraries'));
    paths.unshift(path.resolve(homeDir, '.kesh_modules'));
  }

  var keshPath = process.env['KESH_PATH'];
  if (keshPath) {
    paths = keshPath.split(path.delimiter).concat(paths);
  }

  modulePaths = paths;

  // Changing the published copy does not change the search.
  Module.globalPaths = modulePaths.slice(0);
};

Module.requireRepl = function() {
  if (!NativeModule.exists('repl'))
    throw new Error('The interactive loop is not available in this build; ' +
                    'pass a script file or -e.');
  return Module._load('repl', '.');
};

Module._initPaths();

Module.Module = Module;
