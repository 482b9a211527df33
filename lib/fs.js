'use strict';

// The file system module: every call in its asynchronous and synchronous forms, the read and
// write streams, and file watching.

var util = require('util');
var pathModule = require('path');

var binding = process.binding('fs');
var constants = process.binding('constants');
var fs = exports;
var Stream = require('stream').Stream;
var EventEmitter = require('events').EventEmitter;
var FSReqWrap = binding.FSReqWrap;

var Readable = Stream.Readable;
var Writable = Stream.Writable;

var kMinPoolSpace = 128;
var kMaxLength = require('smalloc').kMaxLength;

var O_APPEND = constants.O_APPEND || 0;
var O_CREAT = constants.O_CREAT || 0;
var O_EXCL = constants.O_EXCL || 0;
var O_RDONLY = constants.O_RDONLY || 0;
var O_RDWR = constants.O_RDWR || 0;
var O_SYNC = constants.O_SYNC || 0;
var O_TRUNC = constants.O_TRUNC || 0;
var O_WRONLY = constants.O_WRONLY || 0;

var DEBUG = process.env.KESH_DEBUG && /fs/.test(process.env.KESH_DEBUG);

var hasOwnProperty = Object.prototype.hasOwnProperty;
var makeLong = pathModule._makeLong;

function rethrow() {
  // A stack costs time and memory: capture the caller's only when asked to.
  if (DEBUG) {
    var backtrace = new Error();
    return function(err) {
      if (err) {
        backtrace.stack = err.name + ': ' + err.message +
                          backtrace.stack.substr(backtrace.name.length);
        throw backtrace;
      }
    };
  }

  return function(err) {
    if (err) {
      throw err;  // a callback is missing; KESH_DEBUG=fs shows where it was
    }
  };
}

function maybeCallback(cb) {
  return util.isFunction(cb) ? cb : rethrow();
}

// The callback runs with `this` null, not the request object.
function makeCallback(cb) {
  if (!util.isFunction(cb)) {
    return rethrow();
  }

  return function() {
    return cb.apply(null, arguments);
  };
}

function assertEncoding(encoding) {
  if (encoding && !Buffer.isEncoding(encoding)) {
    throw new Error('Unknown encoding: ' + encoding);
  }
}

function nullCheck(path, callback) {
  if (('' + path).indexOf('\u0000') !== -1) {
    var er = new Error('Path must be a string without null bytes.');
    if (!callback)
      throw er;
    process.nextTick(function() {
      callback(er);
    });
    return false;
  }
  return true;
}

// Options of the whole-file functions: a string is the encoding.
function wholeFileOptions(options, defaults) {
  if (!options || util.isFunction(options)) {
    return defaults;
  } else if (util.isString(options)) {
    defaults.encoding = options;
    return defaults;
  } else if (!util.isObject(options)) {
    throw new TypeError('Bad arguments');
  }
  return options;
}

// The options object of the calls that take one before the callback; a string is the
// encoding. Anything else cannot be used, and throws rather than losing the callback.
function callOptions(options) {
  if (options === undefined || options === null || util.isFunction(options))
    return {};
  if (util.isString(options))
    return { encoding: options };
  if (!util.isObject(options))
    throw new TypeError('The "options" argument must be an object or a string');
  return options;
}

// (path, [options], callback) → the callback, checked when options were given.
function callbackAfterOptions(options, callback) {
  if (util.isFunction(options))
    return makeCallback(options);
  if (options !== undefined && options !== null && !util.isFunction(callback) &&
      callback !== undefined)
    throw new TypeError('The "callback" argument must be a function');
  return makeCallback(callback);
}

function isOptionsObject(value) {
  return value !== null && typeof value === 'object';
}

// Built by the binding for every stat result; times arrive in milliseconds.
// The file-system binding passes these arguments in this order (its StatsArg).
fs.Stats = function(dev, mode, nlink, uid, gid, rdev, blksize, ino, size, blocks,
                    atim_msec, mtim_msec, ctim_msec, birthtim_msec) {
  this.dev = dev;
  this.mode = mode;
  this.nlink = nlink;
  this.uid = uid;
  this.gid = gid;
  this.rdev = rdev;
  this.blksize = blksize;
  this.ino = ino;
  this.size = size;
  this.blocks = blocks;
  this.atime = new Date(atim_msec);
  this.mtime = new Date(mtim_msec);
  this.ctime = new Date(ctim_msec);
  this.birthtime = new Date(birthtim_msec);
};

binding.FSInitialize(fs.Stats);

['atime', 'mtime', 'ctime', 'birthtime'].forEach(function(name) {
  Object.defineProperty(fs.Stats.prototype, name + 'Ms', {
    configurable: true,
    get: function() { return this[name].getTime(); }
  });
});

function checkStatOptions(options) {
  if (isOptionsObject(options) && options.bigint)
    throw new TypeError('Statistics as BigInts are not supported');
}

fs.Stats.prototype._checkModeProperty = function(property) {
  return ((this.mode & constants.S_IFMT) === property);
};

fs.Stats.prototype.isDirectory = function() {
  return this._checkModeProperty(constants.S_IFDIR);
};

fs.Stats.prototype.isFile = function() {
  return this._checkModeProperty(constants.S_IFREG);
};

fs.Stats.prototype.isBlockDevice = function() {
  return this._checkModeProperty(constants.S_IFBLK);
};

fs.Stats.prototype.isCharacterDevice = function() {
  return this._checkModeProperty(constants.S_IFCHR);
};

fs.Stats.prototype.isSymbolicLink = function() {
  return this._checkModeProperty(constants.S_IFLNK);
};

fs.Stats.prototype.isFIFO = function() {
  return this._checkModeProperty(constants.S_IFIFO);
};

fs.Stats.prototype.isSocket = function() {
  return this._checkModeProperty(constants.S_IFSOCK);
};

// The constants binding's numbers and those of copyFile.
fs.constants = Object.assign(Object.create(null), constants, {
  COPYFILE_EXCL: 1,
  COPYFILE_FICLONE: 2,
  COPYFILE_FICLONE_FORCE: 4
});

Object.defineProperties(fs, {
  F_OK: {enumerable: true, value: constants.F_OK || 0},
  R_OK: {enumerable: true, value: constants.R_OK || 0},
  W_OK: {enumerable: true, value: constants.W_OK || 0},
  X_OK: {enumerable: true, value: constants.X_OK || 0}
});

fs.access = function(path, mode, callback) {
  if (!nullCheck(path, callback))
    return;

  if (util.isFunction(mode)) {
    callback = mode;
    mode = fs.F_OK;
  } else if (!util.isFunction(callback)) {
    throw new TypeError('callback must be a function');
  }

  mode = mode | 0;
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(callback);
  binding.access(makeLong(path), mode, req);
};

fs.accessSync = function(path, mode) {
  nullCheck(path);

  if (util.isUndefined(mode))
    mode = fs.F_OK;
  else
    mode = mode | 0;

  binding.access(makeLong(path), mode);
};

fs.exists = function(path, callback) {
  if (!nullCheck(path, cb)) return;
  var req = new FSReqWrap();
  req.oncomplete = cb;
  binding.stat(makeLong(path), req);
  function cb(err, stats) {
    if (callback) callback(err ? false : true);
  }
};

fs.existsSync = function(path) {
  try {
    nullCheck(path);
    binding.stat(makeLong(path));
    return true;
  } catch (e) {
    return false;
  }
};

function tooLargeError() {
  return new RangeError('File size is greater than possible Buffer: 0x3FFFFFFF bytes');
}

