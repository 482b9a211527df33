'use strict';

// fs.promises: the file-system calls returning promises, and FileHandle, an open file whose
// methods return promises.

var fs = require('fs');
var util = require('util');

// call (fn, ...args): fn's promise form, made once per function.
var promised = new Map();
function call(fn) {
  var promise = promised.get(fn);
  if (!promise) {
    promise = util.promisify(fn);
    promised.set(fn, promise);
  }
  return promise.apply(fs, Array.prototype.slice.call(arguments, 1));
}

function FileHandle(fd) {
  this.fd = fd;
}
exports.FileHandle = FileHandle;

function descriptor(handle) {
  if (handle.fd === -1) {
    var er = new Error('file closed');
    er.code = 'EBADF';
    er.syscall = 'read';
    return Promise.reject(er);
  }
  return null;
}

FileHandle.prototype.close = function() {
  var fd = this.fd;
  this.fd = -1;
  return fd === -1 ? Promise.resolve() : call(fs.close, fd);
};

// read ([buffer, offset, length, position]) or read ({buffer, offset, length, position}).
FileHandle.prototype.read = function(buffer, offset, length, position) {
  var closed = descriptor(this);
  if (closed) return closed;
  var fd = this.fd;
  return new Promise(function(resolve, reject) {
    var done = function(err, bytesRead, target) {
      if (err)
        reject(err);
      else
        resolve({ bytesRead: bytesRead, buffer: target });
    };
    if (Buffer.isBuffer(buffer) && !util.isObject(offset))
      fs.read(fd, buffer, offset || 0,
              length === undefined ? buffer.length - (offset || 0) : length,
              position === undefined ? null : position, done);
    else if (Buffer.isBuffer(buffer))
      fs.read(fd, buffer, offset, done);
    else
      fs.read(fd, buffer || {}, done);
  });
};

// write (buffer, [offset, [length, [position]]]) or write (string, [position, [encoding]]).
FileHandle.prototype.write = function(data, offset, length, position) {
  var closed = descriptor(this);
  if (closed) return closed;
  var fd = this.fd;
  return new Promise(function(resolve, reject) {
    var done = function(err, written, source) {
      if (err)
        reject(err);
      else
        resolve({ bytesWritten: written, buffer: source });
    };
    if (Buffer.isBuffer(data)) {
      offset = offset || 0;
      fs.write(fd, data, offset, length === undefined ? data.length - offset : length,
               position === undefined ? null : position, done);
    } else {
      fs.write(fd, String(data), offset === undefined ? null : offset, length || 'utf8', done);
    }
  });
};

FileHandle.prototype.stat = function(options) {
  return descriptor(this) || call(fs.fstat, this.fd, options);
};

FileHandle.prototype.truncate = function(len) {
  return descriptor(this) || call(fs.ftruncate, this.fd, len || 0);
};

FileHandle.prototype.sync = function() {
  return descriptor(this) || call(fs.fsync, this.fd);
};

FileHandle.prototype.datasync = function() {
  return descriptor(this) || call(fs.fdatasync, this.fd);
};

FileHandle.prototype.chmod = function(mode) {
  return descriptor(this) || call(fs.fchmod, this.fd, mode);
};

FileHandle.prototype.chown = function(uid, gid) {
  return descriptor(this) || call(fs.fchown, this.fd, uid, gid);
};

FileHandle.prototype.utimes = function(atime, mtime) {
  return descriptor(this) || call(fs.futimes, this.fd, atime, mtime);
};

// The rest of the file from the current position.
FileHandle.prototype.readFile = function(options) {
  var closed = descriptor(this);
  if (closed) return closed;
  var encoding = typeof options === 'string' ? options : options && options.encoding;
  var handle = this;
  var chunks = [];
  function next() {
    return handle.read(new Buffer(64 * 1024), 0, 64 * 1024, null).then(function(r) {
      if (r.bytesRead === 0) {
        var all = Buffer.concat(chunks);
        return encoding ? all.toString(encoding) : all;
      }
      chunks.push(r.buffer.slice(0, r.bytesRead));
      return next();
    });
  }
  return next();
};

FileHandle.prototype.writeFile = function(data, options) {
  var closed = descriptor(this);
  if (closed) return closed;
  var encoding = typeof options === 'string' ? options : options && options.encoding;
  var bytes = Buffer.isBuffer(data) ? data : new Buffer(String(data), encoding || 'utf8');
  var handle = this;
  function rest(offset) {
    if (offset >= bytes.length)
      return Promise.resolve();
    return handle.write(bytes, offset, bytes.length - offset, null).then(function(r) {
      return rest(offset + r.bytesWritten);
    });
  }
  return rest(0);
};

FileHandle.prototype.appendFile = FileHandle.prototype.writeFile;

exports.open = function(path, flags, mode) {
  return call(fs.open, path, flags === undefined ? 'r' : flags, mode).then(function(fd) {
    return new FileHandle(fd);
  });
};

// Whole-file calls take a FileHandle in place of the path.
exports.readFile = function(path, options) {
  if (path instanceof FileHandle)
    return path.readFile(options);
  return call(fs.readFile, path, options);
};

exports.writeFile = function(path, data, options) {
  if (path instanceof FileHandle)
    return path.writeFile(data, options);
  return call(fs.writeFile, path, data, options);
};

exports.appendFile = function(path, data, options) {
  if (path instanceof FileHandle)
    return path.appendFile(data, options);
  return call(fs.appendFile, path, data, options);
};

['access', 'chmod', 'chown', 'copyFile', 'link', 'lstat', 'mkdir', 'mkdtemp', 'readdir',
 'readlink', 'realpath', 'rename', 'rm', 'rmdir', 'stat', 'symlink', 'truncate', 'unlink',
 'utimes'].forEach(function(name) {
  var fn = fs[name];
  exports[name] = function() {
    var args = Array.prototype.slice.call(arguments);
    args.unshift(fn);
    return call.apply(null, args);
  };
});

exports.constants = fs.constants;
