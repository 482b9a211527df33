'use strict';

// Finds the file that a require names, by the loader's rules, in a host that says which files
// exist: the disk while a project is packed, the package's records when it runs. A host has
// isFile (path) and packageMain (folder), the latter the "main" of the folder's package.json
// or a false value.
function Resolver(host, path) {
  this._host = host;
  this._path = path;
  this._pathRequest = path.sep === '\\' ? /^(\.\.?([\\\/]|$)|[\\\/]|[a-zA-Z]:)/ : /^(\.\.?(\/|$)|\/)/;
  this._trailingSlash = path.sep === '\\' ? /[\\\/]$/ : /\/$/;
}

Resolver.EXTENSIONS = ['.js', '.json', '.jsx', '.es', '.es6', '.kesh'];

Resolver.notFound = function(request) {
  var err = new Error("Cannot find module '" + request + "'");
  err.code = 'MODULE_NOT_FOUND';
  return err;
};

// A path (relative or absolute) rather than a package name.
Resolver.prototype.isPathRequest = function(request) {
  return this._pathRequest.test(request);
};

// The file `request` names from a module in `basedir`, or false.
Resolver.prototype.resolve = function(request, basedir) {
  if (!basedir) throw new Error('Must pass basedir to resolve');
  var path = this._path;
  var folderOnly = this._trailingSlash.test(request);
  if (this.isPathRequest(request))
    return this._fileOrFolder(path.resolve(basedir, request), folderOnly);
  var folders = this.packageFolders(basedir);
  for (var i = 0; i < folders.length; i++) {
    var found = this._fileOrFolder(path.join(folders[i], request), folderOnly);
    if (found) return found;
  }
  return false;
};

// The kesh_modules folders of `basedir` and of every folder above it, nearest first.
Resolver.prototype.packageFolders = function(basedir) {
  var path = this._path;
  var folders = [];
  var dir = path.resolve(basedir);
  for (;;) {
    if (path.basename(dir) !== 'kesh_modules') folders.push(path.join(dir, 'kesh_modules'));
    var up = path.dirname(dir);
    if (up === dir) return folders;
    dir = up;
  }
};

Resolver.prototype._fileOrFolder = function(base, folderOnly) {
  return (!folderOnly && this._file(base)) || this._folder(base);
};

Resolver.prototype._file = function(base) {
  var host = this._host;
  if (host.isFile(base)) return base;
  var extensions = Resolver.EXTENSIONS;
  for (var i = 0; i < extensions.length; i++) {
    if (host.isFile(base + extensions[i])) return base + extensions[i];
  }
  return false;
};

Resolver.prototype._folder = function(base) {
  var path = this._path;
  var main = this._host.packageMain(base);
  // A "main" that is no path names nothing: the folder's index serves.
  if (main && typeof main === 'string') {
    var target = path.resolve(base, main);
    var found = this._file(target) || this._file(path.join(target, 'index'));
    if (found) return found;
  }
  return this._file(path.join(base, 'index'));
};

module.exports = Resolver;
