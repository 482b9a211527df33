'use strict';

// The generate stage: the snapshot maker of the chosen distribution compiles the packed text
// into a startup and a context image, which are appended to a copy of the distribution's
// housing. A distribution is a folder dist/VERSION/PLATFORM-ARCH beside the running
// executable holding housing.exe (self-contained), housing-shared.exe (which loads the
// machine's engine library), a .size file with the length of each, mksnapshot.name and the
// maker.

var fs = require('fs');
var path = require('path');
var os = require('os');
var spawnSync = require('child_process').spawnSync;

var SPACES = 7;

function distRoot() {
  return path.join(path.dirname(process.execPath), 'dist');
}

// { dir, housing, size, maker } of the distribution for `version` and `arch` ('x86' or 'x64'),
// with the housing that loads the machine's engine when `shared`, or { error: [lines] }.
function locate(version, arch, shared) {
  var dir = path.join(distRoot(), version, process.platform + '-' + arch);
  var kind = shared ? 'housing-shared' : 'housing';
  var housing = path.join(dir, kind + '.exe');
  if (!fs.existsSync(housing)) {
    var lines = ['There is no ' + (arch === 'x86' ? '32-bit x86' : '64-bit') + ' housing for ' +
                 version + ' in ' + dir];
    if (arch === 'x86') {
      lines.push('Build it with `make x86`, or pass --x64 to make a 64-bit executable');
    }
    return { error: lines };
  }
  var size, name;
  try {
    size = +fs.readFileSync(path.join(dir, kind + '.size'), 'utf8').trim();
    name = fs.readFileSync(path.join(dir, 'mksnapshot.name'), 'utf8').trim();
  } catch (err) {
    return { error: ['The distribution in ' + dir + ' is incomplete', err.message] };
  }
  return { dir: dir, housing: housing, size: size, maker: path.join(dir, name) };
}

function tempDir() {
  var base = os.tmpdir();
  for (var i = 0; ; i++) {
    var dir = path.join(base, 'pellis-' + process.pid + '-' + Date.now().toString(36) + '-' + i);
    try {
      fs.mkdirSync(dir, 448 /* 0700 */);
      return dir;
    } catch (err) {
      if (err.code !== 'EEXIST' || i > 100) throw err;
    }
  }
}

function removeTree(dir) {
  fs.readdirSync(dir).forEach(function(name) {
    fs.unlinkSync(path.join(dir, name));
  });
  fs.rmdirSync(dir);
}

function word(value) {
  var b = new Buffer(4);
  b.writeUInt32LE(value, 0);
  return b;
}

// One image behind its seven reservation words, nearest the image first, and followed by its
// length.
function imageParts(image, reservations) {
  var parts = [];
  for (var i = SPACES - 1; i >= 0; i--) parts.push(word(reservations[i]));
  parts.push(image, word(image.length));
  return parts;
}

// Runs the maker; { startup, context, description } or { error: [lines] }.
function makeImages(maker, packed, work) {
  // The maker runs in `work` and is given the packed text by a plain name, which is the name
  // the prelude's frames carry in stacks.
  var files = {
    extra: path.join(work, 'pellis-prelude.js'),
    startup: path.join(work, 'startup.bin'),
    context: path.join(work, 'context.bin'),
    blob: path.join(work, 'blob.bin'),
    description: path.join(work, 'images.json')
  };
  fs.writeFileSync(files.extra, packed);
  var env = {};
  Object.keys(process.env).forEach(function(k) { env[k] = process.env[k]; });
  env.FORCE_COMPILE = '1';
  var run = spawnSync(maker, ['--extra_code', path.basename(files.extra),
                              '--raw_file', files.startup, '--raw_context_file', files.context,
                              '--startup_blob', files.blob, files.description],
                      { env: env, cwd: work });
  if (run.error) return { error: ['Failed to spawn', maker, run.error.message] };
  if (run.status !== 0) {
    var lines = ['The snapshot maker failed' +
                 (run.signal ? ' with signal ' + run.signal : ' with status ' + run.status)];
    String(run.stderr || '').split('\n').forEach(function(l) { if (l) lines.push(l); });
    return { error: lines };
  }
  var description, startup, context;
  try {
    description = JSON.parse(fs.readFileSync(files.description, 'utf8'));
    startup = fs.readFileSync(files.startup);
    context = fs.readFileSync(files.context);
  } catch (err) {
    return { error: ['The snapshot maker did not write its images', err.message] };
  }
  if (startup.length !== description.startup.size || context.length !== description.context.size)
    return { error: ['The images of the snapshot maker do not have the sizes it gave'] };
  return { startup: startup, context: context, description: description };
}

// Writes the executable to `output` through a temporary file beside it, so that a failure
// leaves nothing behind. Returns { path, size } of what it wrote, or reports and returns null.
function generate(packed, options, report) {
  var dist = locate(options.version, options.arch, options.sharedEngine);
  if (dist.error) {
    report.error(dist.error);
    return null;
  }
  options.progress.stage('compiling the image');
  var work = tempDir();
  var images;
  try {
    images = makeImages(dist.maker, packed, work);
  } finally {
    removeTree(work);
  }
  if (images.error) {
    report.error(images.error);
    return null;
  }
  var housing;
  try {
    housing = fs.readFileSync(dist.housing);
  } catch (err) {
    report.error(['Cannot read file, ' + dist.housing, err.message]);
    return null;
  }
  if (housing.length !== dist.size) {
    report.error(['The housing ' + dist.housing + ' is ' + housing.length +
                  ' bytes long, not the ' + dist.size + ' bytes of ' +
                  path.basename(dist.housing, '.exe') + '.size']);
    return null;
  }
  // The housing has the maker's startup image built in: the group names it by its words
  // (the same build's, with its CRC) instead of carrying a copy that every start compares.
  var d = images.description;
  var group = Buffer.concat([housing].concat(imageParts(images.context, d.context.reservations),
                                             imageParts(new Buffer(0), d.startup.reservations)));
  options.progress.stage('writing');
  var output = path.resolve(options.output);
  var temp = path.join(path.dirname(output), '.' + path.basename(output) + '.pellis-' + process.pid);
  try {
    fs.writeFileSync(temp, group, { mode: 493 /* 0755 */ });
    fs.chmodSync(temp, 493);
    fs.renameSync(temp, output);
  } catch (err) {
    try { fs.unlinkSync(temp); } catch (ignored) {}
    report.error(['Cannot write the output executable ' + output, err.message]);
    return null;
  }
  report.info(['The output executable was written', output]);
  return { path: output, size: group.length };
}

exports.locate = locate;
exports.generate = generate;
