'use strict';

// Patterns of paths: "*" and "?" within one name, "[...]" classes, "{a,b}" alternatives and
// "**" for any number of folders. Names that start with a dot match only a pattern that
// starts with one.

var fs = require('fs');
var path = require('path');

var MAGIC = /[*?[]/;

function hasMagic(pattern) {
  return MAGIC.test(pattern) || /\{[^}]*,[^}]*\}/.test(pattern);
}

// "a{b,c{d,e}}f" -> ["abf", "acdf", "acef"].
function expandBraces(pattern) {
  var open = -1, depth = 0;
  for (var i = 0; i < pattern.length; i++) {
    var c = pattern.charAt(i);
    if (c === '{') {
      if (depth++ === 0) open = i;
    } else if (c === '}' && depth > 0 && --depth === 0) {
      var parts = splitTopLevel(pattern.slice(open + 1, i));
      if (parts.length < 2) continue;
      var head = pattern.slice(0, open), tail = pattern.slice(i + 1);
      var out = [];
      parts.forEach(function(part) {
        out = out.concat(expandBraces(head + part + tail));
      });
      return out;
    }
  }
  return [pattern];
}

function splitTopLevel(text) {
  var parts = [], depth = 0, start = 0;
  for (var i = 0; i < text.length; i++) {
    var c = text.charAt(i);
    if (c === '{') depth++;
    else if (c === '}') depth--;
    else if (c === ',' && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts;
}

function segmentRegExp(segment) {
  var re = '';
  for (var i = 0; i < segment.length; i++) {
    var c = segment.charAt(i);
    if (c === '*') {
      re += '[^/]*';
    } else if (c === '?') {
      re += '[^/]';
    } else if (c === '[' && segment.indexOf(']', i + 2) > 0) {
      var end = segment.indexOf(']', i + 2);
      var body = segment.slice(i + 1, end).replace(/\\/g, '\\\\');
      if (body.charAt(0) === '!') body = '^' + body.slice(1);
      re += '[' + body + ']';
      i = end;
    } else {
      re += c.replace(/[\\^$.+()|{}\]]/g, '\\$&');
    }
  }
  return new RegExp('^' + re + '$');
}

function listing(dir) {
  try {
    return fs.readdirSync(dir).sort();
  } catch (err) {
    return [];
  }
}

function isDirectory(p) {
  try {
    return fs.statSync(p).isDirectory();
  } catch (err) {
    return false;
  }
}

function visible(name, segment) {
  return name.charAt(0) !== '.' || segment.charAt(0) === '.';
}

function walk(dir, segments, index, out) {
  if (index === segments.length) {
    out.push(dir);
    return;
  }
  var segment = segments[index];
  if (segment === '**') {
    walk(dir, segments, index + 1, out);
    listing(dir).forEach(function(name) {
      var child = path.join(dir, name);
      if (name.charAt(0) !== '.' && isDirectory(child)) walk(child, segments, index, out);
    });
    return;
  }
  if (!MAGIC.test(segment)) {
    var next = path.join(dir, segment);
    if (index === segments.length - 1 ? fs.existsSync(next) : isDirectory(next))
      walk(next, segments, index + 1, out);
    return;
  }
  var re = segmentRegExp(segment);
  listing(dir).forEach(function(name) {
    if (!re.test(name) || !visible(name, segment)) return;
    var child = path.join(dir, name);
    if (index === segments.length - 1 || isDirectory(child)) walk(child, segments, index + 1, out);
  });
}

// The absolute paths that `pattern` (relative to `base`) matches, sorted and without
// repeats. A pattern without magic is taken as the one path it names, existing or not.
function expand(pattern, base) {
  var out = [];
  expandBraces(pattern).forEach(function(p) {
    var abs = path.resolve(base, p);
    if (!MAGIC.test(p)) {
      out.push(abs);
      return;
    }
    var segments = abs.split('/').slice(1);
    walk('/', segments, 0, out);
  });
  var seen = {};
  return out.filter(function(p) {
    if (seen[p]) return false;
    return (seen[p] = true);
  }).sort();
}

exports.hasMagic = hasMagic;
exports.expand = expand;
