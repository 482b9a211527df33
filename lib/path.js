'use strict';

// Path manipulation for POSIX and Windows paths.

var util = require('util');

// Resolves '.' and '..' in a list of segments without separators or devices.
// `allowAboveRoot` keeps the '..' that climb past the start.
function normalizeArray(parts, allowAboveRoot) {
  var res = [];
  for (var i = 0; i < parts.length; i++) {
    var p = parts[i];

    if (!p || p === '.')
      continue;

    if (p === '..') {
      if (res.length && res[res.length - 1] !== '..') {
        res.pop();
      } else if (allowAboveRoot) {
        res.push('..');
      }
    } else {
      res.push(p);
    }
  }

  return res;
}

// Drops the empty segments at both ends.
function trimArray(arr) {
  var lastIndex = arr.length - 1;
  var start = 0;
  for (; start <= lastIndex; start++) {
    if (arr[start])
      break;
  }

  var end = lastIndex;
  for (; end >= 0; end--) {
    if (arr[end])
      break;
  }

  if (start === 0 && end === lastIndex)
    return arr;
  if (start > end)
    return [];
  return arr.slice(start, end + 1);
}

// How many leading segments `fromParts` and `toCompare` share, and the way from one to the
// other: a '..' per remaining `from` segment, then the rest of `toParts` (the spelling of
// `toCompare` that the output keeps).
function relativeParts(fromParts, toCompare, toParts) {
  var length = Math.min(fromParts.length, toCompare.length);
  var samePartsLength = length;
  for (var i = 0; i < length; i++) {
    if (fromParts[i] !== toCompare[i]) {
      samePartsLength = i;
      break;
    }
  }

  var outputParts = [];
  for (i = samePartsLength; i < fromParts.length; i++)
    outputParts.push('..');

  return { same: samePartsLength, parts: outputParts.concat(toParts.slice(samePartsLength)) };
}

function checkFormatArgument(pathObject) {
  if (!util.isObject(pathObject)) {
    throw new TypeError("Parameter 'pathObject' must be an object, not " +
                        typeof pathObject);
  }
  var root = pathObject.root || '';
  if (!util.isString(root)) {
    throw new TypeError("'pathObject.root' must be a string or undefined, not " +
                        typeof pathObject.root);
  }
}

// The operations on the parts of a path; `split` gives [root, dir (with its trailing
// separator), base, ext].
function defineSplitOperations(flavour, split) {
  flavour.dirname = function(path) {
    var result = split(path);
    var root = result[0];
    var dir = result[1];

    if (!root && !dir)
      return '.';

    if (dir)
      dir = dir.substr(0, dir.length - 1);

    return root + dir;
  };

  flavour.basename = function(path, ext) {
    var f = split(path)[2];
    if (ext && f.substr(-1 * ext.length) === ext)
      f = f.substr(0, f.length - ext.length);
    return f;
  };

  flavour.extname = function(path) {
    return split(path)[3];
  };

  flavour.parse = function(pathString) {
    if (!util.isString(pathString)) {
      throw new TypeError("Parameter 'pathString' must be a string, not " +
                          typeof pathString);
    }
    var allParts = split(pathString);
    if (!allParts || allParts.length !== 4)
      throw new TypeError("Invalid path '" + pathString + "'");
    var dir = allParts[1] || '';
    var base = allParts[2] || '';
    var ext = allParts[3] || '';

    return {
      root: allParts[0],
      dir: allParts[0] + dir.slice(0, -1),
      base: base,
      ext: ext,
      name: base.slice(0, base.length - ext.length)
    };
  };
}

function checkJoinArgument(segment) {
  if (!util.isString(segment))
    throw new TypeError('Arguments to path.join must be strings');
}

function checkResolveArgument(path) {
  if (!util.isString(path))
    throw new TypeError('Arguments to path.resolve must be strings');
}


var win32 = {};

// Device (drive or UNC root), root separator, rest.
var splitDeviceRe =
    /^([a-zA-Z]:|[\\\/]{2}[^\\\/]+[\\\/]+[^\\\/]+)?([\\\/])?([\s\S]*?)$/;

// Directory, base, extension.
var splitTailRe =
    /^([\s\S]*?)((?:\.{1,2}|[^\\\/]+?|)(\.[^.\/\\]*|))(?:[\\\/]*)$/;

function win32SplitPath(filename) {
  var result = splitDeviceRe.exec(filename);
  var device = (result[1] || '') + (result[2] || '');
  var tail = result[3] || '';
  var result2 = splitTailRe.exec(tail);
  return [device, result2[1], result2[2], result2[3]];
}

function win32StatPath(path) {
  var result = splitDeviceRe.exec(path);
  var device = result[1] || '';
  var isUnc = isUncDevice(device);
  return {
    device: device,
    isUnc: isUnc,
    isAbsolute: isUnc || !!result[2],
    tail: result[3]
  };
}

