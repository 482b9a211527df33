// The process handle and the synchronous runner at the binding level: exit reports, option
// rules and the errors of spawns that cannot run.
'use strict';
var common = require('../../common');
var Process = process.binding('process_wrap').Process;
var spawnSync = process.binding('spawn_sync').spawn;
var uv = process.binding('uv');

// Exit status and signal name as `onexit` reports them.
[
  { args: ['sh', '-c', 'exit 3'], code: 3, signal: '' },
  { args: ['sh', '-c', 'kill -9 $$'], code: 0, signal: 'SIGKILL' },
  { args: ['sh', '-c', 'kill -USR1 $$'], code: 0, signal: 'SIGUSR1' }
].forEach(function(c) {
  var p = new Process();
  p.onexit = common.mustCall(function(code, signal) {
    common.equal(code, c.code, c.args.join(' '));
    common.equal(signal, c.signal, c.args.join(' '));
    p.close();
  });
  common.equal(p.spawn({ file: c.args[0], args: c.args, stdio: [] }), 0);
  common.ok(p.pid > 0);
});

// kill delivers the signal it is given.
var sleeper = new Process();
sleeper.onexit = common.mustCall(function(code, signal) {
  common.equal(signal, 'SIGINT');
  sleeper.close();
});
common.equal(sleeper.spawn({ file: 'sleep', args: ['sleep', '10'] }), 0);
common.equal(sleeper.kill(2), 0);

// A spawn that fails returns the error; the handle can still be closed, and not twice spawned.
var missing = new Process();
missing.onexit = common.fail;
common.equal(missing.spawn({ file: 'kesh-no-such-program', args: [] }), uv.UV_ENOENT);
common.equal(missing.pid, undefined);
common.equal(missing.spawn({ file: 'true' }), uv.UV_EINVAL);
missing.close(common.mustCall());

// Before a spawn there is nothing to close, reference or signal.
var idle = new Process();
idle.ref();
idle.unref();
common.equal(idle.kill(15), uv.UV_EBADF);
idle.close(common.fail);

[
  [{ file: '' }, 'Bad argument'],
  [{ file: 5 }, 'Bad argument'],
  [{ file: 'true', uid: 'root' }, 'options.uid should be a number'],
  [{ file: 'true', gid: 1.5 }, 'options.gid should be a number'],
  [{ file: 'true', stdio: [{ type: 'pipe', handle: {} }] }, 'stdio pipe entry needs an open pipe handle'],
  [{ file: 'true', stdio: [{ type: 'wrap' }] }, 'stdio wrap entry needs an open stream handle']
].forEach(function(c) {
  common.throws(function() { new Process().spawn(c[0]); }, c[1], TypeError);
});

// The runner reports broken option rules as EINVAL, before anything runs.
var base = { file: 'true', args: ['true'], stdio: [] };
[
  { args: 'true' },
  { envPairs: 'A=1' },
  { uid: -1 },
  { gid: 2.5 },
  { timeout: -1 },
  { timeout: 'soon' },
  { maxBuffer: -1 },
  { killSignal: 0 },
  { killSignal: 1.5 },
  { stdio: 'pipe' },
  { stdio: ['pipe'] },
  { stdio: [{ type: 'wrap' }] },
  { stdio: [{ type: 'pipe', readable: false, writable: false }] },
  { stdio: [{ type: 'pipe', readable: true, input: 'text' }] },
  { stdio: [{ type: 'fd', fd: 'one' }] }
].forEach(function(bad) {
  var options = {};
  for (var k in base) options[k] = base[k];
  for (k in bad) options[k] = bad[k];
  var r = spawnSync(options);
  common.deepEqual(r, { error: uv.UV_EINVAL, status: null, signal: null, output: null, pid: 0 },
                   JSON.stringify(bad));
});
common.equal(spawnSync(5).error, uv.UV_EINVAL);

// A child that ran has an output entry per descriptor: a Buffer for what it wrote to a pipe.
var r = spawnSync({
  file: 'sh', args: ['sh', '-c', 'echo one; echo two >&3'],
  stdio: [{ type: 'ignore' }, { type: 'pipe', writable: true }, { type: 'inherit', fd: 2 },
          { type: 'pipe', readable: true, writable: true }]
});
common.deepEqual(Object.keys(r), ['status', 'signal', 'output', 'pid']);
common.equal(r.status, 0);
common.deepEqual(r.output.map(function(b) { return b && b.toString(); }),
                 [null, 'one\n', null, 'two\n']);
