// The prelude of a packaged application. It serves the project's modules, files, folder
// listings and file attributes from the records packed after it and leaves everything else to
// the runtime: built-in modules, and files outside the package, load the ordinary way.
//
// `records` is a flat list of (path, code, content, links, stat) with paths relative to the
// project's folder, which at run time is the folder of the executable. `entry` is the path of
// the main module.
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

  var CODE = 0, CONTENT = 1, LINKS = 2, STAT = 3;
  var table = new Map();
  for (var i = 0; i < records.length; i += 5) {
    table.set(records[i], [records[i + 1], records[i + 2], records[i + 3], records[i + 4]]);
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

  var packageMains = new Map();
  var resolver = new Resolver({
    isFile: function(f) {
      return typeof lookup(f, CODE) === 'string';
    },
    packageMain: function(dir) {
      if (packageMains.has(dir)) return packageMains.get(dir);
      var json = parentContent(path.join(dir, 'package.json'));
      var main = false;
      if (json) {
        try {
          main = JSON.parse(json.toString()).main;
        } catch (err) {
          err.message = 'Error parsing ' + path.join(dir, 'package.json') + ': ' + err.message;
          throw err;
        }
      }
      packageMains.set(dir, main);
      return main;
    }
  }, path);

  function isBuiltin(name) {
    return Object.prototype.hasOwnProperty.call(natives, name);
  }

  var overlay = null;

  // The file a packaged module's require names: a built-in module's name, a packaged file, or
  // false when the package does not have it.
  function resolvePackaged(request, parent) {
    if (isBuiltin(request)) return request;
    return resolver.resolve(request, parent.filename ? path.dirname(parent.filename) : null);
  }

  function requireFrom(request, parent) {
    if (typeof request !== 'string' || request === '')
      throw new TypeError('path must be a non-empty string');
    if (request === 'fs') return overlay || (overlay = makeOverlay());
    if (isBuiltin(request)) return __require(request);
    var filename = resolvePackaged(request, parent);
    if (!filename) return runtimeModule()._load(request, parent, false);
    return loadPackaged(filename, parent, false);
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

  // The file-system module as packaged code sees it: packaged paths read from the records,
  // everything else from the disk.
  function makeOverlay() {
    var real = __require('fs');
    var Readable = __require('stream').Readable;
    var fs = {};
    Object.getOwnPropertyNames(real).forEach(function(name) {
      Object.defineProperty(fs, name, Object.getOwnPropertyDescriptor(real, name));
    });
    fs.__origin = real;

    function statOf(f) {
      var stat = parentStat(f);
      if (!stat) return false;
      var result = Object.create(real.Stats.prototype);
      for (var name in stat) result[name] = stat[name];
      result.atime = new Date(stat.atime);
      result.mtime = new Date(stat.mtime);
      result.ctime = new Date(stat.ctime);
      result.birthtime = new Date(stat.birthtime);
      result.isFile = function() { return stat.isFileValue; };
      result.isDirectory = function() { return stat.isDirectoryValue; };
      return result;
    }

    function has(f) {
      return !!(lookup(f, CODE) || lookup(f, CONTENT) || lookup(f, LINKS));
    }

    function encodingOf(options) {
      return options && typeof options === 'object' ? options.encoding : options;
    }

    fs.statSync = function(f) {
      return statOf(f) || real.statSync.apply(fs, arguments);
    };
    fs.stat = function(f, cb) {
      var stat = statOf(f);
      if (!stat) return real.stat.apply(real, arguments);
      cb(null, stat);
    };

    fs.existsSync = function(f) {
      return has(f) || real.existsSync(f);
    };
    fs.exists = function(f, cb) {
      if (!has(f)) return real.exists(f, cb);
      cb(true);
    };

    fs.readFileSync = function(f, options) {
      if (f === 'dirty-hack-for-testing-purposes') return f;
      var content = parentContent(f);
      if (!content) return real.readFileSync.apply(real, arguments);
      var encoding = encodingOf(options);
      return encoding ? content.toString(encoding) : content;
    };
    fs.readFile = function(f, options, cb) {
      if (arguments.length === 2) {
        cb = options;
        options = null;
      }
      var content = parentContent(f);
      if (!content) return real.readFile(f, options, cb);
      var encoding = encodingOf(options);
      cb(null, encoding ? content.toString(encoding) : content);
    };

    fs.readdirSync = function(d) {
      return parentLinks(d) || real.readdirSync(d);
    };
    fs.readdir = function(d, cb) {
      var links = parentLinks(d);
      if (!links) return real.readdir(d, cb);
      cb(null, links);
    };

    // Packaged paths have no links to follow, and the ones outside are taken as given.
    fs.realpathSync = function(f) {
      return f;
    };
    fs.realpath = function(f, cache, cb) {
      if (typeof cache === 'function') cb = cache;
      cb(null, f);
    };

    fs.createReadStream = function(f, options) {
      var content = parentContent(f);
      if (!content) return real.createReadStream(f, options);
      var stream = new Readable();
      var position = 0;
      stream.path = f;
      stream._read = function(n) {
        var chunk = content.slice(position, position + n);
        position += n;
        if (chunk.length) this.push(chunk);
        else this.push(null);
      };
      return stream;
    };

    return fs;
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
  if (first) loadPackaged(first, null, true);
  else runtimeModule().runMain();
}
