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
var Progress = require('./progress');

function colorOf(settings) {
  if (settings['no-color'] === true) return false;
  if (settings.color === true) return true;
  return undefined;
}

function readPart(name) {
  return fs.readFileSync(path.join(__dirname, name), 'utf8');
}

// The bundle stage: { packed, modules, assets } (the packed text and the numbers of files
// stored as code and as content), or null after reporting errors.
function bundle(settings, report, progress) {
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
                            nobundle: settings.nobundle === true, progress: progress }, report);
  progress.stage('walking');
  walker.addCode(input, null);
  includes.scripts.forEach(function(file) { walker.addCode(file, null); });
  includes.assets.forEach(function(file) { walker.addContent(file); });
  walker.walk();
  if (report.errors) return null;
  progress.stage('packing');
  var modules = 0, assets = 0;
  walker.records.forEach(function(record) {
    if (record.code !== null) modules++;
    if (record.content !== null) assets++;
  });
  return { packed: packer.pack({ prelude: readPart('prelude.js'), resolver: readPart('resolver.js') },
                               walker.records, root, input),
           modules: modules, assets: assets };
}

function count(n, what) {
  return n + ' ' + what + (n === 1 ? '' : 's');
}

// The last line of a build that wrote its executable.
function summary(written, bundled) {
  return written.path + ': ' + Progress.size(written.size) + ' (' + written.size + ' bytes), ' +
         count(bundled.modules, 'module') + ', ' + count(bundled.assets, 'asset') + '\n';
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
  // While it works on a terminal the compiler shows how far it has come.
  var progress = new Progress(stream, !!stream.isTTY && settings.loglevel !== 'error');
  var bundled = bundle(settings, report, progress);
  var written = null;
  if (bundled !== null) {
    var version = settings.version || process.version;
    if (version.charAt(0) !== 'v') version = 'v' + version;
    written = generate.generate(bundled.packed, { version: version,
                                                  arch: settings.x64 ? 'x64' : 'x86',
                                                  sharedEngine: settings['shared-engine'] === true,
                                                  output: output, progress: progress }, report);
  }
  progress.clear();
  report.print();
  if (written) process.stdout.write(summary(written, bundled));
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
