'use strict';

// ES modules: files ending in .mjs, and .js files of a package whose package.json says
// "type": "module", run as the engine's module records. Names resolve as require resolves them;
// built-in modules, CommonJS files and JSON files are imported through generated modules that
// export what they give (a CommonJS module's exports object as the default export, and its
// properties under their names).

var binding = process.binding('module_wrap');
var path = require('path');
var NativeModule = require('native_module');
var Module = require('module');
var packageMap = require('_package_map');
// The loader's own fast reads: no fs module (and its streams) at start.
var readFile = process.binding('fs').internalModuleReadFile;

var modules = new Map();     // filename, or 'kesh:' + built-in name -> compiled module
var generated = new Map();   // name of a generated module -> the object it exports
var identifier = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

function fileUrl(filename) {
  return 'file://' + encodeURI(filename).replace(/[?#]/g, encodeURIComponent);
}

// The parent that require's resolution expects, for a module or code without a file.
function parentOf(referrer) {
  var filename = referrer || path.join(process.cwd(), '[eval]');
  return { id: filename, filename: filename, paths: Module._keshModulePaths(path.dirname(filename)) };
}

function resolve(specifier, referrer) {
  if (specifier.indexOf('kesh:') === 0) specifier = specifier.slice(5);
  if (NativeModule.exists(specifier) && specifier.charAt(0) !== '_') return 'kesh:' + specifier;
  if (specifier.indexOf('file://') === 0) specifier = decodeURI(specifier.slice(7));
  try {
    return exports.host.resolve(specifier, referrer);
  } catch (err) {
    if (err.code === 'MODULE_NOT_FOUND' && referrer)
      err.message = "Cannot find module '" + specifier + "' imported from " + referrer;
    throw err;
  }
}

// A module that exports the properties of `object` under their names, and `object` itself as
// its default export.
function generate(name, object) {
  var lines = ['var exported = import.meta.exported;', 'export default exported;'];
  if (object !== null && (typeof object === 'object' || typeof object === 'function')) {
    Object.keys(object).forEach(function(key) {
      if (key !== 'default' && identifier.test(key))
        lines.push('export var ' + key + ' = exported.' + key + ';');
    });
  }
  generated.set(name, object);
  return binding.compile(lines.join('\n') + '\n', name);
}

function contents(filename) {
  var text = readFile(filename);
  if (text === undefined) {
    var err = new Error("Cannot read the module file '" + filename + "'");
    err.code = 'ENOENT';
    throw err;
  }
  return text.replace(/^\ufeff/, '');
}

function load(filename) {
  var module = modules.get(filename);
  if (module) return module;
  var host = exports.host;
  if (filename.indexOf('kesh:') !== 0 && host.isModule(filename))
    module = binding.compile(host.source(filename).replace(/^#!.*/, ''), filename);
  else
    module = generate(filename, host.exportsOf(filename));
  // Kept before its imports are linked, so that a cycle finds it.
  modules.set(filename, module);
  return module;
}

function importMeta(meta, url) {
  if (generated.has(url)) {
    Object.defineProperty(meta, 'exported', { value: generated.get(url) });
    return;
  }
  meta.url = fileUrl(url);
  meta.resolve = function(specifier) {
    var found = resolve(String(specifier), url);
    return found.indexOf('kesh:') === 0 ? found : fileUrl(found);
  };
}

function dynamicImport(specifier, referrer) {
  var module = load(resolve(specifier, referrer));
  binding.link(module);
  return module;
}

// Where names resolve, where module text comes from and what other files export: the disk's
// by default. A packaged application puts its own in front, for the files it carries.
exports.host = {
  // The file `specifier` names from the file `referrer` (undefined: code without a file).
  // Package "exports" maps are read under "import", before "default".
  resolve: function(specifier, referrer) {
    return packageMap.underImport(function() {
      return Module._resolveFilename(specifier, parentOf(referrer));
    });
  },
  isModule: Module._isModuleFile,
  source: contents,
  // What a built-in module ('kesh:' + name), a JSON file or a CommonJS file exports.
  exportsOf: function(filename) {
    if (filename.indexOf('kesh:') === 0) return NativeModule.require(filename.slice(5));
    if (path.extname(filename) === '.json') return JSON.parse(contents(filename));
    return Module._load(filename, null, false);
  }
};

binding.setHooks(function(specifier, referrer) { return load(resolve(specifier, referrer)); },
                 importMeta, dynamicImport);

// Runs the ES module file as the main program. Errors of linking, and of running when the
// module does not wait for anything, are thrown here; a later one is an uncaught error too.
exports.runMain = function(filename) {
  var module = load(filename);
  binding.link(module);
  binding.evaluate(module).then(null, function(err) {
    process.nextTick(function() { throw err; });
  });
};
