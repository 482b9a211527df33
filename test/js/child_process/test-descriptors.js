// Children get their stdio entries and nothing else of ours: not the files we opened, not the
// channel or pipes of a forked child, when that child starts programs of its own.
'use strict';
var common = require('../../common');
var cp = require('child_process');
var fs = require('fs');
var path = require('path');

var kCloseOnExec = 0x80000;

function numeric(a, b) { return a - b; }

// Our descriptors that a program we start would get (what we inherited, not closed on exec).
function inheritable() {
  return fs.readdirSync('/proc/self/fd').filter(function(fd) {
    var info;
    try {
      info = fs.readFileSync('/proc/self/fdinfo/' + fd, 'utf8');
    } catch (e) {
      return false;  // the directory listing's own descriptor
    }
    return (parseInt(/flags:\s*([0-7]+)/.exec(info)[1], 8) & kCloseOnExec) === 0;
  }).map(Number).sort(numeric);
}

// The descriptors in a listing of /proc/self/fd, without the listing's own.
function listed(text) {
  return text.split('\n').filter(function(line) {
    return / -> /.test(line) && !/ -> \/proc\/\d+\/fd$/.test(line);
  }).map(function(line) {
    return +/ (\d+) -> /.exec(line)[1];
  }).sort(numeric);
}

function union(a, b) {
  return a.concat(b.filter(function(x) { return a.indexOf(x) < 0; })).sort(numeric);
}

var file = fs.openSync(__filename, 'r');
var ours = inheritable();
common.equal(ours.indexOf(file), -1, 'a file we opened is passed on');
var passedOn = ours.filter(function(fd) { return fd > 2; });

// A direct child: its stdio entries (the channel as descriptor 3) and what we inherited.
var direct = cp.spawn('ls', ['-l', '/proc/self/fd'], { stdio: ['ignore', 'pipe', 'ignore', 'ipc'] });
var text = '';
direct.stdout.setEncoding('utf8');
direct.stdout.on('data', function(d) { text += d; });
direct.on('close', common.mustCall(function() {
  common.deepEqual(listed(text), union([0, 1, 2, 3], passedOn), text);
}));

// A program started by a child of ours has none of that child's channel, pipes or files,
// even of those it got from us.
var child = cp.spawn(process.execPath, [path.join(common.fixturesDir, 'child_process', 'descriptors.js')],
                     { stdio: [0, 1, 2, 'ipc', file] });
child.on('message', common.mustCall(function(listing) {
  common.deepEqual(listed(listing), union([0, 1, 2], passedOn), listing);
}));
child.on('exit', common.mustCall(function(code) {
  common.equal(code, 0);
  fs.closeSync(file);
}));
