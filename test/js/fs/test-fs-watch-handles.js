// The two watcher handles on their own: FSEvent and the stat polling StatWatcher.
var common = require('../../common');
var scratch = require('./scratch');
var binding = process.binding('fs');
var constants = process.binding('constants');
var FSEvent = process.binding('fs_event_wrap').FSEvent;
var uv = process.binding('uv');

function Stats(dev, mode, nlink, uid, gid, rdev, blksize, ino, size) {
  this.size = size;
  this.nlink = nlink;
}
binding.FSInitialize(Stats);

// A missing path: the error number comes back and the handle is closed at once.
var missing = new FSEvent();
common.equal(missing.start(scratch.file('missing'), true, false), uv.UV_ENOENT);
common.throws(function() { missing.start(); }, 'Bad arguments', TypeError);
common.equal(missing.start(scratch.file('missing'), true, false), uv.UV_EBADF,
             'a closed handle does not start again');

// stop on a watcher that never polled still calls onstop.
var idle = new binding.StatWatcher();
idle.onstop = common.mustCall();
idle.stop();

// Rename of a watched file: "rename" with the file's name.
var file = scratch.file('watched');
binding.close(binding.open(file, constants.O_CREAT | constants.O_WRONLY, 420));
var watcher = new FSEvent();
watcher.onchange = common.mustCall(function(status, event, filename) {
  common.equal(status, 0);
  common.equal(event, 'rename');
  common.equal(filename, 'watched');
  watcher.close();
});
common.equal(watcher.start(file, true, false), 0);
binding.rename(file, scratch.file('moved'));

// A size change seen by polling, with the current stats first. A non-persistent poller on
// the side must not keep the process alive once the rest is done.
var polled = scratch.file('polled');
binding.close(binding.open(polled, constants.O_CREAT | constants.O_WRONLY, 420));
var poller = new binding.StatWatcher();
// Appends a byte now and then until the poller has seen one (its first stat may come late).
var writer = setInterval(function() {
  var fd = binding.open(polled, constants.O_WRONLY | constants.O_APPEND, 0);
  binding.writeString(fd, 'a', null, 'utf8');
  binding.close(fd);
}, 20);
poller.onchange = common.mustCall(function(current, previous, status) {
  clearInterval(writer);
  common.equal(status, 0);
  common.ok(current instanceof Stats);
  common.ok(current.size > previous.size, current.size + ' > ' + previous.size);
  poller.onstop = common.mustCall();
  poller.stop();
});
poller.start(polled, true, 10);
var background = new binding.StatWatcher();
background.onchange = function() {};
background.start(polled, false, 10);
