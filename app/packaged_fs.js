'use strict';

// The file-system module as the code of a packaged application sees it: paths the package
// holds answer from its records, everything else from the disk. Executables that carry an
// application have it built in; their prelude makes it on the first require of fs.

var path = require('path');
var util = require('util');

// makeOverlay (real, pkg): `real` is the fs module, `pkg` the package's records: has (f) for
// a file or folder it holds, isFolder (f), and content (f), links (f) and stat (f), each a
// copy of the record, or a false value.
module.exports = function makeOverlay(real, pkg) {
  var ReadStream = real.ReadStream;
  var fs = {};
  Object.getOwnPropertyNames(real).forEach(function(name) {
    Object.defineProperty(fs, name, Object.getOwnPropertyDescriptor(real, name));
  });
  fs.__origin = real;

  function statOf(f) {
    var stat = pkg.stat(f);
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
    return !content && pkg.isFolder(f) ? diskError('EISDIR', 'read', undefined, passed) : null;
  }

  function listError(f, passed) {
    return !pkg.isFolder(f) && pkg.has(f) ? diskError('ENOTDIR', 'scandir', f, passed) : null;
  }

  // Stored files are checked against their stored mode, in any class of user.
  function accessError(f, mode, passed) {
    var stat = pkg.stat(f);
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
    return pkg.has(f) || real.existsSync(f);
  };
  fs.exists = function(f, cb) {
    if (!pkg.has(f)) return real.exists(f, cb);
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
    var content = pkg.content(f);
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
    var content = pkg.content(f);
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
      var stat = pkg.stat(path.join(d, name));
      return new real.Dirent(shown, stat ? stat.mode : 0);
    });
  }

  fs.readdirSync = function(d, options) {
    var err = listError(d, false);
    if (err) throw err;
    var links = pkg.links(d);
    return links ? listingOf(d, links, options) : real.readdirSync.apply(real, arguments);
  };
  fs.readdir = function(d, options) {
    var cb = callbackOf(arguments);
    if (!cb) return real.readdir.apply(real, arguments);
    var err = listError(d, true);
    if (err) return later(cb, err);
    var links = pkg.links(d);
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
      if (pkg.isFolder(dir)) return diskError('ENOENT', 'lstat', abs, passed);
      if (dir === path.dirname(dir)) return err;
    }
  }

  fs.realpathSync = function(f) {
    if (pkg.has(f)) return path.resolve(f);
    try {
      return real.realpathSync.apply(real, arguments);
    } catch (err) {
      throw realpathError(f, err, false);
    }
  };
  fs.realpath = function(f, cache, cb) {
    if (typeof cache === 'function') cb = cache;
    if (typeof cb !== 'function') return real.realpath.apply(real, arguments);
    if (pkg.has(f)) return later(cb, null, path.resolve(f));
    real.realpath(f, typeof cache === 'function' ? null : cache, function(err, resolved) {
      cb(err && realpathError(f, err, true), resolved);
    });
  };
  fs.realpathSync.native = fs.realpathSync;
  fs.realpath.native = fs.realpath;

  // No stored path is a link.
  fs.readlinkSync = function(f) {
    if (!pkg.has(f)) return real.readlinkSync.apply(real, arguments);
    throw diskError('EINVAL', 'readlink', f, false);
  };
  fs.readlink = function(f) {
    var cb = callbackOf(arguments);
    if (!cb || !pkg.has(f)) return real.readlink.apply(real, arguments);
    later(cb, diskError('EINVAL', 'readlink', f, true));
  };

  // Copies of stored files are written from the stored bytes, with the stored permissions.
  function copyFlag(mode) {
    return mode & real.constants.COPYFILE_EXCL ? 'wx' : 'w';
  }

  fs.copyFileSync = function(src, dest, mode) {
    var content = pkg.content(src);
    var err = readError(src, content, false);
    if (err) throw err;
    if (!content || mode & real.constants.COPYFILE_FICLONE_FORCE)
      return real.copyFileSync.apply(real, arguments);
    var perm = pkg.stat(src).mode & 511 /*=0777*/;
    real.writeFileSync(dest, content, { flag: copyFlag(mode), mode: perm });
    real.chmodSync(dest, perm);
  };
  fs.copyFile = function(src, dest, mode, cb) {
    if (typeof mode === 'function') {
      cb = mode;
      mode = 0;
    }
    var content = typeof cb === 'function' && pkg.content(src);
    var err = typeof cb === 'function' && readError(src, content, true);
    if (err) return later(cb, err);
    if (!content || mode & real.constants.COPYFILE_FICLONE_FORCE)
      return real.copyFile.apply(real, arguments);
    var perm = pkg.stat(src).mode & 511 /*=0777*/;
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
  util.inherits(StoredReadStream, ReadStream);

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
    var content = options && typeof options.fd === 'number' ? false : pkg.content(f);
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
};
