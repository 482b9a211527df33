'use strict';

var NativeModule = require('native_module');
var util = require('util');
var runInThisContext = require('vm').runInThisContext;
var path = require('path');
var fsBinding = process.binding('fs');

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

Module._contextLoad = (+process.env['KESH_MODULE_CONTEXTS'] > 0);
Module._cache = {};
Module._pathCache = {};
Module._extensions = {};
Module.globalPaths = [];

Module.wrapper = NativeModule.wrapper;
Module.wrap = NativeModule.wrap;

function statPath(p) {
  return fsBinding.internalModuleStat(p);
}

function tryExtensions(p, exts) {
  for (var i = 0; i < exts.length; i++) {
    if (statPath(p + exts[i]) === 0) return p + exts[i];
  }
  return false;
}

function tryPackage(requestPath, exts) {
  var json = fsBinding.internalModuleReadFile(path.resolve(requestPath, 'package.json'));
  if (json === undefined) return false;
  var main;
  try {
    main = JSON.parse(json).main;
  } catch (e) {
    e.path = path.resolve(requestPath, 'package.json');
    e.message = 'Error parsing ' + e.path + ': ' + e.message;
    throw e;
  }
  if (!main) return false;
  var filename = path.resolve(requestPath, main);
  if (statPath(filename) === 0) return filename;
  return tryExtensions(filename, exts) ||
         tryExtensions(path.resolve(filename, 'index'), exts);
}

Module._findPath = function(request, paths) {
  var exts = Object.keys(Module._extensions);
  if (request.charAt(0) === '/') paths = [''];
  var cacheKey = JSON.stringify({request: request, paths: paths});
  if (Module._pathCache[cacheKey]) return Module._pathCache[cacheKey];

  for (var i = 0; i < paths.length; i++) {
    var basePath = path.resolve(paths[i], request);
    var filename = false;
    var kind = statPath(basePath);
    if (kind === 0) filename = basePath;
    if (!filename) filename = tryExtensions(basePath, exts);
    if (!filename && kind === 1) {
      filename = tryPackage(basePath, exts) ||
                 tryExtensions(path.resolve(basePath, 'index'), exts);
    }
    if (filename) {
      Module._pathCache[cacheKey] = filename;
      return filename;
    }
  }
  return false;
};

Module._keshModulePaths = function(from) {
  from = path.resolve(from);
  var splitRe = /\//;
  var paths = [];
  var parts = from.split(splitRe);
  for (var tip = parts.length - 1; tip >= 0; tip--) {
    if (parts[tip] === 'kesh_modules') continue;
    var dir = parts.slice(0, tip + 1).concat('kesh_modules').join('/');
    paths.push(dir);
  }
  return paths;
};

Module._resolveLookupPaths = function(request, parent) {
  if (NativeModule.exists(request)) {
    return [request, []];
  }
  var start = request.substring(0, 2);
  if (start !== './' && start !== '..') {
    var paths = Module.globalPaths;
    if (parent) {
      if (!parent.paths) parent.paths = [];
      paths = parent.paths.concat(paths);
    }
    return [request, paths];
  }
  if (!parent || !parent.id || !parent.filename) {
    return [request, ['.']];
  }
  return [request, [path.dirname(parent.filename)]];
};

Module._load = function(request, parent, isMain) {
  var filename = Module._resolveFilename(request, parent);

  var cachedModule = Module._cache[filename];
  if (cachedModule) {
    return cachedModule.exports;
  }

  if (NativeModule.exists(filename)) {
    return NativeModule.require(filename);
  }

  var module = new Module(filename, parent);

  if (isMain) {
    process.mainModule = module;
    module.id = '.';
  }

  Module._cache[filename] = module;

  var hadException = true;

  try {
    module.load(filename);
    hadException = false;
  } finally {
    if (hadException) {
      delete Module._cache[filename];
    }
  }

  return module.exports;
};

Module._resolveFilename = function(request, parent) {
  if (NativeModule.exists(request)) {
    return request;
  }

  var resolvedModule = Module._resolveLookupPaths(request, parent);
  var id = resolvedModule[0];
  var paths = resolvedModule[1];

  var filename = Module._findPath(request, paths);
  if (!filename) {
    var err = new Error("Cannot find module '" + request + "'");
    err.code = 'MODULE_NOT_FOUND';
    throw err;
  }
  return filename;
};

Module.prototype.load = function(filename) {
  this.filename = filename;
  this.paths = Module._keshModulePaths(path.dirname(filename));

  var extension = path.extname(filename) || '.js';
  if (!Module._extensions[extension]) extension = '.js';
  Module._extensions[extension](this, filename);
  this.loaded = true;
};

Module.prototype.require = function(path) {
  return Module._load(path, this);
};

Module.prototype._compile = function(content, filename) {
  var self = this;
  // remove shebang
  content = content.replace(/^\#\!.*/, '');

  function require(path) {
    return self.require(path);
  }

  require.resolve = function(request) {
    return Module._resolveFilename(request, self);
  };

  require.main = process.mainModule;
  require.extensions = Module._extensions;
  require.cache = Module._cache;

  var dirname = path.dirname(filename);

  var wrapper = Module.wrap(content);
  var compiledWrapper = runInThisContext(wrapper, { filename: filename });
  var args = [self.exports, require, self, filename, dirname];
  return compiledWrapper.apply(self.exports, args);
};

function stripBOM(content) {
  // Remove byte order marker. This catches EF BB BF (the UTF-8 BOM)
  // because the buffer-to-string conversion translates it to FEFF, the UTF-16 BOM.
  if (content.charCodeAt(0) === 0xFEFF) {
    content = content.slice(1);
  }
  return content;
}

function readSource(filename) {
  var content = fsBinding.internalModuleReadFile(filename);
  if (content === undefined) {
    var err = new Error("ENOENT, no such file or directory '" + filename + "'");
    err.code = 'ENOENT';
    err.path = filename;
    throw err;
  }
  return content;
}

Module._extensions['.js'] = function(module, filename) {
  module._compile(stripBOM(readSource(filename)), filename);
};

Module._extensions['.json'] = function(module, filename) {
  var content = readSource(filename);
  try {
    module.exports = JSON.parse(stripBOM(content));
  } catch (err) {
    err.message = filename + ': ' + err.message;
    throw err;
  }
};

Module._extensions['.kesh'] = function(module, filename) {
  return process.dlopen(module, path._makeLong(filename));
};

Module.runMain = function() {
  Module._load(process.argv[1], null, true);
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

  Module.globalPaths = paths.slice(0);
};

Module.requireRepl = function() {
  if (!NativeModule.exists('repl'))
    throw new Error('The interactive loop is not available in this build; ' +
                    'pass a script file or -e.');
  return Module._load('repl', '.');
};

Module._initPaths();

// backwards compatibility
Module.Module = Module;
