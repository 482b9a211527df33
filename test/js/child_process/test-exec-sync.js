// execSync and execFileSync: the output, the error of a failed run, and where the child's
// standard error goes.
'use strict';
var common = require('../../common');
var cp = require('child_process');

common.equal(cp.execSync('echo a && echo b | tr b c').toString(), 'a\nc\n');
common.equal(cp.execSync('cat', { input: 'piped', encoding: 'utf8' }), 'piped');
common.equal(cp.execFileSync('echo', ['x', 'y'], { encoding: 'utf8' }), 'x y\n');

function failure(fn) {
  try {
    fn();
  } catch (e) {
    return e;
  }
  common.fail('the run did not fail');
}

// Each failure throws one error that carries the run's result.
[
  { run: function() { return cp.execSync('echo out; echo oops >&2; exit 2', { stdio: 'pipe' }); },
    message: 'Command failed: echo out; echo oops >&2; exit 2\noops\n', status: 2, signal: null,
    stdout: 'out\n' },
  { run: function() { return cp.execFileSync('sh', ['-c', 'exit 4'], { stdio: 'pipe' }); },
    message: 'Command failed: sh -c exit 4', status: 4, signal: null, stdout: '' },
  // A child ended by a signal has not succeeded.
  { run: function() { return cp.execSync('kill -9 $$', { stdio: 'pipe' }); },
    message: 'Command failed: kill -9 $$', status: null, signal: 'SIGKILL', stdout: '' },
  { run: function() { return cp.execFileSync('sh', ['-c', 'kill -TERM $$']); },
    message: 'Command failed: sh -c kill -TERM $$', status: null, signal: 'SIGTERM', stdout: '' },
  { run: function() { return cp.execFileSync('sleep', ['10'], { timeout: 50 }); },
    message: 'spawnSync ETIMEDOUT', code: 'ETIMEDOUT', status: null, signal: 'SIGTERM',
    stdout: '' },
  { run: function() { return cp.execFileSync('kesh-no-such-program'); },
    message: 'spawnSync ENOENT', code: 'ENOENT', status: null, signal: null, stdout: null }
].forEach(function(c) {
  var e = failure(c.run);
  common.ok(e instanceof Error);
  common.equal(e.message, c.message);
  common.equal(e.code, c.code);
  common.equal(e.status, c.status, c.message + ': status');
  common.equal(e.signal, c.signal, c.message + ': signal');
  common.equal(e.stdout === null ? null : e.stdout.toString(), c.stdout, c.message + ': stdout');
});

var e = failure(function() { cp.execSync('exit 1'); });
common.equal(e.cmd, 'exit 1');
common.deepEqual(e.args, ['/bin/sh', '-c', 'exit 1']);

// Without a stdio option the child's standard error becomes ours; with one it does not.
var script = "require('child_process').execSync('echo to-stderr >&2; echo to-stdout', %s)";
[
  ['{}', 'to-stderr\n'],
  ["{ stdio: 'pipe' }", '']
].forEach(function(c) {
  var r = cp.spawnSync(process.execPath, ['-e', script.replace('%s', c[0])], { encoding: 'utf8' });
  common.equal(r.status, 0, r.stderr);
  common.equal(r.stderr, c[1]);
  common.equal(r.stdout, '');
});
