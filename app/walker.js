'use strict';

// The walker: from the input (and the config's scripts and assets) to every file the project
// needs, stored as records of four kinds: code, content, links and stat.

var fs = require('fs');
var path = require('path');
var Resolver = require('./resolver');
var detector = require('./detector');
var packageMap = require('_package_map');

var ADDON = /\.kesh$/;
var BUILTINS = process.binding('natives');

function isBuiltin(name) {
  return Object.prototype.hasOwnProperty.call(BUILTINS, name);
}

function Record() {
  this.code = null;     // the module body
  this.content = null;  // a Buffer
  this.links = null;    // the names of the entries of a folder
  this.stat = null;
  this.module = false;  // code that runs as an ES module
}

// `options`: root (the input's folder), patches (absolute path -> [text, replacement, ...]),
// nobundle and progress (told of every file stored).
function Walker(options, report) {
  var self = this;
  this.root = options.root;
  this._progress = options.progress;
  this.records = new Map();
  this._patches = options.patches || {};
  this._nobundle = !!options.nobundle;
  this._report = report;
  this._queue = [];  // steps: {run: one of the _store methods, path, from}
  this._coded = new Set();  // paths _storeCode has taken, stored or not
  this._isFile = new Map();
  this._packageJsons = [];
  this._packages = new Map();
  this._transformers = {};
  this._resolver = new Resolver({
    isFile: function(p) { return self._diskIsFile(p); },
    isBuiltin: isBuiltin,
    packageMap: function() { return packageMap; },
    packageJson: function(dir) { return self._packageJson(dir); }
  }, path);
}

Walker.prototype.addCode = function(file, from) {
  this._queue.push({ run: this._storeCode, path: file, from: from });
};

Walker.prototype.addContent = function(file) {
  this._queue.push({ run: this._storeContent, path: file });
};

// Runs the queued steps and everything they queue.
Walker.prototype.walk = function() {
  // Steps queue more steps while the walk goes on.
  for (var i = 0; i < this._queue.length; i++) {
    var item = this._queue[i];
    item.run.call(this, item.path, item.from);
  }
  this._queue.length = 0;
  this._linkFolders();
};

Walker.prototype._record = function(p) {
  var record = this.records.get(p);
  if (!record) this.records.set(p, record = new Record());
  return record;
};

Walker.prototype._requiredFrom = function(lines, from) {
  if (from) lines.push("The file was required from '" + from + "'");
  return lines;
};

Walker.prototype._storeCode = function(file, from) {
  if (this._coded.has(file)) return;
  this._coded.add(file);
  if (ADDON.test(file)) {
    this._report.warning(this._requiredFrom(['Cannot include native addon into executable',
                                             'The addon package must be distributed with executable',
                                             file], from));
    return;
  }
  var source = this._readFile(file, from);
  if (source === null) return;
  source = this._patch(file, source).replace(/^\ufeff/, '');
  var body = this._moduleBody(file, source);
  if (body === null) return;
  var isModule = false;
  if (!/\.json$/.test(file)) {
    body = deshebang(body);
    isModule = this._isModuleFile(file);
    this._primaries(file, body, from, isModule);
  }
  this._storePackageJsons();
  var record = this._record(file);
  record.code = body;
  record.module = isModule;
  this._progress.stored(Buffer.byteLength(body));
  this._queue.push({ run: this._storeStat, path: file });
  this._report.info(['The file was included into output executable as js code', file]);
};

Walker.prototype._readFile = function(file, from) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (err) {
    this._report.error(this._requiredFrom(['Cannot read file, ' + file, err.message], from));
    return null;
  }
};

Walker.prototype._patch = function(file, source) {
  var pairs = this._patches[file];
  if (!pairs) return source;
  for (var i = 0; i < pairs.length; i += 2) {
    if (source.indexOf(pairs[i]) < 0) {
      this._report.warning(['The patch text was not found in the file', pairs[i], file]);
      continue;
    }
    source = source.split(pairs[i]).join(pairs[i + 1]);
  }
  return source;
};

