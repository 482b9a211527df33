'use strict';

// The config: `scripts` (files stored as code), `assets` (files stored as content) and
// `patches` (per file, pairs of a text and its replacement, applied before the file is
// read for requires). Entries are relative to the input's folder and may be patterns.

var fs = require('fs');
var path = require('path');
var glob = require('./glob');

var ITEMS_MESSAGE = 'Config items must be strings. See examples';

// The config object of a file: JSON, or a module that exports it. Throws with a message.
function load(file) {
  var abs = path.resolve(file);
  if (/\.json$/i.test(abs)) {
    var text;
    try {
      text = fs.readFileSync(abs, 'utf8');
    } catch (err) {
      throw new Error('Cannot read file, ' + abs);
    }
    try {
      return JSON.parse(text.replace(/^\ufeff/, ''));
    } catch (err) {
      throw new Error('Cannot parse config ' + abs + ': ' + err.message);
    }
  }
  if (!fs.existsSync(abs)) throw new Error('Cannot read file, ' + abs);
  return require(abs);
}

function strings(value) {
  if (value === undefined) return [];
  if (typeof value === 'string') return [value];
  if (!Array.isArray(value)) return null;
  for (var i = 0; i < value.length; i++) {
    if (typeof value[i] !== 'string') return null;
  }
  return value;
}

// Makes an entry absolute against the input's folder.
function relativize(entry, base) {
  return path.resolve(base, entry);
}

function globbize(entries, base, report) {
  var out = [];
  entries.forEach(function(entry) {
    var found = glob.expand(relativize(entry, base), '/');
    if (!found.length) report.warning(['No file matches the pattern', entry]);
    out = out.concat(found);
  });
  return out;
}

// { scripts, assets, patches } with absolute paths; null after reporting an error.
function normalize(config, base, report) {
  if (!config || typeof config !== 'object' || Array.isArray(config)) {
    report.error('The config must be an object with scripts, assets and patches');
    return null;
  }
  var scripts = strings(config.scripts), assets = strings(config.assets);
  var patchSet = config.patches === undefined ? {} : config.patches;
  if (!scripts || !assets || !patchSet || typeof patchSet !== 'object' || Array.isArray(patchSet)) {
    report.error(ITEMS_MESSAGE);
    return null;
  }
  var patches = {};
  var names = Object.keys(patchSet);
  for (var i = 0; i < names.length; i++) {
    var pairs = strings(patchSet[names[i]]);
    if (!pairs || pairs.length % 2) {
      report.error(ITEMS_MESSAGE);
      return null;
    }
    globbize([names[i]], base, report).forEach(function(file) {
      patches[file] = (patches[file] || []).concat(pairs);
    });
  }
  return {
    scripts: globbize(scripts, base, report),
    assets: globbize(assets, base, report),
    patches: patches
  };
}

exports.load = load;
exports.normalize = normalize;
exports.relativize = relativize;
exports.ITEMS_MESSAGE = ITEMS_MESSAGE;