fs.readFile = function(path, options, callback_) {
  var callback = maybeCallback(arguments[arguments.length - 1]);
  options = wholeFileOptions(options, { encoding: null, flag: 'r' });

  var encoding = options.encoding;
  assertEncoding(encoding);

  var size;
  var buffer;   // the result, allocated once from the stat size
  var buffers;  // the pieces, when the size is not known
  var pos = 0;
  var fd;

  var flag = options.flag || 'r';
  fs.open(path, flag, 438 /*=0666*/, function(er, fd_) {
    if (er) return callback(er);
    fd = fd_;

    fs.fstat(fd, function(er, st) {
      if (er) {
        return fs.close(fd, function() {
          callback(er);
        });
      }

      size = st.size;
      if (size === 0) {
        // The kernel reports 0 for many special files: read until the end.
        buffers = [];
        return read();
      }

      if (size > kMaxLength) {
        var err = tooLargeError();
        return fs.close(fd, function() {
          callback(err);
        });
      }
      try {
        buffer = new Buffer(size);
      } catch (allocErr) {
        return fs.close(fd, function() {
          callback(allocErr);
        });
      }
      read();
    });
  });

  function read() {
    if (size === 0) {
      buffer = new Buffer(8192);
      fs.read(fd, buffer, 0, 8192, -1, afterRead);
    } else {
      fs.read(fd, buffer, pos, size - pos, -1, afterRead);
    }
  }

  function afterRead(er, bytesRead) {
    if (er) {
      return fs.close(fd, function(er2) {
        return callback(er);
      });
    }

    if (bytesRead === 0)
      return close();

    pos += bytesRead;
    if (size !== 0) {
      if (pos === size) close();
      else read();
    } else if (pos > kMaxLength) {
      // A file without a size that does not end (a device) would take all memory.
      fs.close(fd, function() {
        callback(tooLargeError());
      });
    } else {
      buffers.push(buffer.slice(0, bytesRead));
      read();
    }
  }

  function close() {
    fs.close(fd, function(er) {
      var result;
      try {
        result = content();
      } catch (contentErr) {
        // Too large for one buffer or one string.
        return callback(contentErr);
      }
      return callback(er, result);
    });
  }

  function content() {
    if (size === 0) {
      buffer = Buffer.concat(buffers, pos);
    } else if (pos < size) {
      buffer = buffer.slice(0, pos);
    }
    return encoding ? buffer.toString(encoding) : buffer;
  }
};

fs.readFileSync = function(path, options) {
  options = wholeFileOptions(options, { encoding: null, flag: 'r' });

  var encoding = options.encoding;
  assertEncoding(encoding);

  var flag = options.flag || 'r';
  var fd = fs.openSync(path, flag, 438 /*=0666*/);

  var size;
  var threw = true;
  try {
    size = fs.fstatSync(fd).size;
    threw = false;
  } finally {
    if (threw) fs.closeSync(fd);
  }

  var pos = 0;
  var buffer;   // the result, allocated once from the stat size
  var buffers;  // the pieces, when the size is not known

  if (size === 0) {
    buffers = [];
  } else {
    threw = true;
    try {
      buffer = new Buffer(size);
      threw = false;
    } finally {
      if (threw) fs.closeSync(fd);
    }
  }

  var done = false;
  while (!done) {
    var bytesRead;
    threw = true;
    try {
      if (size !== 0) {
        bytesRead = fs.readSync(fd, buffer, pos, size - pos);
      } else {
        buffer = new Buffer(8192);
        bytesRead = fs.readSync(fd, buffer, 0, 8192);
        if (bytesRead) {
          buffers.push(buffer.slice(0, bytesRead));
        }
      }
      threw = false;
    } finally {
      if (threw) fs.closeSync(fd);
    }

    pos += bytesRead;
    done = (bytesRead === 0) || (size !== 0 && pos >= size);
    if (size === 0 && pos > kMaxLength) {
      fs.closeSync(fd);
      throw tooLargeError();
    }
  }

  fs.closeSync(fd);

  if (size === 0) {
    buffer = Buffer.concat(buffers, pos);
  } else if (pos < size) {
    buffer = buffer.slice(0, pos);
  }

  if (encoding) buffer = buffer.toString(encoding);
  return buffer;
};

// Open-flag strings to the open(2) flags.
function stringToFlags(flag) {
  if (!util.isString(flag)) {
    return flag;
  }

  switch (flag) {
    case 'r' : return O_RDONLY;
    case 'rs' : // fall through
    case 'sr' : return O_RDONLY | O_SYNC;
    case 'r+' : return O_RDWR;
    case 'rs+' : // fall through
    case 'sr+' : return O_RDWR | O_SYNC;

    case 'w' : return O_TRUNC | O_CREAT | O_WRONLY;
    case 'wx' : // fall through
    case 'xw' : return O_TRUNC | O_CREAT | O_WRONLY | O_EXCL;

    case 'w+' : return O_TRUNC | O_CREAT | O_RDWR;
    case 'wx+': // fall through
    case 'xw+': return O_TRUNC | O_CREAT | O_RDWR | O_EXCL;

    case 'a' : return O_APPEND | O_CREAT | O_WRONLY;
    case 'ax' : // fall through
    case 'xa' : return O_APPEND | O_CREAT | O_WRONLY | O_EXCL;

    case 'a+' : return O_APPEND | O_CREAT | O_RDWR;
    case 'ax+': // fall through
    case 'xa+': return O_APPEND | O_CREAT | O_RDWR | O_EXCL;
  }

  throw new Error('Unknown file open flag: ' + flag);
}

Object.defineProperty(exports, '_stringToFlags', {
  enumerable: false,
  value: stringToFlags
});

fs.close = function(fd, callback) {
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(callback);
  binding.close(fd, req);
};

fs.closeSync = function(fd) {
  return binding.close(fd);
};

function modeNum(m, def) {
  if (util.isNumber(m))
    return m;
  if (util.isString(m))
    return parseInt(m, 8);
  if (def)
    return modeNum(def);
  return undefined;
}

fs.open = function(path, flags, mode, callback) {
  callback = makeCallback(arguments[arguments.length - 1]);
  if (util.isFunction(flags))
    flags = 'r';
  mode = modeNum(mode, 438 /*=0666*/);

  if (!nullCheck(path, callback)) return;

  var req = new FSReqWrap();
  req.oncomplete = callback;

  binding.open(makeLong(path), stringToFlags(flags), mode, req);
};

fs.openSync = function(path, flags, mode) {
  if (flags === undefined)
    flags = 'r';
  mode = modeNum(mode, 438 /*=0666*/);
  nullCheck(path);
  return binding.open(makeLong(path), stringToFlags(flags), mode);
};

fs.read = function(fd, buffer, offset, length, position, callback) {
  var options = readOptions(buffer, offset);
  if (options) {
    callback = arguments[arguments.length - 1];
    buffer = options.buffer;
    offset = options.offset;
    length = options.length;
    position = options.position;
  }
  if (!util.isBuffer(buffer)) {
    // the older form: (fd, length, position, encoding, callback)
    var cb = maybeCallback(arguments[4]),
        encoding = arguments[3];

    assertEncoding(encoding);

    position = arguments[2];
    length = arguments[1];
    buffer = new Buffer(length);
    offset = 0;

    callback = function(err, bytesRead) {
      var str = (bytesRead > 0) ? buffer.toString(encoding, 0, bytesRead) : '';
      cb(err, str, bytesRead);
    };
  } else {
    callback = maybeCallback(callback);
  }

  function wrapper(err, bytesRead) {
    callback(err, bytesRead || 0, buffer);
  }

  var req = new FSReqWrap();
  req.oncomplete = wrapper;

  binding.read(fd, buffer, offset, length, position, req);
};

