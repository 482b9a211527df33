'use strict';

// pellis [options] input: packages a script project as a self-contained executable. Three
// stages run in series: bundle (walker, detector, packer), generate (the snapshot maker and
// the housing) and report.

var fs = require('fs');
var path = require('path');
var options = require('./options');
var config = require('./config');
var Report = require('./report');
var Walker = require('./walker');
var packer = require('./packer');
var generate = require('./generate');

function colorOf(settings) {
  if (settings['no-color'] === true) return false;
  if (settings.color === true) return true;
  return undefined;
}

function readPart(name) {
  return fs.readFileSync(path.join(__dirname, name), 'utf8');
}

// The bundle stage: the packed text, or null after reporting errors.
function bundle(settings, report) {
  var input = path.resolve(settings.input);
  var root = path.dirname(input);
  var cfg = settings.config;
  if (typeof cfg === 'string') {
    try {
      cfg = config.load(cfg);
    } catch (err) {
      report.error(err.message);
      return null;
    }
  }
  var includes = config.normalize(cfg || {}, root, report);
  if (!includes) return null;
  var walker = new Walker({ root: root, patches: includes.patches,
                            nobundle: settings.nobundle === true }, report);
  walker.addCode(input, null);
  includes.scripts.forEach(function(file) { walker.addCode(file, null); });
  includes.assets.forEach(function(file) { walker.addContent(file); });
  walker.walk();
  if (report.errors) return null;
  return packer.pack({ prelude: readPart('prelude.js'), resolver: readPart('resolver.js') },
                     walker.records, root, input);
}

function defaultOutput(input) {
  return path.basename(input, path.extname(input));
}

// Runs the compiler with `settings` (as the command line gives them; `config` may also be
// the config object itself). Returns the exit status.
function exec(settings, stream) {
  var checked = {};
  Object.keys(settings).forEach(function(k) { checked[k] = settings[k]; });
  if (checked.config && typeof checked.config === 'object') delete checked.config;
  var problem = settings.help ? null : options.check(checked);
  var report = new Report({ loglevel: problem ? 'warning' : settings.loglevel,
                            color: colorOf(settings), stream: stream });
  if (settings.help) {
    process.stdout.write(options.usage());
    return 0;
  }
  if (problem) {
    report.error(problem);
    report.print();
    if (settings.input === undefined) stream.write('\n' + options.usage());
    return 2;
  }
  var output = settings.output || defaultOutput(settings.input);
  if (path.resolve(output) === path.resolve(settings.input)) {
    report.error(['The output executable would replace the input file',
                  'Name another with --output']);
    report.print();
    return 2;
  }
  var packed = bundle(settings, report);
  if (packed !== null) {
    var version = settings.version || process.version;
    if (version.charAt(0) !== 'v') version = 'v' + version;
    generate.generate(packed, { version: version,
                                arch: settings.x64 ? 'x64' : 'x86',
                                sharedEngine: settings['shared-engine'] === true,
                                output: output }, report);
  }
  report.print();
  return report.errors ? 1 : 0;
}

function main() {
  var parsed = options.parse(process.argv.slice(2));
  if (parsed.error) {
    var report = new Report({ stream: process.stderr });
    report.error(parsed.error);
    report.print();
    process.exitCode = 2;
    return;
  }
  process.exitCode = exec(parsed.settings, process.stderr);
}

exports.exec = exec;

if (require.main === module) main();
