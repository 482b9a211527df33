// Promise rejections that no handler takes: 'unhandledRejection' once the ticks and promise
// jobs ran, a report and exit status 1 without a listener, 'rejectionHandled' for a late
// handler, and the --unhandled-rejections modes. Each case runs in a process of its own.
var common = require('../../common');
var spawnSync = require('child_process').spawnSync;

function run(options, code) {
  var r = spawnSync(process.execPath, options.concat(['-e', code]), { encoding: 'utf8' });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

var listen = "process.on('unhandledRejection', function(r, p) {" +
             "  console.log('unhandled', r instanceof Error ? r.message : r, p instanceof Promise); });" +
             "process.on('rejectionHandled', function(p) { console.log('handled late', p === late); });";

[
  // [options, code, status, stdout, stderr pattern]
  [[], "Promise.reject(new Error('boom'));", 1, '',
   /^\[eval\]:1\nPromise\.reject\(new Error\('boom'\)\);\n +\^\nError: boom\n    at \[eval\]:1:/],
  [[], "Promise.reject(42); process.on('exit', function(c) { console.log('exit', c); });", 1,
   'exit 1\n', /Error: A promise was rejected with 42 and no handler took it/],
  [[], "(async function() { throw new TypeError('in async'); })();", 1, '', /TypeError: in async/],
  [[], "var p = Promise.reject(1); p.catch(function() {}); console.log('ok');", 0, 'ok\n', /^$/],
  [[], "var p = Promise.reject(1); process.nextTick(function() { p.catch(function() {}); });" +
       "Promise.resolve().then(function() {}).then(function() { console.log('jobs ran'); });",
   0, 'jobs ran\n', /^$/],
  [[], "Promise.reject(1).then(function() {}).catch(function(e) { console.log('chain', e); });",
   0, 'chain 1\n', /^$/],
  [[], listen + "var late = Promise.reject(7); Promise.reject(new Error('second'));" +
       "setTimeout(function() { late.catch(function() {}); }, 5);",
   0, 'unhandled 7 true\nunhandled second true\nhandled late true\n', /^$/],
  [[], listen + "var late = Promise.resolve().then(function() { throw new Error('from a job'); });",
   0, 'unhandled from a job true\n', /^$/],
  [[], "process.on('uncaughtException', function(e) { console.log('caught', e.message); });" +
       "Promise.reject(new Error('one')); Promise.reject(new Error('two'));" +
       "process.on('exit', function(c) { console.log('exit', c); });",
   0, 'caught one\ncaught two\nexit 0\n', /^$/],
  [['--unhandled-rejections=warn'], "Promise.reject(new Error('w'));" +
       "setTimeout(function() { console.log('went on'); }, 5);",
   0, 'went on\n', /^\(kesh:\d+\) Unhandled promise rejection: Error: w\n    at /],
  [['--unhandled-rejections=warn'], listen + "var late; Promise.reject(3);", 0,
   'unhandled 3 true\n', /^$/],
  [['--unhandled-rejections=none'], "Promise.reject(new Error('n'));" +
       "setTimeout(function() { console.log('went on'); }, 5);", 0, 'went on\n', /^$/],
  [['--unhandled-rejections=strict'], listen + "var late; Promise.reject(new Error('s'));", 1,
   '', /Error: s/],
  [['--unhandled-rejections=sometimes'], "1", 9, '',
   /bad option: --unhandled-rejections=sometimes/]
].forEach(function(c) {
  var r = run(c[0], c[1]);
  var what = c[0].join(' ') + ' ' + c[1];
  common.equal(r.out, c[3], what);
  common.ok(c[4].test(r.err), what + '\n' + r.err);
  common.equal(r.status, c[2], what);
});