function isUncDevice(device) {
  return !!device && device[1] !== ':';
}

function normalizeUNCRoot(device) {
  return '\\\\' + device.replace(/^[\\\/]+/, '').replace(/[\\\/]+/g, '\\');
}

win32.resolve = function() {
  var resolvedDevice = '';
  var resolvedTail = '';
  var resolvedAbsolute = false;

  for (var i = arguments.length - 1; i >= -1; i--) {
    var path;
    if (i >= 0) {
      path = arguments[i];
    } else if (!resolvedDevice) {
      path = process.cwd();
    } else {
      // Each drive has its own current directory, kept in the variable '=C:'.
      path = process.env['=' + resolvedDevice];
      var prefix = resolvedDevice.toLowerCase() + '\\';
      if (!path || path.substr(0, prefix.length).toLowerCase() !== prefix)
        path = resolvedDevice + '\\';
    }

    checkResolveArgument(path);
    if (!path)
      continue;

    var result = win32StatPath(path);
    var device = result.device;

    // A path on another device does not apply.
    if (device && resolvedDevice && device.toLowerCase() !== resolvedDevice.toLowerCase())
      continue;

    if (!resolvedDevice)
      resolvedDevice = device;
    if (!resolvedAbsolute) {
      resolvedTail = result.tail + '\\' + resolvedTail;
      resolvedAbsolute = result.isAbsolute;
    }

    if (resolvedDevice && resolvedAbsolute)
      break;
  }

  if (isUncDevice(resolvedDevice))
    resolvedDevice = normalizeUNCRoot(resolvedDevice);

  resolvedTail = normalizeArray(resolvedTail.split(/[\\\/]+/), !resolvedAbsolute).join('\\');

  return (resolvedDevice + (resolvedAbsolute ? '\\' : '') + resolvedTail) || '.';
};

win32.normalize = function(path) {
  var result = win32StatPath(path);
  var device = result.device;
  var isAbsolute = result.isAbsolute;
  var tail = result.tail;
  var trailingSlash = /[\\\/]$/.test(tail);

  tail = normalizeArray(tail.split(/[\\\/]+/), !isAbsolute).join('\\');

  if (!tail && !isAbsolute)
    tail = '.';
  if (tail && trailingSlash)
    tail += '\\';

  if (result.isUnc)
    device = normalizeUNCRoot(device);

  return device + (isAbsolute ? '\\' : '') + tail;
};

win32.isAbsolute = function(path) {
  return win32StatPath(path).isAbsolute;
};

win32.join = function() {
  var paths = [];
  for (var i = 0; i < arguments.length; i++) {
    checkJoinArgument(arguments[i]);
    if (arguments[i])
      paths.push(arguments[i]);
  }

  var joined = paths.join('\\');

  // A leading run of separators would read as a UNC root; keep it only when the first
  // path clearly is one (exactly two separators and a server name).
  if (!/^[\\\/]{2}[^\\\/]/.test(paths[0]))
    joined = joined.replace(/^[\\\/]{2,}/, '\\');

  return win32.normalize(joined);
};

// Case is ignored in the comparison, as the file system does.
win32.relative = function(from, to) {
  from = win32.resolve(from);
  to = win32.resolve(to);

  var toParts = trimArray(to.split('\\'));
  var result = relativeParts(trimArray(from.toLowerCase().split('\\')),
                             trimArray(to.toLowerCase().split('\\')),
                             toParts);

  // Different drives: nothing relative about it.
  if (result.same === 0)
    return to;

  return result.parts.join('\\');
};

win32._makeLong = function(path) {
  if (!util.isString(path))
    return path;

  if (!path)
    return '';

  var resolvedPath = win32.resolve(path);

  if (/^[a-zA-Z]\:\\/.test(resolvedPath))
    return '\\\\?\\' + resolvedPath;
  if (/^\\\\[^?.]/.test(resolvedPath))
    return '\\\\?\\UNC\\' + resolvedPath.substring(2);

  return path;
};

defineSplitOperations(win32, win32SplitPath);

win32.format = function(pathObject) {
  checkFormatArgument(pathObject);
  var dir = pathObject.dir;
  var base = pathObject.base || '';
  if (!dir)
    return base;
  if (dir[dir.length - 1] === win32.sep)
    return dir + base;
  return dir + win32.sep + base;
};

win32.sep = '\\';
win32.delimiter = ';';


var posix = {};

// Root, directory (with its trailing '/'), base, extension.
var splitPathRe =
    /^(\/?|)([\s\S]*?)((?:\.{1,2}|[^\/]+?|)(\.[^.\/]*|))(?:[\/]*)$/;

function posixSplitPath(filename) {
  return splitPathRe.exec(filename).slice(1);
}

// A '.' or '..' segment, an empty one, or a trailing slash: what normalizing would change.
var unnormalized = /(^|\/)\.\.?(\/|$)|\/\/|\/$/;

