// fs.watch sees writes and renames; fs.watchFile sees size changes, creation and removal; both
// stop cleanly.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var path = require('path');

// Bounded waits: a watcher that sees nothing fails the test instead of hanging it.
function deadline(what) {
  var timer = setTimeout(function() {
    throw new Error('no ' + what + ' within 10 s');
  }, 10000);
  return function() { clearTimeout(timer); };
}

// A write to a watched file: 'change' with its name.
var file = scratch.file('watched');
fs.writeFileSync(file, 'a');
var done = deadline('change event');
var watcher = fs.watch(file, common.mustCall(function(event, filename) {
  common.equal(event, 'change');
  common.equal(filename, 'watched');
  watcher.close();
  done();
}));
common.ok(watcher instanceof require('events').EventEmitter);
fs.appendFileSync(file, 'b');

// A rename inside a watched directory: 'rename' with the name relative to the directory.
var dir = scratch.file('dir');
fs.mkdirSync(dir);
fs.writeFileSync(path.join(dir, 'before'), 'x');
var renamed = deadline('rename event');
var names = [];
var dirWatcher = fs.watch(dir, { persistent: true }, function(event, filename) {
  common.equal(event, 'rename');
  names.push(filename);
  if (names.indexOf('after') !== -1) {
    dirWatcher.close();
    renamed();
  }
});
fs.renameSync(path.join(dir, 'before'), path.join(dir, 'after'));

// Watching what is not there throws the watch error.
var e = common.throws(function() { fs.watch(scratch.file('missing')); }, /^watch ENOENT/);
common.equal(e.code, 'ENOENT');
common.equal(e.syscall, 'watch');
common.throws(function() { fs.watch(scratch.file('a\u0000')); }, /null bytes/);

// A non-persistent watcher does not keep the process alive.
fs.watch(file, { persistent: false });

// watchFile: a size change with a short interval; one watcher per file, with the first
// interval; unwatchFile without a listener stops it.
var polled = scratch.file('polled');
fs.writeFileSync(polled, '');
common.throws(function() { fs.watchFile(polled); }, 'watchFile requires a listener function');
var sized = deadline('size change');
var stat = fs.watchFile(polled, { interval: 20 }, common.mustCall(function(current, previous) {
  common.ok(current instanceof fs.Stats);
  common.ok(previous instanceof fs.Stats);
  common.ok(current.size > previous.size, current.size + ' > ' + previous.size);
  clearInterval(writer);
  stat.on('stop', common.mustCall());
  fs.unwatchFile(polled);
  sized();
}));
var again = fs.watchFile(polled, { interval: 100000 }, function() {});
common.equal(again, stat, 'the same watcher');
fs.unwatchFile(polled, function notAdded() {});
common.equal(require('events').EventEmitter.listenerCount(stat, 'change'), 2);
// Appends until a poll has seen the file grow (the first poll may come after a write).
var writer = setInterval(function() {
  fs.appendFileSync(polled, 'x');
}, 30);
fs.unwatchFile(scratch.file('never watched'));

// watchFile of a file that is not there yet: nothing while it stays missing, then exactly one
// change for its creation and one for its removal. The pauses span several polls.
var later = scratch.file('later');
var seen = [];
var lifecycle = deadline('creation and removal');
fs.watchFile(later, { interval: 10 }, function(current, previous) {
  seen.push([previous.nlink, current.nlink]);
  if (seen.length === 1) {
    setTimeout(function() { fs.unlinkSync(later); }, 100);
  } else if (seen.length === 2) {
    setTimeout(function() {
      fs.unwatchFile(later);
      common.deepEqual(seen, [[0, 1], [1, 0]], 'one change each for creation and removal');
      lifecycle();
    }, 100);
  }
});
setTimeout(function() {
  common.deepEqual(seen, [], 'a missing file is no change');
  fs.writeFileSync(later, 'x');
}, 100);
