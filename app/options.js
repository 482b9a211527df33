'use strict';

// The command line: "--name", "--name value" or "--name=value" options and one input file.

var OPTIONS = [
  { name: 'help', type: 'boolean', help: 'help + help for option' },
  { name: 'version', type: 'string', help: 'desired kesh version, e.g. ' + process.version },
  { name: 'loglevel', type: 'string', help: "'error', 'warning' or 'info'" },
  { name: 'x64', type: 'boolean', help: 'create 64-bit executable' },
  { name: 'shared-engine', type: 'boolean', help: 'use the engine library of the target machine' },
  { name: 'nobundle', type: 'boolean', help: "don't include dependencies" },
  { name: 'output', type: 'string', help: 'name of output executable' },
  { name: 'config', type: 'string', help: 'config file with includes' },
  { name: 'color', type: 'boolean', help: 'force using color in console' },
  { name: 'no-color', type: 'boolean', help: 'disable color in console' }
];

var LOGLEVELS = ['error', 'warning', 'info'];

// Settings whose type is checked, in the order of the checks.
var CHECKED = [
  ['input', 'string'], ['version', 'string'], ['loglevel', 'string'], ['x64', 'boolean'],
  ['shared-engine', 'boolean'], ['nobundle', 'boolean'], ['output', 'string'], ['config', 'string'],
  ['color', 'boolean'], ['no-color', 'boolean']
];

function findOption(name) {
  for (var i = 0; i < OPTIONS.length; i++) {
    if (OPTIONS[i].name === name) return OPTIONS[i];
  }
  return null;
}

function pad(text, width) {
  while (text.length < width) text += ' ';
  return text;
}

function usage() {
  var lines = ['Usage: pellis [options] input', '', 'Options:'];
  var nameWidth = 0, helpWidth = 0;
  OPTIONS.forEach(function(o) {
    nameWidth = Math.max(nameWidth, o.name.length + 2);
    helpWidth = Math.max(helpWidth, o.help.length);
  });
  OPTIONS.forEach(function(o) {
    lines.push('  ' + pad('--' + o.name, nameWidth) + '  ' + pad(o.help, helpWidth) +
               '  [' + o.type + ']');
  });
  return lines.join('\n') + '\n';
}

// Boolean options take a value only after "=": "true" and "false" are booleans, anything else
// stays a string and fails the type check.
function booleanValue(text) {
  if (text === 'true') return true;
  if (text === 'false') return false;
  return text;
}

// The settings of `args`, or { error } for a command line that cannot be read.
function parse(args) {
  var settings = {};
  var inputs = [];
  for (var i = 0; i < args.length; i++) {
    var arg = args[i];
    if (arg === '--') {
      inputs = inputs.concat(args.slice(i + 1));
      break;
    }
    if (arg.length < 2 || arg.charAt(0) !== '-') {
      inputs.push(arg);
      continue;
    }
    if (arg.charAt(1) !== '-') return { error: 'Unknown option: ' + arg };
    var eq = arg.indexOf('=');
    var name = eq < 0 ? arg.slice(2) : arg.slice(2, eq);
    var option = findOption(name);
    if (!option) return { error: 'Unknown option: --' + name };
    var value;
    if (eq >= 0) {
      value = arg.slice(eq + 1);
      if (option.type === 'boolean') value = booleanValue(value);
    } else if (option.type === 'boolean') {
      value = true;
    } else if (i + 1 < args.length && args[i + 1].slice(0, 2) !== '--') {
      value = args[++i];
    } else {
      value = true;  // no value: the type check says so
    }
    settings[name] = value;
  }
  if (inputs.length > 1) return { error: 'Only one input file is expected.' };
  if (inputs.length) settings.input = inputs[0];
  return { settings: settings };
}

// The first thing wrong with the settings, or null.
function check(settings) {
  for (var i = 0; i < CHECKED.length; i++) {
    var name = CHECKED[i][0], type = CHECKED[i][1];
    var value = settings[name];
    if (value === undefined && name !== 'input') continue;
    if (typeof value !== type) return "'" + name + "' must be of type '" + type + "'";
  }
  if (settings.loglevel !== undefined && LOGLEVELS.indexOf(settings.loglevel) < 0)
    return 'Bad loglevel: ' + settings.loglevel;
  return null;
}

exports.OPTIONS = OPTIONS;
exports.LOGLEVELS = LOGLEVELS;
exports.usage = usage;
exports.parse = parse;
exports.check = check;