// resolve(dir, name) for a normalized absolute dir and a name below it ('x', './x/y'), as the
// module loader asks for every file it loads; null for anything else.
function resolveBelow(dir, name) {
  if (typeof dir !== 'string' || typeof name !== 'string' || dir.charCodeAt(0) !== 47 /* / */ ||
      unnormalized.test(dir))
    return null;
  while (name.charCodeAt(0) === 46 /* . */ && name.charCodeAt(1) === 47) name = name.slice(2);
  if (name === '') return dir;
  if (name.charCodeAt(0) === 47 || unnormalized.test(name)) return null;
  return dir + '/' + name;
}

posix.resolve = function() {
  if (arguments.length === 2) {
    var below = resolveBelow(arguments[0], arguments[1]);
    if (below !== null) return below;
  }
  var resolvedPath = '';
  var resolvedAbsolute = false;

  for (var i = arguments.length - 1; i >= -1 && !resolvedAbsolute; i--) {
    var path = (i >= 0) ? arguments[i] : process.cwd();

    checkResolveArgument(path);
    if (!path)
      continue;

    resolvedPath = path + '/' + resolvedPath;
    resolvedAbsolute = path.charAt(0) === '/';
  }

  resolvedPath = normalizeArray(resolvedPath.split('/'), !resolvedAbsolute).join('/');

  return ((resolvedAbsolute ? '/' : '') + resolvedPath) || '.';
};

posix.normalize = function(path) {
  var isAbsolute = posix.isAbsolute(path);
  var trailingSlash = path[path.length - 1] === '/';

  path = normalizeArray(path.split('/'), !isAbsolute).join('/');

  if (!path && !isAbsolute)
    path = '.';
  if (path && trailingSlash)
    path += '/';

  return (isAbsolute ? '/' : '') + path;
};

posix.isAbsolute = function(path) {
  return path.charAt(0) === '/';
};

posix.join = function() {
  var path = '';
  for (var i = 0; i < arguments.length; i++) {
    var segment = arguments[i];
    checkJoinArgument(segment);
    if (segment) {
      if (!path)
        path += segment;
      else
        path += '/' + segment;
    }
  }
  return posix.normalize(path);
};

posix.relative = function(from, to) {
  from = posix.resolve(from).substr(1);
  to = posix.resolve(to).substr(1);

  var toParts = trimArray(to.split('/'));
  return relativeParts(trimArray(from.split('/')), toParts, toParts).parts.join('/');
};

posix._makeLong = function(path) {
  return path;
};

defineSplitOperations(posix, posixSplitPath);

// The module loader asks these of every file it loads: scans give the regular expression's
// answers at a fraction of its cost. Anything but a string keeps the expression's coercion.
var splitDirname = posix.dirname, splitBasename = posix.basename, splitExtname = posix.extname;

// The end of a posix path's last segment: trailing slashes are no part of it, a leading one is
// the root.
function segmentEnd(path, rootEnd) {
  var end = path.length;
  while (end > rootEnd && path.charCodeAt(end - 1) === 47 /* / */) end--;
  return end;
}

posix.dirname = function(path) {
  if (typeof path !== 'string') return splitDirname(path);
  var rootEnd = path.charCodeAt(0) === 47 ? 1 : 0;
  var start = path.lastIndexOf('/', segmentEnd(path, rootEnd) - 1) + 1;
  // The directory keeps every slash but the one before the last segment.
  if (start <= rootEnd) return rootEnd ? '/' : '.';
  return path.slice(0, start - 1);
};

posix.basename = function(path, ext) {
  if (typeof path !== 'string') return splitBasename(path, ext);
  var end = segmentEnd(path, path.charCodeAt(0) === 47 ? 1 : 0);
  var f = path.slice(path.lastIndexOf('/', end - 1) + 1, end);
  if (ext && f.substr(-1 * ext.length) === ext)
    f = f.substr(0, f.length - ext.length);
  return f;
};

posix.extname = function(path) {
  if (typeof path !== 'string') return splitExtname(path);
  var end = segmentEnd(path, path.charCodeAt(0) === 47 ? 1 : 0);
  var start = path.lastIndexOf('/', end - 1) + 1;
  var dot = path.lastIndexOf('.', end - 1);
  // A dot that starts the name opens no extension, and '..' has none.
  if (dot <= start || (end - start === 2 && dot === start + 1 && path.charCodeAt(start) === 46))
    return '';
  return path.slice(dot, end);
};

posix.format = function(pathObject) {
  checkFormatArgument(pathObject);
  var dir = pathObject.dir ? pathObject.dir + posix.sep : '';
  var base = pathObject.base || '';
  return dir + base;
};

posix.sep = '/';
posix.delimiter = ':';


module.exports = process.platform === 'win32' ? win32 : posix;
module.exports.posix = posix;
module.exports.win32 = win32;