// The newer forms (fd, [options], callback) and (fd, buffer, options, callback); null for
// the positional ones.
function readOptions(buffer, offset) {
  var options;
  if (util.isBuffer(buffer)) {
    if (!isOptionsObject(offset))
      return null;
    options = offset;
    options.buffer = buffer;
  } else if (util.isFunction(buffer)) {
    options = {};
  } else if (isOptionsObject(buffer)) {
    options = buffer;
  } else {
    return null;
  }
  var target = options.buffer || new Buffer(16384);
  var start = options.offset || 0;
  return {
    buffer: target,
    offset: start,
    length: options.length !== undefined ? options.length : target.length - start,
    position: options.position !== undefined ? options.position : null
  };
}

fs.readSync = function(fd, buffer, offset, length, position) {
  var options = readOptions(buffer, offset);
  if (options)
    return binding.read(fd, options.buffer, options.offset, options.length, options.position);
  var legacy = false;
  if (!util.isBuffer(buffer)) {
    // the older form: (fd, length, position, encoding)
    legacy = true;
    var encoding = arguments[3];

    assertEncoding(encoding);

    position = arguments[2];
    length = arguments[1];
    buffer = new Buffer(length);

    offset = 0;
  }

  var r = binding.read(fd, buffer, offset, length, position);
  if (!legacy) {
    return r;
  }

  var str = (r > 0) ? buffer.toString(encoding, 0, r) : '';
  return [str, r];
};

// (fd, buffer, offset, length[, position], callback) or
// (fd, string[, position[, encoding]], callback)
fs.write = function(fd, buffer, offset, length, position, callback) {
  var req = new FSReqWrap();

  if (util.isBuffer(buffer)) {
    // Offset and length may be left out as well: the whole buffer.
    if (util.isFunction(offset)) {
      callback = offset;
      offset = 0;
      length = buffer.length;
      position = null;
    } else if (util.isFunction(length)) {
      callback = length;
      length = buffer.length - offset;
      position = null;
    }
    // no position: write at the current one
    if (util.isFunction(position)) {
      callback = position;
      position = null;
    }
    callback = maybeCallback(callback);
    req.oncomplete = function(err, written) {
      callback(err, written || 0, buffer);
    };
    return binding.writeBuffer(fd, buffer, offset, length, position, req);
  }

  if (!util.isString(buffer))
    buffer += '';
  if (!util.isFunction(position)) {
    if (util.isFunction(offset)) {
      position = offset;
      offset = null;
    } else {
      position = length;
    }
    length = 'utf8';
  }
  callback = maybeCallback(position);
  req.oncomplete = function(err, written) {
    callback(err, written || 0, buffer);
  };
  try {
    return binding.writeString(fd, buffer, offset, length, req);
  } catch (er) {
    // No memory for the encoded string: of the binding's errors, the one that is not about
    // the arguments.
    if (!(er instanceof RangeError)) throw er;
    process.nextTick(function() {
      callback(er, 0, buffer);
    });
  }
};

// (fd, buffer, offset, length[, position]) or (fd, string[, position[, encoding]])
fs.writeSync = function(fd, buffer, offset, length, position) {
  if (util.isBuffer(buffer)) {
    if (util.isUndefined(offset))
      offset = 0;
    if (util.isUndefined(length))
      length = buffer.length - offset;
    if (util.isUndefined(position))
      position = null;
    return binding.writeBuffer(fd, buffer, offset, length, position);
  }
  if (!util.isString(buffer))
    buffer += '';
  if (util.isUndefined(offset))
    offset = null;
  return binding.writeString(fd, buffer, offset, length);
};

