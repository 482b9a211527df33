// The prelude of a packaged application. It serves the project's modules, files, folder
// listings and file attributes from the records packed after it and leaves everything else to
// the runtime: built-in modules, and files outside the package, load the ordinary way.
//
// `records` is a flat list of (path, code, content, links, stat, module) with paths relative
// to the project's folder, which at run time is the folder of the executable; `module` is 1
// for code the compiler found to be an ES module. `entry` is the path of the main module.
function prelude(process, require, console, Resolver, records, entry) {
  'use strict';

  var EXEC_MARKER = 'REPLACE_WITH_EXECPATH';
  var WRAPPER = '(function(require,module,exports,__filename,__dirname){';

  var __require = require;
  var path = __require('path');
  // The script binding itself: start-up should not wait for the vm module.
  var ContextifyScript = process.binding('contextify').ContextifyScript;
  var natives = process.binding('natives');
  var win32 = process.platform === 'win32';
  // The runtime's loader is loaded only for what lies outside the package.
  var RuntimeModule = null;
  function runtimeModule() {
    return RuntimeModule || (RuntimeModule = __require('module'));
  }

  var CODE = 0, CONTENT = 1, LINKS = 2, STAT = 3, MODULE = 4;
  var table = new Map();
  var outside = false;  // whether any record lies outside the project's folder
  for (var i = 0; i < records.length; i += 6) {
    table.set(records[i], [records[i + 1], records[i + 2], records[i + 3], records[i + 4],
                           records[i + 5]]);
    if (records[i] === '..' || records[i].slice(0, 3) === '../') outside = true;
  }

  var root = path.dirname(process.execPath);
  var rootPrefix = root === path.sep ? root : root + path.sep;

  // A child forked from the application names its module first; anyone else's first
  // argument is the application's own.
  var forked = process.env.KESH_FORK_MODULE !== undefined;
  if (forked) delete process.env.KESH_FORK_MODULE;  // not for our own children
  if (process.argv[1] === EXEC_MARKER) {
    if (forked && process.argv.length > 2) process.argv.splice(1, 1);
    else process.argv[1] = process.execPath;
  }

  // The record of `kind` for the file `f`, or a false value.
  function lookup(f, kind) {
    if (typeof f !== 'string') return false;
    var abs = path.resolve(f);
    var key;
    if (abs.slice(0, rootPrefix.length) === rootPrefix) {
      key = abs.slice(rootPrefix.length) || '.';
    } else if (abs === root) {
      key = '.';
    } else {
      // Lookups of the folders above the project (for a package.json) are common, such
      // records rare: their keys are only worked out when there are some.
      if (!outside) return false;
      key = path.relative(root, abs);
    }
    if (win32) key = key.replace(/\\/g, '/');
    var record = table.get(key);
    return record ? record[kind] : false;
  }

  function parentCode(f) {
    var body = lookup(f, CODE);
    return typeof body === 'string' ? WRAPPER + body + '\n})' : false;
  }

  function parentContent(f) {
    var content = lookup(f, CONTENT);
    return content ? content() : false;
  }

  function parentLinks(f) {
    var links = lookup(f, LINKS);
    return links ? links.slice() : false;
  }

  function parentStat(f) {
    var stat = lookup(f, STAT);
    if (!stat) return false;
    var copy = {};
    for (var name in stat) copy[name] = stat[name];
    return copy;
  }

  // The runtime's package maps: loaded by the first resolution that needs them, not at start.
  var packageMapModule = null;
  function packageMap() {
    return packageMapModule || (packageMapModule = __require('_package_map'));
  }

  // What the runtime's loader reads of a stored package.json, by folder, or false.
  var packages = new Map();
  function packageJson(dir) {
    if (packages.has(dir)) return packages.get(dir);
    var jsonPath = path.join(dir, 'package.json');
    var json = parentContent(jsonPath);
    var pkg = json ? packageMap().read(json.toString(), jsonPath) : false;
    packages.set(dir, pkg);
    return pkg;
  }

  var resolver = new Resolver({
    isFile: function(f) {
      return typeof lookup(f, CODE) === 'string';
    },
    isBuiltin: isBuiltin,
    packageMap: packageMap,
    packageJson: packageJson
  }, path);

  // Whether a stored file is an ES module, as the compiler decided from its name and the
  // "type" of its package.
  function isStoredModule(f) {
    return lookup(f, MODULE) === 1;
  }

  // The ES module loader, its files served from the package in front of the disk. Loaded by
  // the first import, as in the runtime.
  var esm = null;
  function esmLoader() {
    if (esm) return esm;
    esm = __require('_esm_loader');
    var disk = esm.host;
    esm.host = {
      resolve: function(specifier, referrer) {
        var dir = referrer ? path.dirname(referrer) : process.cwd();
        var found = packageMap().underImport(function() {
          return resolver.resolve(specifier, dir, referrer);
        });
        return found || disk.resolve(specifier, referrer);
      },
      isModule: function(f) {
        return typeof lookup(f, CODE) === 'string' ? isStoredModule(f) : disk.isModule(f);
      },
      source: function(f) {
        var body = lookup(f, CODE);
        return typeof body === 'string' ? body : disk.source(f);
      },
      exportsOf: function(f) {
        if (f.indexOf('kesh:') === 0) return requireFrom(f.slice(5), null);
        return typeof lookup(f, CODE) === 'string' ? loadPackaged(f, null, false) :
                                                     disk.exportsOf(f);
      }
    };
    return esm;
  }
  process.binding('module_wrap').setLoader(esmLoader);

  function isBuiltin(name) {
    return Object.prototype.hasOwnProperty.call(natives, name);
  }

  var overlay = null;

  // The file a packaged module's require names: a built-in module's name, a packaged file, or
  // false when the package does not have it.
  function resolvePackaged(request, parent) {
    if (isBuiltin(request)) return request;
    return resolver.resolve(request, parent.filename ? path.dirname(parent.filename) : null,
                            parent.filename);
  }

  function requireFrom(request, parent) {
    if (typeof request !== 'string' || request === '')
      throw new TypeError('path must be a non-empty string');
    var filename = resolvePackaged(request, parent);
    if (!filename) return runtimeModule()._load(request, parent, false);
    if (isBuiltin(filename)) return builtin(filename);
    // The runtime's own error for a require of an ES module.
    if (isStoredModule(filename)) runtimeModule()._extensions['.mjs'](null, filename);
    return loadPackaged(filename, parent, false);
  }

  // Packaged code sees the file-system module through the overlay.
  function builtin(name) {
    if (name === 'fs') return overlay || (overlay = makeOverlay());
    if (name === 'fs/promises') return (overlay || (overlay = makeOverlay())).promises;
    return __require(name);
  }

  // A module of the package: the fields of the runtime's modules, which load the ones
  // outside the package with it as their parent.
  function PackagedModule(id, parent) {
    this.id = id;
    this.exports = {};
    this.parent = parent;
    if (parent && parent.children) parent.children.push(this);
    this.filename = id;
    this.loaded = false;
    this.children = [];
    this.paths = resolver.packageFolders(path.dirname(id));
  }

  PackagedModule.prototype.require = function(request) {
    return requireFrom(request, this);
  };

  var cache = Object.create(null);

  function loadPackaged(filename, parent, isMain) {
    var cached = cache[filename];
    if (cached) return cached.exports;

    var module = new PackagedModule(filename, parent);
    if (isMain) {
      process.mainModule = module;
      module.id = '.';
    }
    cache[filename] = module;

    // Guarded rather than in a try, so that an exception keeps the place of its throw.
    process._callGuarded(runPackaged, module, filename, forgetPackaged);
    module.loaded = true;
    return module.exports;
  }

  // Runs the packaged code of `filename` as the module `this`.
  function runPackaged(filename) {
    var module = this;
    var script = new ContextifyScript(parentCode(filename), { filename: filename });
    var wrapper = script.runInThisContext();
    wrapper.call(module.exports, makeRequire(module), module, module.exports,
                 filename, path.dirname(filename));
  }

  // A module whose load threw is not cached.
  function forgetPackaged(filename) {
    delete cache[filename];
  }

  function addLookups(fn) {
    fn.__parent_code = parentCode;
    fn.__parent_content = parentContent;
    fn.__parent_links = parentLinks;
    fn.__parent_stat = parentStat;
    fn.__require = __require;
    return fn;
  }

  var extensions = {
    configurable: true,
    enumerable: true,
    get: function() { return runtimeModule()._extensions; }
  };

  function makeRequire(module) {
    function packagedRequire(request) {
      return requireFrom(request, module);
    }
    packagedRequire.resolve = function(request) {
      var filename = resolvePackaged(request, module);
      return filename || runtimeModule()._resolveFilename(request, module);
    };
    packagedRequire.main = process.mainModule;
    packagedRequire.cache = cache;
    Object.defineProperty(packagedRequire, 'extensions', extensions);
    return addLookups(packagedRequire);
  }

  // The file-system module as packaged code sees it, made by the first require of fs.
  function makeOverlay() {
    return __require('_packaged_fs')(__require('fs'), {
      has: function(f) { return !!(lookup(f, CODE) || lookup(f, CONTENT) || lookup(f, LINKS)); },
      isFolder: function(f) { return !!lookup(f, LINKS); },
      content: parentContent,
      links: parentLinks,
      stat: parentStat
    });
  }

  var main = path.resolve(root, entry);
  if (typeof lookup(main, CODE) !== 'string')
    throw new Error('The package has no code for its main module ' + entry);
  // A forked child runs the module its path names: packaged, else from the disk as the
  // runtime finds a main module. The executable's own path names the main module, as
  // process.argv[1] does in the application.
  var first = main;
  if (forked) {
    process.argv[1] = path.resolve(process.argv[1]);
    if (process.argv[1] !== process.execPath) first = resolver.resolve(process.argv[1], root);
  }
  if (!first) runtimeModule().runMain();
  else if (isStoredModule(first)) esmLoader().runMain(first);
  else loadPackaged(first, null, true);
}