// The module body to store for a source file (script, JSON, JSX or ES6): JSON becomes a module
// that exports it, JSX and ES6 go through the project's own transformer when it has one.
Walker.prototype._moduleBody = function(file, source) {
  if (/\.json$/.test(file)) return 'module.exports=\n' + source;
  var kind = /\.jsx$/.test(file) ? 'jsx' :
             /\.es6?$/.test(file) || /\/\* babel \*\//.test(source) ? 'es6' : 'script';
  if (kind === 'script') return source;
  var transform = this._transformer(kind);
  if (!transform) {
    if (kind === 'es6') return source;  // the engine runs it as it is
    this._report.error(['Cannot transform JSX without the babel or react package of the project',
                        file]);
    return null;
  }
  try {
    return transform(source, file);
  } catch (err) {
    this._report.error(['Cannot transform ' + file, String(err && err.message || err)]);
    return null;
  }
};

// The transform function of the project's babel (any kind) or react (JSX) package, or null.
Walker.prototype._transformer = function(kind) {
  if (this._transformers[kind] !== undefined) return this._transformers[kind];
  var names = kind === 'jsx' ? ['babel', 'react'] : ['babel'];
  var transform = null;
  for (var i = 0; i < names.length && !transform; i++) {
    var json = this._resolver.resolve(names[i] + '/package.json', this.root);
    if (!json) continue;
    var tool = require(path.dirname(json));
    if (tool && typeof tool.transform === 'function') {
      transform = (function(tool) {
        return function(source, filename) {
          var out = tool.transform(source, { filename: filename });
          return typeof out === 'string' ? out : out.code;
        };
      })(tool);
    }
  }
  return (this._transformers[kind] = transform);
};