fs.rename = function(oldPath, newPath, callback) {
  callback = makeCallback(callback);
  if (!nullCheck(oldPath, callback)) return;
  if (!nullCheck(newPath, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.rename(makeLong(oldPath), makeLong(newPath), req);
};

fs.renameSync = function(oldPath, newPath) {
  nullCheck(oldPath);
  nullCheck(newPath);
  return binding.rename(makeLong(oldPath), makeLong(newPath));
};

fs.truncate = function(path, len, callback) {
  if (util.isNumber(path)) {
    return fs.ftruncate(path, len, callback);
  }
  if (util.isFunction(len)) {
    callback = len;
    len = 0;
  } else if (util.isUndefined(len)) {
    len = 0;
  }

  callback = maybeCallback(callback);
  fs.open(path, 'r+', function(er, fd) {
    if (er) return callback(er);
    var req = new FSReqWrap();
    req.oncomplete = function ftruncateCb(er) {
      fs.close(fd, function(er2) {
        callback(er || er2);
      });
    };
    binding.ftruncate(fd, len, req);
  });
};

fs.truncateSync = function(path, len) {
  if (util.isNumber(path)) {
    return fs.ftruncateSync(path, len);
  }
  if (util.isUndefined(len)) {
    len = 0;
  }
  // The truncate error wins, and the descriptor is closed either way.
  var fd = fs.openSync(path, 'r+');
  var ret;
  try {
    ret = fs.ftruncateSync(fd, len);
  } finally {
    fs.closeSync(fd);
  }
  return ret;
};

fs.ftruncate = function(fd, len, callback) {
  if (util.isFunction(len)) {
    callback = len;
    len = 0;
  } else if (util.isUndefined(len)) {
    len = 0;
  }
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(callback);
  binding.ftruncate(fd, len, req);
};

fs.ftruncateSync = function(fd, len) {
  if (util.isUndefined(len)) {
    len = 0;
  }
  return binding.ftruncate(fd, len);
};

fs.rmdir = function(path, options, callback) {
  if (util.isFunction(options)) {
    callback = options;
  } else if (isOptionsObject(options) && options.recursive) {
    return fs.rm(path, { recursive: true }, callback);
  }
  callback = maybeCallback(callback);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.rmdir(makeLong(path), req);
};

fs.rmdirSync = function(path, options) {
  if (isOptionsObject(options) && options.recursive)
    return fs.rmSync(path, { recursive: true });
  nullCheck(path);
  return binding.rmdir(makeLong(path));
};

fs.fdatasync = function(fd, callback) {
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(callback);
  binding.fdatasync(fd, req);
};

fs.fdatasyncSync = function(fd) {
  return binding.fdatasync(fd);
};

fs.fsync = function(fd, callback) {
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(callback);
  binding.fsync(fd, req);
};

fs.fsyncSync = function(fd) {
  return binding.fsync(fd);
};

// mkdir (path, [mode or {recursive, mode}], callback); recursively it calls back with the
// first directory it made, or undefined when they all existed.
fs.mkdir = function(path, mode, callback) {
  if (util.isFunction(mode)) {
    callback = mode;
    mode = undefined;
  }
  var recursive = false;
  if (isOptionsObject(mode)) {
    recursive = !!mode.recursive;
    mode = mode.mode;
  }
  callback = makeCallback(callback);
  if (!nullCheck(path, callback)) return;
  mode = modeNum(mode, 511 /*=0777*/);
  if (recursive)
    return mkdirRecursive(pathModule.resolve(path), mode, callback);
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.mkdir(makeLong(path), mode, req);
};

function mkdirRecursive(path, mode, callback) {
  var req = new FSReqWrap();
  req.oncomplete = function(err) {
    if (!err)
      return callback(null, path);
    if (err.code === 'EEXIST')
      return existingDirectory(path, err, callback);
    var parent = pathModule.dirname(path);
    if (err.code !== 'ENOENT' || parent === path)
      return callback(err);
    mkdirRecursive(parent, mode, function(err, first) {
      if (err)
        return callback(err);
      var again = new FSReqWrap();
      again.oncomplete = function(err) {
        if (!err)
          return callback(null, first);
        if (err.code === 'EEXIST')
          return existingDirectory(path, err, function(err) { callback(err, first); });
        callback(err);
      };
      binding.mkdir(path, mode, again);
    });
  };
  binding.mkdir(path, mode, req);
}

// A path that already exists is fine when it is a directory.
function existingDirectory(path, existsError, callback) {
  var req = new FSReqWrap();
  req.oncomplete = function(err, stats) {
    callback(!err && stats.isDirectory() ? null : existsError);
  };
  binding.stat(path, req);
}

fs.mkdirSync = function(path, mode) {
  var recursive = false;
  if (isOptionsObject(mode)) {
    recursive = !!mode.recursive;
    mode = mode.mode;
  }
  nullCheck(path);
  mode = modeNum(mode, 511 /*=0777*/);
  if (recursive)
    return mkdirRecursiveSync(pathModule.resolve(path), mode);
  return binding.mkdir(makeLong(path), mode);
};

function mkdirRecursiveSync(path, mode) {
  try {
    binding.mkdir(path, mode);
    return path;
  } catch (err) {
    if (err.code === 'EEXIST') {
      if (!fs.statSync(path).isDirectory())
        throw err;
      return undefined;
    }
    var parent = pathModule.dirname(path);
    if (err.code !== 'ENOENT' || parent === path)
      throw err;
  }
  var first = mkdirRecursiveSync(parent, mode);
  try {
    binding.mkdir(path, mode);
  } catch (err) {
    if (err.code !== 'EEXIST' || !fs.statSync(path).isDirectory())
      throw err;
  }
  return first;
}

// readdir (path, [options], callback): names, as buffers with the encoding 'buffer', or
// Dirent entries with withFileTypes.
fs.readdir = function(path, options, callback) {
  callback = callbackAfterOptions(options, callback);
  options = callOptions(options);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = function(err, names) {
    if (err)
      return callback(err);
    if (!options.withFileTypes)
      return callback(null, encodeNames(names, options.encoding));
    direntsOf(path, names, options.encoding, callback);
  };
  binding.readdir(makeLong(path), req);
};

fs.readdirSync = function(path, options) {
  options = callOptions(options);
  nullCheck(path);
  var names = binding.readdir(makeLong(path));
  if (!options.withFileTypes)
    return encodeNames(names, options.encoding);
  return names.map(function(name) {
    var stats = binding.lstat(makeLong(pathModule.join(path, name)));
    return new Dirent(encodeName(name, options.encoding), stats.mode);
  });
};

function encodeName(name, encoding) {
  return encoding === 'buffer' ? new Buffer(name) : name;
}

function encodeNames(names, encoding) {
  return encoding === 'buffer' ? names.map(function(n) { return new Buffer(n); }) : names;
}

// One lstat per name, all at once; the entries keep the order of the names.
function direntsOf(dir, names, encoding, callback) {
  var entries = new Array(names.length);
  var pending = names.length;
  var failed = false;
  if (pending === 0)
    return callback(null, entries);
  names.forEach(function(name, i) {
    var req = new FSReqWrap();
    req.oncomplete = function(err, stats) {
      if (failed)
        return;
      if (err) {
        failed = true;
        return callback(err);
      }
      entries[i] = new Dirent(encodeName(name, encoding), stats.mode);
      if (--pending === 0)
        callback(null, entries);
    };
    binding.lstat(makeLong(pathModule.join(dir, name)), req);
  });
}

// A directory entry: its name and the kind of file it is.
function Dirent(name, mode) {
  this.name = name;
  this._mode = mode;
}
fs.Dirent = Dirent;
Dirent.prototype._checkModeProperty = function(property) {
  return (this._mode & constants.S_IFMT) === property;
};
['isDirectory', 'isFile', 'isBlockDevice', 'isCharacterDevice', 'isSymbolicLink', 'isFIFO',
 'isSocket'].forEach(function(name) {
  Dirent.prototype[name] = fs.Stats.prototype[name];
});

fs.fstat = function(fd, options, callback) {
  callback = callbackAfterOptions(options, callback);
  checkStatOptions(options);
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.fstat(fd, req);
};

fs.lstat = function(path, options, callback) {
  callback = callbackAfterOptions(options, callback);
  checkStatOptions(options);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.lstat(makeLong(path), req);
};

fs.stat = function(path, options, callback) {
  callback = callbackAfterOptions(options, callback);
  checkStatOptions(options);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.stat(makeLong(path), req);
};

fs.fstatSync = function(fd, options) {
  checkStatOptions(options);
  return binding.fstat(fd);
};

// With {throwIfNoEntry: false} a missing file gives undefined instead of throwing.
function statSyncWith(stat, path, options) {
  checkStatOptions(options);
  nullCheck(path);
  try {
    return stat(makeLong(path));
  } catch (err) {
    if (err.code === 'ENOENT' && isOptionsObject(options) && options.throwIfNoEntry === false)
      return undefined;
    throw err;
  }
}

fs.lstatSync = function(path, options) {
  return statSyncWith(binding.lstat, path, options);
};

fs.statSync = function(path, options) {
  return statSyncWith(binding.stat, path, options);
};

fs.readlink = function(path, options, callback) {
  callback = callbackAfterOptions(options, callback);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.readlink(makeLong(path), req);
};

fs.readlinkSync = function(path) {
  nullCheck(path);
  return binding.readlink(makeLong(path));
};

fs.symlink = function(destination, path, type_, callback) {
  var type = (util.isString(type_) ? type_ : null);
  callback = makeCallback(arguments[arguments.length - 1]);

  if (!nullCheck(destination, callback)) return;
  if (!nullCheck(path, callback)) return;

  var req = new FSReqWrap();
  req.oncomplete = callback;

  binding.symlink(destination, makeLong(path), type, req);
};

fs.symlinkSync = function(destination, path, type) {
  type = (util.isString(type) ? type : null);

  nullCheck(destination);
  nullCheck(path);

  return binding.symlink(destination, makeLong(path), type);
};

fs.link = function(srcpath, dstpath, callback) {
  callback = makeCallback(callback);
  if (!nullCheck(srcpath, callback)) return;
  if (!nullCheck(dstpath, callback)) return;

  var req = new FSReqWrap();
  req.oncomplete = callback;

  binding.link(makeLong(srcpath), makeLong(dstpath), req);
};

fs.linkSync = function(srcpath, dstpath) {
  nullCheck(srcpath);
  nullCheck(dstpath);
  return binding.link(makeLong(srcpath), makeLong(dstpath));
};

fs.unlink = function(path, callback) {
  callback = makeCallback(callback);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.unlink(makeLong(path), req);
};

fs.unlinkSync = function(path) {
  nullCheck(path);
  return binding.unlink(makeLong(path));
};

fs.fchmod = function(fd, mode, callback) {
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(arguments[arguments.length - 1]);
  binding.fchmod(fd, modeNum(mode), req);
};

fs.fchmodSync = function(fd, mode) {
  return binding.fchmod(fd, modeNum(mode));
};

fs.chmod = function(path, mode, callback) {
  callback = makeCallback(callback);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.chmod(makeLong(path), modeNum(mode), req);
};

fs.chmodSync = function(path, mode) {
  nullCheck(path);
  return binding.chmod(makeLong(path), modeNum(mode));
};

fs.fchown = function(fd, uid, gid, callback) {
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(arguments[arguments.length - 1]);
  binding.fchown(fd, uid, gid, req);
};

fs.fchownSync = function(fd, uid, gid) {
  return binding.fchown(fd, uid, gid);
};

fs.chown = function(path, uid, gid, callback) {
  callback = makeCallback(callback);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.chown(makeLong(path), uid, gid, req);
};

fs.chownSync = function(path, uid, gid) {
  nullCheck(path);
  return binding.chown(makeLong(path), uid, gid);
};

// A Date or a number of seconds, as seconds with a fraction.
function toUnixTimestamp(time) {
  if (util.isNumber(time)) {
    return time;
  }
  if (util.isDate(time)) {
    return time.getTime() / 1000;
  }
  throw new Error('Cannot parse time: ' + time);
}

fs._toUnixTimestamp = toUnixTimestamp;

fs.utimes = function(path, atime, mtime, callback) {
  callback = makeCallback(callback);
  if (!nullCheck(path, callback)) return;
  var req = new FSReqWrap();
  req.oncomplete = callback;
  binding.utimes(makeLong(path),
                 toUnixTimestamp(atime),
                 toUnixTimestamp(mtime),
                 req);
};

fs.utimesSync = function(path, atime, mtime) {
  nullCheck(path);
  atime = toUnixTimestamp(atime);
  mtime = toUnixTimestamp(mtime);
  binding.utimes(makeLong(path), atime, mtime);
};

fs.futimes = function(fd, atime, mtime, callback) {
  atime = toUnixTimestamp(atime);
  mtime = toUnixTimestamp(mtime);
  var req = new FSReqWrap();
  req.oncomplete = makeCallback(callback);
  binding.futimes(fd, atime, mtime, req);
};

fs.futimesSync = function(fd, atime, mtime) {
  atime = toUnixTimestamp(atime);
  mtime = toUnixTimestamp(mtime);
  binding.futimes(fd, atime, mtime);
};

function writeAll(fd, buffer, offset, length, position, callback) {
  fs.write(fd, buffer, offset, length, position, function(writeErr, written) {
    if (writeErr) {
      fs.close(fd, function() {
        callback(writeErr);
      });
    } else if (written === length) {
      fs.close(fd, callback);
    } else {
      offset += written;
      length -= written;
      // An appending write keeps writing at the end.
      if (position !== null) {
        position += written;
      }
      writeAll(fd, buffer, offset, length, position, callback);
    }
  });
}

// The data as bytes, made before the file is opened: data that cannot be encoded leaves the
// file as it was.
function wholeFileData(data, options) {
  return util.isBuffer(data) ? data : new Buffer('' + data, options.encoding || 'utf8');
}

fs.writeFile = function(path, data, options, callback) {
  callback = maybeCallback(arguments[arguments.length - 1]);
  options = wholeFileOptions(options, { encoding: 'utf8', mode: 438, flag: 'w' });

  assertEncoding(options.encoding);

  var buffer;
  try {
    buffer = wholeFileData(data, options);
  } catch (er) {
    process.nextTick(function() {
      callback(er);
    });
    return;
  }

  var flag = options.flag || 'w';
  fs.open(path, flag, options.mode, function(openErr, fd) {
    if (openErr) {
      callback(openErr);
    } else {
      var position = /a/.test(flag) ? null : 0;
      writeAll(fd, buffer, 0, buffer.length, position, callback);
    }
  });
};

fs.writeFileSync = function(path, data, options) {
  options = wholeFileOptions(options, { encoding: 'utf8', mode: 438, flag: 'w' });

  assertEncoding(options.encoding);

  data = wholeFileData(data, options);
  var flag = options.flag || 'w';
  var fd = fs.openSync(path, flag, options.mode);
  var written = 0;
  var length = data.length;
  var position = /a/.test(flag) ? null : 0;
  try {
    while (written < length) {
      var n = fs.writeSync(fd, data, written, length - written, position);
      written += n;
      if (position !== null) {
        position += n;
      }
    }
  } finally {
    fs.closeSync(fd);
  }
};

function appendOptions(options) {
  options = wholeFileOptions(options, { encoding: 'utf8', mode: 438, flag: 'a' });
  if (!options.flag) {
    options = util._extend({}, options);
    options.flag = 'a';
  }
  return options;
}

fs.appendFile = function(path, data, options, callback_) {
  var callback = maybeCallback(arguments[arguments.length - 1]);
  fs.writeFile(path, data, appendOptions(options), callback);
};

fs.appendFileSync = function(path, data, options) {
  fs.writeFileSync(path, data, appendOptions(options));
};

function FSWatcher() {
  EventEmitter.call(this);

  var self = this;
  var FSEvent = process.binding('fs_event_wrap').FSEvent;
  this._handle = new FSEvent();
  this._handle.owner = this;

  this._handle.onchange = function(status, event, filename) {
    if (status < 0) {
      self._handle.close();
      self.emit('error', util._errnoException(status, 'watch'));
    } else {
      self.emit('change', event, filename);
    }
  };
}
util.inherits(FSWatcher, EventEmitter);

FSWatcher.prototype.start = function(filename, persistent, recursive) {
  nullCheck(filename);
  var err = this._handle.start(makeLong(filename), persistent, recursive);
  if (err) {
    this._handle.close();
    throw util._errnoException(err, 'watch');
  }
};

FSWatcher.prototype.close = function() {
  this._handle.close();
};

fs.watch = function(filename) {
  nullCheck(filename);
  var watcher;
  var options;
  var listener;

  if (util.isObject(arguments[1])) {
    options = arguments[1];
    listener = arguments[2];
  } else {
    options = {};
    listener = arguments[1];
  }

  if (util.isUndefined(options.persistent)) options.persistent = true;
  if (util.isUndefined(options.recursive)) options.recursive = false;

  watcher = new FSWatcher();
  watcher.start(filename, options.persistent, options.recursive);

  if (listener) {
    watcher.addListener('change', listener);
  }

  return watcher;
};

// Stat watchers: one per absolute file name.

function StatWatcher() {
  EventEmitter.call(this);

  var self = this;
  this._handle = new binding.StatWatcher();

  // The poller's first report can be a file missing from the start (an error status), which
  // is no change; every later report is one.
  var reported = false;

  this._handle.onchange = function(current, previous, newStatus) {
    var missingAtStart = !reported && newStatus < 0 && current.nlink === previous.nlink;
    reported = true;
    if (missingAtStart) return;
    self.emit('change', current, previous);
  };

  this._handle.onstop = function() {
    self.emit('stop');
  };
}
util.inherits(StatWatcher, EventEmitter);
fs.StatWatcher = StatWatcher;

StatWatcher.prototype.start = function(filename, persistent, interval) {
  nullCheck(filename);
  this._handle.start(makeLong(filename), persistent, interval);
};

StatWatcher.prototype.stop = function() {
  this._handle.stop();
};

var statWatchers = {};
function inStatWatchers(filename) {
  return hasOwnProperty.call(statWatchers, filename) &&
      statWatchers[filename];
}

fs.watchFile = function(filename) {
  nullCheck(filename);
  filename = pathModule.resolve(filename);
  var stat;
  var listener;

  var options = {
    // Poll often but not in step with other periodic work.
    interval: 5007,
    persistent: true
  };

  if (util.isObject(arguments[1])) {
    options = util._extend(options, arguments[1]);
    listener = arguments[2];
  } else {
    listener = arguments[1];
  }

  if (!listener) {
    throw new Error('watchFile requires a listener function');
  }

  if (inStatWatchers(filename)) {
    stat = statWatchers[filename];
  } else {
    stat = statWatchers[filename] = new StatWatcher();
    stat.start(filename, options.persistent, options.interval);
  }
  stat.addListener('change', listener);
  return stat;
};

fs.unwatchFile = function(filename, listener) {
  nullCheck(filename);
  filename = pathModule.resolve(filename);
  if (!inStatWatchers(filename)) return;

  var stat = statWatchers[filename];

  if (util.isFunction(listener)) {
    stat.removeListener('change', listener);
  } else {
    stat.removeAllListeners('change');
  }

  if (EventEmitter.listenerCount(stat, 'change') === 0) {
    stat.stop();
    statWatchers[filename] = undefined;
  }
};

// The next component of a path: [component with its slashes, component].
var nextPartRe = /(.*?)(?:[\/]+|$)/g;

// The root prefix of an absolute path.
var splitRootRe = /^[\/]*/;

// An options object ({encoding}) or encoding name in the place of the cache is no cache.
function realpathCache(cache) {
  return isOptionsObject(cache) && !hasOwnProperty.call(cache, 'encoding') ? cache : null;
}

// The walk of realpath and realpathSync: components one by one, each link replaced by its
// target (p changes on the way). The two drivers below do the file-system calls it asks for.
function RealpathWalk(p, cache) {
  this.original = p;
  this.p = p;
  this.cache = cache;
  this.seenLinks = {};
  this.knownHard = {};
  this.pos = 0;        // where the next component starts
  this.current = '';   // the path so far, with its trailing slashes
  this.base = '';      // the path so far, without them (except for the root)
  this.previous = '';  // `current` before this component
  this.linkId = '';    // device and inode of the link being read
  this._start();
}

// What the walk needs next.
var kWalkDone = 0;   // p is the result
var kWalkKnown = 1;  // the component is known not to be a link: go on (after a tick, async)
var kWalkOn = 2;     // a link was replaced from what is known: go on at once
var kWalkStat = 3;   // lstat(base), then gotStat
var kWalkRead = 4;   // stat(base) and readlink(base), then gotTarget

RealpathWalk.prototype._start = function() {
  var m = splitRootRe.exec(this.p);
  this.pos = m[0].length;
  this.current = m[0];
  this.base = m[0];
  this.previous = '';
};

RealpathWalk.prototype.next = function() {
  if (this.pos >= this.p.length) {
    if (this.cache) this.cache[this.original] = this.p;
    return kWalkDone;
  }
  nextPartRe.lastIndex = this.pos;
  var result = nextPartRe.exec(this.p);
  this.previous = this.current;
  this.current += result[0];
  this.base = this.previous + result[1];
  this.pos = nextPartRe.lastIndex;

  var cache = this.cache;
  if (this.knownHard[this.base] || (cache && cache[this.base] === this.base))
    return kWalkKnown;
  if (cache && hasOwnProperty.call(cache, this.base)) {
    // a link resolved before
    this._resolved(cache[this.base]);
    return kWalkOn;
  }
  return kWalkStat;
};

RealpathWalk.prototype.gotStat = function(stat) {
  if (!stat.isSymbolicLink()) {
    this.knownHard[this.base] = true;
    if (this.cache) this.cache[this.base] = this.base;
    return kWalkKnown;
  }
  // A link seen before (same device and inode) is not read again.
  this.linkId = stat.dev.toString(32) + ':' + stat.ino.toString(32);
  if (hasOwnProperty.call(this.seenLinks, this.linkId)) {
    this.gotTarget(this.seenLinks[this.linkId]);
    return kWalkOn;
  }
  return kWalkRead;
};

RealpathWalk.prototype.gotTarget = function(target) {
  this.seenLinks[this.linkId] = target;
  var resolvedLink = pathModule.resolve(this.previous, target);
  if (this.cache) this.cache[this.base] = resolvedLink;
  this._resolved(resolvedLink);
};

RealpathWalk.prototype._resolved = function(resolvedLink) {
  this.p = pathModule.resolve(resolvedLink, this.p.slice(this.pos));
  this._start();
};

fs.realpathSync = function realpathSync(p, cache) {
  cache = realpathCache(cache);
  p = pathModule.resolve(p);
  if (cache && hasOwnProperty.call(cache, p))
    return cache[p];

  var walk = new RealpathWalk(p, cache);
  for (;;) {
    var need = walk.next();
    if (need === kWalkDone)
      return walk.p;
    if (need === kWalkStat && walk.gotStat(fs.lstatSync(walk.base)) === kWalkRead) {
      fs.statSync(walk.base);
      walk.gotTarget(fs.readlinkSync(walk.base));
    }
  }
};

fs.realpath = function realpath(p, cache, cb) {
  if (!util.isFunction(cb)) {
    cb = maybeCallback(cache);
    cache = null;
  }
  cache = realpathCache(cache);
  p = pathModule.resolve(p);
  if (cache && hasOwnProperty.call(cache, p))
    return process.nextTick(cb.bind(null, null, cache[p]));

  var walk = new RealpathWalk(p, cache);
  step();

  function step() {
    var need = walk.next();
    while (need === kWalkOn)
      need = walk.next();
    if (need === kWalkDone) return cb(null, walk.p);
    if (need === kWalkKnown) return process.nextTick(step);
    fs.lstat(walk.base, gotStat);
  }

  function gotStat(err, stat) {
    if (err) return cb(err);
    var need = walk.gotStat(stat);
    if (need === kWalkKnown) return process.nextTick(step);
    if (need === kWalkOn) return step();
    fs.stat(walk.base, function(err) {
      if (err) return cb(err);
      fs.readlink(walk.base, function(err, target) {
        if (err) return cb(err);
        walk.gotTarget(target);
        step();
      });
    });
  }
};

var pool;

function allocNewPool(poolSize) {
  pool = new Buffer(poolSize);
  pool.used = 0;
}

fs.createReadStream = function(path, options) {
  return new ReadStream(path, options);
};

util.inherits(ReadStream, Readable);
fs.ReadStream = ReadStream;

function ReadStream(path, options) {
  if (!(this instanceof ReadStream))
    return new ReadStream(path, options);

  // Files are read in larger pieces than other streams. A string is the encoding.
  options = util._extend({
    highWaterMark: 64 * 1024
  }, util.isString(options) ? { encoding: options } : options || {});

  Readable.call(this, options);

  this.path = path;
  this.fd = options.hasOwnProperty('fd') ? options.fd : null;
  this.flags = options.hasOwnProperty('flags') ? options.flags : 'r';
  this.mode = options.hasOwnProperty('mode') ? options.mode : 438; /*=0666*/

  this.start = options.hasOwnProperty('start') ? options.start : undefined;
  this.end = options.hasOwnProperty('end') ? options.end : undefined;
  this.autoClose = options.hasOwnProperty('autoClose') ?
      options.autoClose : true;
  this.pos = undefined;

  // A range given by its end alone starts at the beginning of the file.
  if (util.isUndefined(this.start) && !util.isUndefined(this.end)) {
    this.start = 0;
  }

  if (!util.isUndefined(this.start)) {
    if (!util.isNumber(this.start)) {
      throw TypeError('start must be a Number');
    }
    if (util.isUndefined(this.end)) {
      this.end = Infinity;
    } else if (!util.isNumber(this.end)) {
      throw TypeError('end must be a Number');
    }

    if (this.start > this.end) {
      throw new Error('start must be <= end');
    }

    this.pos = this.start;
  }

  if (!util.isNumber(this.fd))
    this.open();

  this.on('end', function() {
    if (this.autoClose) {
      this.destroy();
    }
  });
}

fs.FileReadStream = fs.ReadStream;

ReadStream.prototype.open = function() {
  var self = this;
  fs.open(this.path, this.flags, this.mode, function(er, fd) {
    if (er) {
      if (self.autoClose) {
        self.destroy();
      }
      self.emit('error', er);
      return;
    }

    self.fd = fd;
    self.emit('open', fd);
    self.read();
  });
};

ReadStream.prototype._read = function(n) {
  if (!util.isNumber(this.fd))
    return this.once('open', function() {
      this._read(n);
    });

  if (this.destroyed)
    return;

  if (!pool || pool.length - pool.used < kMinPoolSpace) {
    // Slices still in use keep the old pool alive.
    pool = null;
    allocNewPool(this._readableState.highWaterMark);
  }

  // Another read may replace the pool before this one completes.
  var thisPool = pool;
  var toRead = Math.min(pool.length - pool.used, n);
  var start = pool.used;

  if (!util.isUndefined(this.pos))
    toRead = Math.min(this.end - this.pos + 1, toRead);

  // the range is read: end of data
  if (toRead <= 0)
    return this.push(null);

  var self = this;
  fs.read(this.fd, pool, pool.used, toRead, this.pos, onread);

  // Claimed now, so that the next read takes the space after this one.
  if (!util.isUndefined(this.pos))
    this.pos += toRead;
  pool.used += toRead;

  function onread(er, bytesRead) {
    if (er) {
      if (self.autoClose) {
        self.destroy();
      }
      self.emit('error', er);
    } else {
      var b = null;
      if (bytesRead > 0)
        b = thisPool.slice(start, start + bytesRead);

      self.push(b);
    }
  }
};

// A stream destroyed before its file is open closes the file once it is.
ReadStream.prototype.destroy = function() {
  if (this.destroyed)
    return;
  this.destroyed = true;
  this.close();
};

ReadStream.prototype.close = function(cb) {
  var self = this;
  if (cb)
    this.once('close', cb);
  if (this.closed) {
    return process.nextTick(this.emit.bind(this, 'close'));
  }
  if (!util.isNumber(this.fd)) {
    this.once('open', close);
    return;
  }
  close();

  function close(fd) {
    self.closed = true;
    fs.close(fd || self.fd, function(er) {
      if (er)
        self.emit('error', er);
      else
        self.emit('close');
    });
    self.fd = null;
  }
};

fs.createWriteStream = function(path, options) {
  return new WriteStream(path, options);
};

util.inherits(WriteStream, Writable);
fs.WriteStream = WriteStream;
function WriteStream(path, options) {
  if (!(this instanceof WriteStream))
    return new WriteStream(path, options);

  // A string is the encoding of written strings.
  if (util.isString(options))
    options = { defaultEncoding: options };
  options = options || {};

  Writable.call(this, options);

  this.path = path;
  this.fd = options.hasOwnProperty('fd') ? options.fd : null;
  this.flags = options.hasOwnProperty('flags') ? options.flags : 'w';
  this.mode = options.hasOwnProperty('mode') ? options.mode : 438; /*=0666*/

  this.start = options.hasOwnProperty('start') ? options.start : undefined;
  this.pos = undefined;
  this.bytesWritten = 0;

  if (!util.isUndefined(this.start)) {
    if (!util.isNumber(this.start)) {
      throw TypeError('start must be a Number');
    }
    if (this.start < 0) {
      throw new Error('start must be >= zero');
    }

    this.pos = this.start;
  }

  if (!util.isNumber(this.fd))
    this.open();

  this.once('finish', this.close);
}

fs.FileWriteStream = fs.WriteStream;

WriteStream.prototype.open = function() {
  fs.open(this.path, this.flags, this.mode, function(er, fd) {
    if (er) {
      this.destroy();
      this.emit('error', er);
      return;
    }

    this.fd = fd;
    this.emit('open', fd);
  }.bind(this));
};

WriteStream.prototype._write = function(data, encoding, cb) {
  if (!util.isBuffer(data))
    return this.emit('error', new Error('Invalid data'));

  if (!util.isNumber(this.fd))
    return this.once('open', function() {
      this._write(data, encoding, cb);
    });

  var self = this;
  var offset = 0;
  var pos = this.pos;
  write();
  if (!util.isUndefined(this.pos))
    this.pos += data.length;

  // A short write goes on with the rest of the chunk.
  function write() {
    fs.write(self.fd, data, offset, data.length - offset, pos, afterWrite);
  }

  function afterWrite(er, bytes) {
    if (er) {
      self.destroy();
      return cb(er);
    }
    self.bytesWritten += bytes;
    offset += bytes;
    if (offset === data.length || bytes === 0)
      return cb();
    if (!util.isUndefined(pos))
      pos += bytes;
    write();
  }
};

WriteStream.prototype.destroy = ReadStream.prototype.destroy;
WriteStream.prototype.close = ReadStream.prototype.close;

WriteStream.prototype.destroySoon = WriteStream.prototype.end;

// Synchronous writes to a descriptor: process.stdout and process.stderr when they are files.
function SyncWriteStream(fd, options) {
  Stream.call(this);

  options = options || {};

  this.fd = fd;
  this.writable = true;
  this.readable = false;
  this.autoClose = options.hasOwnProperty('autoClose') ?
      options.autoClose : true;
}

util.inherits(SyncWriteStream, Stream);

fs.SyncWriteStream = SyncWriteStream;

SyncWriteStream.prototype.write = function(data, arg1, arg2) {
  var encoding, cb;

  if (arg1) {
    if (util.isString(arg1)) {
      encoding = arg1;
      cb = arg2;
    } else if (util.isFunction(arg1)) {
      cb = arg1;
    } else {
      throw new Error('bad arg');
    }
  }
  assertEncoding(encoding);

  if (!util.isBuffer(data)) {
    data = new Buffer('' + data, encoding);
  }

  var written = 0;
  while (written < data.length) {
    written += fs.writeSync(this.fd, data, written, data.length - written);
  }

  if (cb) {
    process.nextTick(cb);
  }

  return true;
};

SyncWriteStream.prototype.end = function(data, arg1, arg2) {
  if (data) {
    this.write(data, arg1, arg2);
  }
  this.destroy();
};

SyncWriteStream.prototype.destroy = function() {
  if (this.autoClose)
    fs.closeSync(this.fd);
  this.fd = null;
  this.emit('close');
  return true;
};

SyncWriteStream.prototype.destroySoon = SyncWriteStream.prototype.destroy;


// The resolution is the same walk.
fs.realpath.native = fs.realpath;
fs.realpathSync.native = fs.realpathSync;


// copyFile (src, dest, [mode], callback): the bytes and the permission bits; with
// COPYFILE_EXCL an existing destination is an error.
var kCopyChunk = 64 * 1024;

function copyFlags(mode) {
  mode = mode | 0;
  if (mode & fs.constants.COPYFILE_FICLONE_FORCE) {
    var er = new Error('ENOSYS: copy-on-write clones are not supported');
    er.code = 'ENOSYS';
    er.errno = 'ENOSYS';
    er.syscall = 'copyfile';
    throw er;
  }
  return mode & fs.constants.COPYFILE_EXCL ? 'wx' : 'w';
}

fs.copyFile = function(src, dest, mode, callback) {
  if (util.isFunction(mode)) {
    callback = mode;
    mode = 0;
  }
  if (!util.isFunction(callback))
    throw new TypeError('The "callback" argument must be a function');
  var flags = copyFlags(mode);
  if (!nullCheck(src, callback) || !nullCheck(dest, callback)) return;

  fs.open(src, 'r', function(err, from) {
    if (err) return callback(err);
    fs.fstat(from, function(err, stats) {
      if (err) return closeThen(from, null, err);
      fs.open(dest, flags, stats.mode & 511, function(err, to) {
        if (err) return closeThen(from, null, err);
        var buffer = new Buffer(Math.min(kCopyChunk, stats.size || kCopyChunk));
        copyChunk(from, to, buffer, stats.mode & 511);
      });
    });
  });

  function copyChunk(from, to, buffer, perm) {
    fs.read(from, buffer, 0, buffer.length, null, function(err, n) {
      if (err) return closeThen(from, to, err);
      if (n === 0) {
        return fs.fchmod(to, perm, function(err) {
          closeThen(from, to, err);
        });
      }
      writeRange(to, buffer, 0, n, function(err) {
        if (err) return closeThen(from, to, err);
        copyChunk(from, to, buffer, perm);
      });
    });
  }

  function writeRange(to, buffer, start, end, cb) {
    fs.write(to, buffer, start, end - start, null, function(err, written) {
      if (err) return cb(err);
      if (start + written < end)
        return writeRange(to, buffer, start + written, end, cb);
      cb(null);
    });
  }

  // Both descriptors closed; the first error wins.
  function closeThen(from, to, err) {
    fs.close(from, function(er1) {
      if (to === null)
        return callback(err || er1 || null);
      fs.close(to, function(er2) {
        callback(err || er1 || er2 || null);
      });
    });
  }
};

fs.copyFileSync = function(src, dest, mode) {
  var flags = copyFlags(mode);
  var from = fs.openSync(src, 'r');
  try {
    var stats = fs.fstatSync(from);
    var to = fs.openSync(dest, flags, stats.mode & 511);
    try {
      var buffer = new Buffer(Math.min(kCopyChunk, stats.size || kCopyChunk));
      var n;
      while ((n = fs.readSync(from, buffer, 0, buffer.length, null)) > 0) {
        for (var off = 0; off < n;)
          off += fs.writeSync(to, buffer, off, n - off, null);
      }
      fs.fchmodSync(to, stats.mode & 511);
    } finally {
      fs.closeSync(to);
    }
  } finally {
    fs.closeSync(from);
  }
};


// rm (path, [{recursive, force}], callback): files, and with recursive whole trees; with
// force a missing path is no error.
function rmOptions(options) {
  options = callOptions(options);
  return { recursive: !!options.recursive, force: !!options.force };
}

function isDirectoryError(path) {
  var er = new Error('Path is a directory: rm returned EISDIR (is a directory) ' + path);
  er.code = 'ERR_FS_EISDIR';
  er.errno = 'EISDIR';
  er.syscall = 'rm';
  er.path = path;
  return er;
}

fs.rm = function(path, options, callback) {
  if (util.isFunction(options)) {
    callback = options;
    options = undefined;
  }
  if (!util.isFunction(callback))
    throw new TypeError('The "callback" argument must be a function');
  options = rmOptions(options);
  if (!nullCheck(path, callback)) return;
  fs.lstat(path, function(err, stats) {
    if (err)
      return callback(err.code === 'ENOENT' && options.force ? null : err);
    if (!stats.isDirectory())
      return fs.unlink(path, callback);
    if (!options.recursive)
      return callback(isDirectoryError(path));
    removeTree(path, callback);
  });
};

function removeTree(dir, callback) {
  fs.readdir(dir, function(err, names) {
    if (err) return callback(err);
    var pending = names.length;
    var failed = false;
    if (pending === 0)
      return fs.rmdir(dir, callback);
    names.forEach(function(name) {
      var entry = pathModule.join(dir, name);
      fs.lstat(entry, function(err, stats) {
        if (err) return done(err);
        if (stats.isDirectory())
          removeTree(entry, done);
        else
          fs.unlink(entry, done);
      });
    });
    function done(err) {
      if (failed)
        return;
      if (err) {
        failed = true;
        return callback(err);
      }
      if (--pending === 0)
        fs.rmdir(dir, callback);
    }
  });
}

fs.rmSync = function(path, options) {
  options = rmOptions(options);
  var stats;
  try {
    stats = fs.lstatSync(path);
  } catch (err) {
    if (err.code === 'ENOENT' && options.force)
      return;
    throw err;
  }
  if (!stats.isDirectory())
    return fs.unlinkSync(path);
  if (!options.recursive)
    throw isDirectoryError(path);
  removeTreeSync(path);
};

function removeTreeSync(dir) {
  fs.readdirSync(dir).forEach(function(name) {
    var entry = pathModule.join(dir, name);
    if (fs.lstatSync(entry).isDirectory())
      removeTreeSync(entry);
    else
      fs.unlinkSync(entry);
  });
  fs.rmdirSync(dir);
}


// mkdtemp (prefix, [options], callback): a new directory named prefix and six random
// characters, mode 0700.
var tempChars = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
var kTempTries = 100;

function tempName(prefix) {
  var name = String(prefix);
  for (var i = 0; i < 6; i++)
    name += tempChars[Math.floor(Math.random() * tempChars.length)];
  return name;
}

fs.mkdtemp = function(prefix, options, callback) {
  callback = callbackAfterOptions(options, callback);
  if (!nullCheck(prefix, callback)) return;
  var tries = 0;
  (function attempt() {
    var name = tempName(prefix);
    fs.mkdir(name, 448 /*=0700*/, function(err) {
      if (err && err.code === 'EEXIST' && ++tries < kTempTries)
        return attempt();
      callback(err || null, err ? undefined : name);
    });
  })();
};

fs.mkdtempSync = function(prefix) {
  nullCheck(prefix);
  for (var tries = 1; ; tries++) {
    var name = tempName(prefix);
    try {
      fs.mkdirSync(name, 448 /*=0700*/);
      return name;
    } catch (err) {
      if (err.code !== 'EEXIST' || tries >= kTempTries)
        throw err;
    }
  }
};


// The promise forms, made on first use.
var promises;
Object.defineProperty(fs, 'promises', {
  configurable: true,
  enumerable: true,
  get: function() {
    if (!promises)
      promises = require('_fs_promises');
    return promises;
  }
});


// What promisify makes of the calls whose callbacks take more than one value, or no error.
var customPromisify = util.promisify.custom;

fs.exists[customPromisify] = function(path) {
  return new Promise(function(resolve) {
    fs.exists(path, resolve);
  });
};

function twoValues(fn, names) {
  return function() {
    var args = Array.prototype.slice.call(arguments);
    return new Promise(function(resolve, reject) {
      args.push(function(err, count, data) {
        if (err)
          return reject(err);
        var result = {};
        result[names[0]] = count;
        result[names[1]] = data;
        resolve(result);
      });
      fn.apply(fs, args);
    });
  };
}
fs.read[customPromisify] = twoValues(fs.read, ['bytesRead', 'buffer']);
fs.write[customPromisify] = twoValues(fs.write, ['bytesWritten', 'buffer']);
