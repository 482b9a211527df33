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

  // What the runtime's loader reads of a stored package.json, by folder, or false.
  var packageMap = __require('_package_map');
  var packages = new Map();
  function packageJson(dir) {
    if (packages.has(dir)) return packages.get(dir);
    var jsonPath = path.join(dir, 'package.json');
    var json = parentContent(jsonPath);
    var pkg = json ? packageMap.read(json.toString(), jsonPath) : false;
    packages.set(dir, pkg);
    return pkg;
  }

  var resolver = new Resolver({
    isFile: function(f) {
      return typeof lookup(f, CODE) === 'string';
    },
    isBuiltin: isBuiltin,
    packageJson: packageJson
  }, path, packageMap);

  // Whether a stored file is an ES module: .mjs, or .js under a stored package.json that
  // says "type": "module", as the compiler decided.
  var packageTypes = new Map();
  function isStoredModule(f) {
    var ext = path.extname(f);
    if (ext !== '.js') return ext === '.mjs';
    for (var dir = path.dirname(f); ; dir = path.dirname(dir)) {
      var type = packageTypes.get(dir);
      if (type === undefined) {
        var pkg;
        try {
          pkg = packageJson(dir);
        } catch (err) {
          pkg = { type: undefined };  // one that does not parse is no module package
        }
        type = pkg ? (pkg.type === 'module' ? 'module' : 'commonjs') : null;
        packageTypes.set(dir, type);
      }
      if (type) return type === 'module';
      if (path.dirname(dir) === dir) return false;
    }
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
        var found = packageMap.underImport(function() {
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

  // The file-system module as packaged code sees it: packaged paths read from the records,
  // everything else from the disk.
  function makeOverlay() {
    var real = __require('fs');
    var ReadStream = real.ReadStream;
    var fs = {};
    Object.getOwnPropertyNames(real).forEach(function(name) {
      Object.defineProperty(fs, name, Object.getOwnPropertyDescriptor(real, name));
    });
    fs.__origin = real;

    function statOf(f) {
      var stat = parentStat(f);
      if (!stat) return false;
      var result = Object.create(real.Stats.prototype);
      for (var name in stat) {
        if (name !== 'isFileValue' && name !== 'isDirectoryValue') result[name] = stat[name];
      }
      result.atime = new Date(stat.atime);
      result.mtime = new Date(stat.mtime);
      result.ctime = new Date(stat.ctime);
      result.birthtime = new Date(stat.birthtime);
      // Not among the fields, as on a status from the disk.
      Object.defineProperties(result, {
        isFile: { value: function() { return stat.isFileValue; }, writable: true },
        isDirectory: { value: function() { return stat.isDirectoryValue; }, writable: true }
      });
      return result;
    }

    function has(f) {
      return !!(lookup(f, CODE) || lookup(f, CONTENT) || lookup(f, LINKS));
    }

    function encodingOf(options) {
      return options && typeof options === 'object' ? options.encoding : options;
    }

    var uv = process.binding('uv');
    var DESCRIPTIONS = {
      EACCES: 'permission denied',
      EINVAL: 'invalid argument',
      EISDIR: 'illegal operation on a directory',
      ENOENT: 'no such file or directory',
      ENOTDIR: 'not a directory'
    };

    // The error the disk gives for `code`: a thrown one describes it, one passed to a callback
    // names the call instead, and carries no syscall.
    function diskError(code, syscall, f, passed) {
      var err = new Error(code + ', ' + (passed ? syscall : DESCRIPTIONS[code]) +
                          (f === undefined ? '' : " '" + f + "'"));
      err.errno = uv['UV_' + code];
      err.code = code;
      if (f !== undefined) err.path = f;
      if (!passed) err.syscall = syscall;
      return err;
    }

    function later(cb, err, value) {
      process.nextTick(function() { cb(err, value); });
    }

    // The error reading stored `f` gives, or null when it reads; `content` is its record.
    function readError(f, content, passed) {
      return !content && lookup(f, LINKS) ? diskError('EISDIR', 'read', undefined, passed) : null;
    }

    function listError(f, passed) {
      return !lookup(f, LINKS) && has(f) ? diskError('ENOTDIR', 'scandir', f, passed) : null;
    }

    // Stored files are checked against their stored mode, in any class of user.
    function accessError(f, mode, passed) {
      var stat = parentStat(f);
      if (!stat) return undefined;
      var refused = (mode & real.R_OK && !(stat.mode & 292 /*=0444*/)) ||
                    (mode & real.W_OK && !(stat.mode & 146 /*=0222*/)) ||
                    (mode & real.X_OK && !(stat.mode & 73 /*=0111*/));
      return refused ? diskError('EACCES', 'access', f, passed) : null;
    }

    // The callback of a call that may take options before it, or null.
    function callbackOf(args) {
      var cb = args[args.length - 1];
      return args.length > 1 && typeof cb === 'function' ? cb : null;
    }

    // The status of stored `f` for stat and lstat, or false; options the disk refuses are
    // left to it.
    function statFor(f, options) {
      return options && typeof options === 'object' && options.bigint ? false : statOf(f);
    }

    fs.statSync = function(f, options) {
      return statFor(f, options) || real.statSync.apply(fs, arguments);
    };
    fs.stat = function(f, options) {
      var cb = callbackOf(arguments);
      var stat = cb && statFor(f, options);
      if (!stat) return real.stat.apply(real, arguments);
      cb(null, stat);
    };
    // The package holds no links: a stored path's own status is its status.
    fs.lstatSync = function(f, options) {
      return statFor(f, options) || real.lstatSync.apply(real, arguments);
    };
    fs.lstat = function(f, options) {
      var cb = callbackOf(arguments);
      var stat = cb && statFor(f, options);
      if (!stat) return real.lstat.apply(real, arguments);
      later(cb, null, stat);
    };

    fs.existsSync = function(f) {
      return has(f) || real.existsSync(f);
    };
    fs.exists = function(f, cb) {
      if (!has(f)) return real.exists(f, cb);
      cb(true);
    };

    fs.accessSync = function(f, mode) {
      var err = accessError(f, mode === undefined ? real.F_OK : mode | 0, false);
      if (err === undefined) return real.accessSync.apply(real, arguments);
      if (err) throw err;
    };
    fs.access = function(f, mode, cb) {
      if (typeof mode === 'function') {
        cb = mode;
        mode = real.F_OK;
      }
      var err = typeof cb === 'function' ? accessError(f, mode | 0, true) : undefined;
      if (err === undefined) return real.access.apply(real, arguments);
      later(cb, err);
    };

    fs.readFileSync = function(f, options) {
      if (f === 'dirty-hack-for-testing-purposes') return f;
      var content = parentContent(f);
      var err = readError(f, content, false);
      if (err) throw err;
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
      var err = readError(f, content, true);
      if (err) return later(cb, err);
      if (!content) return real.readFile(f, options, cb);
      var encoding = encodingOf(options);
      cb(null, encoding ? content.toString(encoding) : content);
    };

    // A stored listing as readdir gives it with `options`: names, buffers or entries.
    function listingOf(d, links, options) {
      var encoding = typeof options === 'string' ? options : options && options.encoding;
      var entries = options && typeof options === 'object' && options.withFileTypes;
      return links.map(function(name) {
        var shown = encoding === 'buffer' ? new Buffer(name) : name;
        if (!entries) return shown;
        var stat = lookup(path.join(d, name), STAT);
        return new real.Dirent(shown, stat ? stat.mode : 0);
      });
    }

    fs.readdirSync = function(d, options) {
      var err = listError(d, false);
      if (err) throw err;
      var links = parentLinks(d);
      return links ? listingOf(d, links, options) : real.readdirSync.apply(real, arguments);
    };
    fs.readdir = function(d, options) {
      var cb = callbackOf(arguments);
      if (!cb) return real.readdir.apply(real, arguments);
      var err = listError(d, true);
      if (err) return later(cb, err);
      var links = parentLinks(d);
      if (!links) return real.readdir.apply(real, arguments);
      cb(null, listingOf(d, links, options));
    };

    // Stored paths hold no links, so a stored path's real path is the path made absolute;
    // the disk resolves all others. A path missing below a stored folder is missing from the
    // folder, not the folder from the disk.
    function realpathError(f, err, passed) {
      if (err.code !== 'ENOENT') return err;
      var abs = path.resolve(f);
      for (var dir = path.dirname(abs); ; dir = path.dirname(dir)) {
        if (lookup(dir, LINKS)) return diskError('ENOENT', 'lstat', abs, passed);
        if (dir === path.dirname(dir)) return err;
      }
    }

    fs.realpathSync = function(f) {
      if (has(f)) return path.resolve(f);
      try {
        return real.realpathSync.apply(real, arguments);
      } catch (err) {
        throw realpathError(f, err, false);
      }
    };
    fs.realpath = function(f, cache, cb) {
      if (typeof cache === 'function') cb = cache;
      if (typeof cb !== 'function') return real.realpath.apply(real, arguments);
      if (has(f)) return later(cb, null, path.resolve(f));
      real.realpath(f, typeof cache === 'function' ? null : cache, function(err, resolved) {
        cb(err && realpathError(f, err, true), resolved);
      });
    };
    fs.realpathSync.native = fs.realpathSync;
    fs.realpath.native = fs.realpath;

    // No stored path is a link.
    fs.readlinkSync = function(f) {
      if (!has(f)) return real.readlinkSync.apply(real, arguments);
      throw diskError('EINVAL', 'readlink', f, false);
    };
    fs.readlink = function(f) {
      var cb = callbackOf(arguments);
      if (!cb || !has(f)) return real.readlink.apply(real, arguments);
      later(cb, diskError('EINVAL', 'readlink', f, true));
    };

    // Copies of stored files are written from the stored bytes, with the stored permissions.
    function copyFlag(mode) {
      return mode & real.constants.COPYFILE_EXCL ? 'wx' : 'w';
    }

    fs.copyFileSync = function(src, dest, mode) {
      var content = parentContent(src);
      var err = readError(src, content, false);
      if (err) throw err;
      if (!content || mode & real.constants.COPYFILE_FICLONE_FORCE)
        return real.copyFileSync.apply(real, arguments);
      var perm = parentStat(src).mode & 511 /*=0777*/;
      real.writeFileSync(dest, content, { flag: copyFlag(mode), mode: perm });
      real.chmodSync(dest, perm);
    };
    fs.copyFile = function(src, dest, mode, cb) {
      if (typeof mode === 'function') {
        cb = mode;
        mode = 0;
      }
      var content = typeof cb === 'function' && parentContent(src);
      var err = typeof cb === 'function' && readError(src, content, true);
      if (err) return later(cb, err);
      if (!content || mode & real.constants.COPYFILE_FICLONE_FORCE)
        return real.copyFile.apply(real, arguments);
      var perm = parentStat(src).mode & 511 /*=0777*/;
      real.writeFile(dest, content, { flag: copyFlag(mode), mode: perm }, function(err) {
        if (err) return cb(err);
        real.chmod(dest, perm, cb);
      });
    };

    // A file stream over stored bytes: the options, ranges, events and closing of a stream of
    // a file on disk, without a descriptor.
    function StoredReadStream(f, content, options) {
      this._content = content;
      this._offset = 0;  // where reading goes on when no range was given
      this._opened = false;
      ReadStream.call(this, f, options);
    }
    __require('util').inherits(StoredReadStream, ReadStream);

    StoredReadStream.prototype.open = function() {
      var self = this;
      process.nextTick(function() {
        self._opened = true;
        self.emit('open');
        self.read();
      });
    };

    StoredReadStream.prototype._read = function(n) {
      if (!this._opened) return this.once('open', function() { this._read(n); });
      if (this.destroyed || this.closed) return;
      var ranged = this.pos !== undefined;
      var from = ranged ? this.pos : this._offset;
      var to = Math.min(from + n, this._content.length, ranged ? this.end + 1 : Infinity);
      var chunk = to > from ? this._content.slice(from, to) : null;
      if (ranged) this.pos = to;
      else this._offset = to;
      // The bytes come later, as from a disk, so that destroying the stream stops them.
      var self = this;
      process.nextTick(function() {
        if (!self.destroyed && !self.closed) self.push(chunk);
      });
    };

    StoredReadStream.prototype.close = function(cb) {
      if (cb) this.once('close', cb);
      this.closed = true;
      process.nextTick(this.emit.bind(this, 'close'));
    };

    fs.createReadStream = function(f, options) {
      var content = options && typeof options.fd === 'number' ? false : parentContent(f);
      if (!content) return real.createReadStream(f, options);
      return new StoredReadStream(f, content, options);
    };

    // The class itself, with or without new, makes the same streams; a subclass's instance
    // is initialised as a stream of the disk.
    fs.ReadStream = fs.FileReadStream = function(f, options) {
      if (this instanceof ReadStream && Object.getPrototypeOf(this) !== ReadStream.prototype)
        return ReadStream.call(this, f, options);
      return fs.createReadStream(f, options);
    };
    fs.ReadStream.prototype = ReadStream.prototype;

    // The promise forms of the calls above, which answer for stored paths; the others, and
    // calls on file handles, are the disk's.
    var promises = null;
    Object.defineProperty(fs, 'promises', {
      configurable: true,
      enumerable: true,
      get: function() { return promises || (promises = makePromises()); }
    });

    function makePromises() {
      var disk = real.promises;
      var out = {};
      Object.getOwnPropertyNames(disk).forEach(function(name) {
        Object.defineProperty(out, name, Object.getOwnPropertyDescriptor(disk, name));
      });
      var answered = ['access', 'copyFile', 'lstat', 'readdir', 'readFile', 'readlink', 'realpath',
                      'stat'];
      answered.forEach(function(name) {
        var callForm = fs[name];
        out[name] = function(f) {
          if (typeof f !== 'string') return disk[name].apply(disk, arguments);
          var args = Array.prototype.slice.call(arguments);
          return new Promise(function(resolve, reject) {
            args.push(function(err, value) {
              if (err) reject(err);
              else resolve(value);
            });
            callForm.apply(fs, args);
          });
        };
      });
      return out;
    }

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
  if (!first) runtimeModule().runMain();
  else if (isStoredModule(first)) esmLoader().runMain(first);
  else loadPackaged(first, null, true);
}