function deshebang(body) {
  return body.slice(0, 2) === '#!' ? body.replace(/^#!.*/, '') : body;
}

// Whether the file runs as an ES module: .mjs, or .js under a package.json that says
// "type": "module". That package.json is stored, since the package decides the same way when
// it runs.
Walker.prototype._isModuleFile = function(file) {
  var ext = path.extname(file);
  if (ext !== '.js') return ext === '.mjs';
  for (var dir = path.dirname(file); ; dir = path.dirname(dir)) {
    var type = this._packageType(dir);
    if (type) return type === 'module';
    if (path.dirname(dir) === dir) return false;
  }
};

// The "type" of the package.json in `dir` ('module' or 'commonjs'), or null without one; one
// that does not parse is no module package.
Walker.prototype._packageType = function(dir) {
  var pkg;
  try {
    pkg = this._packageJson(dir);
  } catch (err) {
    return 'commonjs';
  }
  return pkg ? (pkg.type === 'module' ? 'module' : 'commonjs') : null;
};

// Stores the files the script requires or imports: each name resolved as a file, a package,
// or both.
// A script the engine cannot parse is an error when the project names it (`from` is null: the
// input or a config script), since the executable could not start; one reached through a
// require is stored with a warning, as that require may never run.
Walker.prototype._primaries = function(file, body, from, isModule) {
  var named = !from;
  var found = detector.detect(body, file, named, isModule);
  var report = this._report;
  if (found.error) {
    report.add(named ? 'error' : 'warning',
               ['Cannot parse file, ' + file,
                found.error.name + ': ' + found.error.message + ' (line ' +
                found.error.lineNumber + ')']);
    return;
  }
  found.dynamic.forEach(function(d) {
    report.warning(["Use a string literal as argument for 'require', or leave it",
                    "as is and specify the resolved file name in 'scripts' option",
                    file + ':' + d.line]);
  });
  if (this._nobundle) return;
  var dir = path.dirname(file);
  for (var i = 0; i < found.requires.length; i++) {
    var r = found.requires[i];
    if (isBuiltin(r.name)) continue;
    var target;
    try {
      target = this._resolve(r, dir, file);
    } catch (err) {
      // A guarded require meets the same error when it runs, and may expect it.
      report.add(r.guarded ? 'warning' : 'error', this._requiredFrom([err.message], file));
      continue;
    }
    if (!target) {
      report.add(r.guarded ? 'warning' : 'error',
                 ["Cannot resolve '" + r.name + "'",
                  "The file was required from '" + file + "'"]);
      continue;
    }
    if (!isBuiltin(target)) this.addCode(target, file);
  }
};

// Imports read package maps under their own conditions, as the runtime's module loader does.
Walker.prototype._resolve = function(found, dir, file) {
  var resolver = this._resolver;
  if (!found.imported) return resolver.resolve(found.name, dir, file);
  return packageMap.underImport(function() { return resolver.resolve(found.name, dir, file); });
};

Walker.prototype._diskIsFile = function(p) {
  var known = this._isFile.get(p);
  if (known !== undefined) return known;
  var isFile;
  try {
    isFile = !fs.statSync(p).isDirectory();
  } catch (err) {
    isFile = false;
  }
  this._isFile.set(p, isFile);
  return isFile;
};

// What the runtime reads of a folder's package.json, or false without one; the file is stored
// too, since the package resolves the same way when it runs.
Walker.prototype._packageJson = function(dir) {
  if (this._packages.has(dir)) return this._packages.get(dir);
  var file = path.join(dir, 'package.json');
  var pkg = false;
  if (this._diskIsFile(file)) {
    this._packageJsons.push(file);
    try {
      pkg = packageMap.read(fs.readFileSync(file, 'utf8'), file);
    } catch (err) {
      pkg = err;
    }
  }
  this._packages.set(dir, pkg);
  if (pkg instanceof Error) throw pkg;
  return pkg;
};

Walker.prototype._storePackageJsons = function() {
  var files = this._packageJsons;
  this._packageJsons = [];
  for (var i = 0; i < files.length; i++) {
    var record = this.records.get(files[i]);
    if (!record || record.content === null) this.addContent(files[i]);
  }
};

Walker.prototype._storeContent = function(file) {
  var record = this.records.get(file);
  if (record && (record.content !== null || record.links !== null)) return;
  var stat, content;
  try {
    stat = fs.statSync(file);
    if (!stat.isDirectory()) content = fs.readFileSync(file);
  } catch (err) {
    this._report.error(['Cannot read file, ' + file, err.message]);
    return;
  }
  if (stat.isDirectory()) {
    this._storeLinks(file);
    return;
  }
  this._record(file).content = content;
  this._progress.stored(content.length);
  this._queue.push({ run: this._storeStat, path: file });
  this._report.info(['The file was included into output executable as raw content', file]);
};

// A folder given as an asset: its listing, and every entry as an asset.
Walker.prototype._storeLinks = function(dir) {
  var names;
  try {
    names = fs.readdirSync(dir).sort();
  } catch (err) {
    this._report.error(['Cannot read directory, ' + dir, err.message]);
    return;
  }
  var record = this._record(dir);
  if (record.links === null) {
    record.links = [];
    this._report.info(['The directory listing was included into output executable', dir]);
  }
  this._queue.push({ run: this._storeStat, path: dir });
  for (var i = 0; i < names.length; i++) this.addContent(path.join(dir, names[i]));
};

Walker.prototype._storeStat = function(p) {
  var record = this._record(p);
  if (record.stat) return;
  var stat;
  try {
    stat = fs.statSync(p);
  } catch (err) {
    this._report.error(['Cannot read stat, ' + p, err.message]);
    return;
  }
  record.stat = {
    dev: stat.dev, ino: stat.ino, mode: stat.mode, nlink: stat.nlink, uid: stat.uid,
    gid: stat.gid, rdev: stat.rdev, size: stat.size, blksize: stat.blksize,
    blocks: stat.blocks, atime: stat.atime.getTime(), mtime: stat.mtime.getTime(),
    ctime: stat.ctime.getTime(), birthtime: stat.birthtime.getTime(),
    isFileValue: stat.isFile(), isDirectoryValue: stat.isDirectory()
  };
};

// Every folder on the way from the project's folder to a stored file lists the stored
// entries in it. Folders that are only steps up from the project's folder are left out:
// their names are not the project's.
Walker.prototype._linkFolders = function() {
  var self = this;
  var stored = [];
  this.records.forEach(function(record, p) {
    if (record.code !== null || record.content !== null || record.links !== null) stored.push(p);
  });
  var listed = new Map();
  stored.forEach(function(p) {
    for (var child = p, dir = path.dirname(p); child !== dir; child = dir, dir = path.dirname(dir)) {
      var rel = path.relative(self.root, dir);
      if (/^\.\.(\/\.\.)*$/.test(rel)) break;
      var names = listed.get(dir);
      if (!names) listed.set(dir, names = new Set());
      names.add(path.basename(child));
      if (rel === '') break;
    }
  });
  listed.forEach(function(names, dir) {
    var record = self._record(dir);
    var all = new Set(record.links || []);
    names.forEach(function(n) { all.add(n); });
    if (record.links === null)
      self._report.info(['The directory listing was included into output executable', dir]);
    record.links = Array.from(all).sort();
    self._storeStat(dir);
  });
};

module.exports = Walker;
