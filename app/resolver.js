'use strict';

// Finds the file that a require names, by the loader's rules, in a host that says which files
// exist: the disk while a project is packed, the package's records when it runs. A host has
// isFile (path), isBuiltin (name), packageMap () (the runtime's package maps, which a host
// may load when first asked) and packageJson (folder), what those maps read of the folder's
// package.json, or a false value.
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

// The file `request` names from the module `from` in `basedir` (a built-in module's name when
// a package's "imports" lead to one), or false. Throws what the loader throws for the package
// maps on the way.
Resolver.prototype.resolve = function(request, basedir, from) {
  if (!basedir) throw new Error('Must pass basedir to resolve');
  var path = this._path;
  if (request.charAt(0) === '#') return this._import(request, basedir, from);
  var folderOnly = this._trailingSlash.test(request);
  if (this.isPathRequest(request))
    return this._fileOrFolder(path.resolve(basedir, request), folderOnly);
  var named = this._host.packageMap().splitRequest(request);
  var folders = this.packageFolders(basedir);
  for (var i = 0; i < folders.length; i++) {
    var found = (named && this._exported(path.join(folders[i], named[0]), named[1], request)) ||
                this._fileOrFolder(path.join(folders[i], request), folderOnly);
    if (found) return found;
  }
  return false;
};

Resolver.prototype._exported = function(dir, subpath, request) {
  var host = this._host;
  var file = host.packageMap().exportedFile(host.packageJson(dir), dir, subpath, request);
  if (file && !host.isFile(file)) throw Resolver.notFound(file);
  return file;
};

Resolver.prototype._import = function(request, basedir, from) {
  var host = this._host;
  from = from || this._path.join(basedir, '[eval]');
  var found = host.packageMap().importTarget(request, basedir, from, host.packageJson);
  if (found.bare)
    return host.isBuiltin(found.bare) ? found.bare : this.resolve(found.bare, basedir, from);
  if (!host.isFile(found.file)) throw Resolver.notFound(found.file);
  return found.file;
};

// The kesh_modules folders of `basedir` and of every folder above it, nearest first.
Resolver.prototype.packageFolders = function(basedir) {
  var path = this._path;
  var folders = [];
  var dir = path.resolve(basedir);
  for (;;) {
    // `dir` is resolved, so appending is joining, and cheaper at every module's start.
    var sep = dir.charAt(dir.length - 1) === path.sep ? '' : path.sep;
    if (path.basename(dir) !== 'kesh_modules') folders.push(dir + sep + 'kesh_modules');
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
  var pkg = this._host.packageJson(base);
  var main = pkg && pkg.main;
  // A "main" that is no path names nothing: the folder's index serves.
  if (main && typeof main === 'string') {
    var target = path.resolve(base, main);
    var found = this._file(target) || this._file(path.join(target, 'index'));
    if (found) return found;
  }
  return this._file(path.join(base, 'index'));
};

module.exports = Resolver;
