'use strict';

// The packer: the prelude followed by the records, as one script that installs Math.Pellis.
// Code records are the module bodies as string literals (the prelude compiles each under its
// own file name when it is first required); content records make a Buffer when asked for.

var path = require('path');

var HEAD = 'Math.Pellis = function(process, require, console) {\n';

// The path of `p` relative to the project's folder, with forward slashes.
function keyOf(root, p) {
  var rel = path.relative(root, p) || '.';
  return path.sep === '/' ? rel : rel.split(path.sep).join('/');
}

function contentRecord(buffer) {
  return "function(){return new Buffer('" + buffer.toString('base64') + "','base64')}";
}

// `parts`: { prelude, resolver } texts. `records`: path -> record, as the walker keeps them.
function pack(parts, records, root, entry) {
  var out = [HEAD,
             'var Resolver = (function() {\nvar module = { exports: {} };\n', parts.resolver,
             '\nreturn module.exports;\n})();\n',
             parts.prelude, '\n',
             'return prelude(process, require, console, Resolver, [\n'];
  records.forEach(function(record, p) {
    if (record.code === null && record.content === null && record.links === null) return;
    out.push(JSON.stringify(keyOf(root, p)), ',',
             record.code !== null ? JSON.stringify(record.code) : '0', ',',
             record.content !== null ? contentRecord(record.content) : '0', ',',
             record.links !== null ? JSON.stringify(record.links) : '0', ',',
             record.stat ? JSON.stringify(record.stat) : '0', ',',
             record.module ? '1' : '0', ',\n');
  });
  out.push('], ', JSON.stringify(keyOf(root, entry)), ');\n};\n');
  return out.join('');
}

exports.HEAD = HEAD;
exports.pack = pack;
