// The evaluation loop on plain streams: results, entries over several lines, object literals,
// `_`, errors, dot-commands, top-level await, completion, the end of the input in the middle
// of an entry, and a loop served on a TCP connection.
'use strict';

var common = require('../../common');
var scratch = require('../fs/scratch');
var fs = require('fs');
var net = require('net');
var path = require('path');
var stream = require('stream');

// Completion of require() looks in the kesh_modules folders of the directory where the loop
// module was first loaded.
fs.mkdirSync(scratch.file('kesh_modules'));
['alpha.js', 'beta.json', 'gamma-1.2.3.js', 'README'].forEach(function(name) {
  fs.writeFileSync(scratch.file('kesh_modules/' + name), '');
});
fs.mkdirSync(scratch.file('kesh_modules/pkg'));
fs.writeFileSync(scratch.file('kesh_modules/pkg/index.js'), '');
fs.writeFileSync(scratch.file('kesh_modules/pkg/util.js'), '');
fs.mkdirSync(scratch.file('kesh_modules/empty'));
process.chdir(scratch.dir);
var repl = require('repl');

function Output() {
  this.data = '';
}
Output.prototype.write = function(s) {
  this.data += s;
  return true;
};

// Feeds `lines` to a new loop and calls done(output, server) when it exits at the end of
// the input.
function session(options, lines, done) {
  var input = new stream.PassThrough();
  var output = new Output();
  options.input = input;
  options.output = output;
  options.terminal = false;
  var server = repl.start(options);
  server.on('exit', common.mustCall(function() { done(output.data, server); }));
  input.end(lines.map(function(l) { return l + '\n'; }).join(''));
  return server;
}

// [lines, output after the first prompt]
var cases = [
  [['1 + 1', '_ * 10'], '2\n> 20\n> '],
  [['var x = 5', 'x'], 'undefined\n> 5\n> '],
  [['{ a: 1, b: [2] }'], '{ a: 1, b: [ 2 ] }\n> '],
  [['{ var inBlock = 1; inBlock + 1 }'], '2\n> '],
  [['{', 'a: 1', '}'], '... ... { a: 1 }\n> '],
  [['function add(a, b) {', 'return a + b;', '}', 'add(2, 3)'], '... ... undefined\n> 5\n> '],
  [['function outer() {', 'if (true) {', 'return 1;', '}', '}', 'outer()'],
   '... ..... ..... ... undefined\n> 1\n> '],
  [['[1,', '2]'], '... [ 1, 2 ]\n> '],
  [['Math.max(1,', '7)'], '... 7\n> '],
  [['`a', 'b`'], '... \'a\\nb\'\n> '],
  [['"abc\\', 'def"'], '... \'abcdef\'\n> '],
  [['/* a comment', 'that ends */ 3'], '... 3\n> '],
  [['.5', '.foo'], '0.5\n> Invalid REPL keyword\n> '],
  [['typeof path', 'path === require("path")', '_ === true'], '\'object\'\n> true\n> true\n> '],
  [['"unclosed', '1'], /^SyntaxError: .*\n[\s\S]*> 1\n> $/],
  [['throw new Error("boom")', '2'], /^Error: boom\n[\s\S]*> 2\n> $/],
  [['function broken() {', '.break', 'typeof broken'], '... > \'undefined\'\n> '],
  [['vorn install', '3'],
   'vorn should be run outside of the kesh repl, in your normal shell.\n' +
   '(Press Control-D to exit.)\n> 3\n> '],
  [['await Promise.resolve(42)', 'var later = await Promise.resolve(7)', 'later'],
   '42\n> undefined\n> 7\n> '],
  [['function open() {'], /^\.\.\. SyntaxError: missing } after function body\n/]
];

cases.forEach(function(c) {
  session({}, c[0], function(output) {
    common.equal(output.slice(0, 2), '> ');
    var rest = output.slice(2);
    if (c[1] instanceof RegExp) common.ok(c[1].test(rest), JSON.stringify(c[0]) + ': ' + rest);
    else common.equal(rest, c[1], JSON.stringify(c[0]));
  });
});

// A rejected await is reported like any error, and the loop goes on.
session({}, ['await Promise.reject(new Error("refused"))'], function() {});
(function() {
  var input = new stream.PassThrough();
  var output = new Output();
  var server = repl.start({ input: input, output: output, terminal: false });
  input.write('await Promise.reject(new TypeError("refused"))\n');
  setTimeout(common.mustCall(function() {
    common.ok(/TypeError: refused/.test(output.data), output.data);
    input.write('.exit\n');
  }), 50);
  server.on('exit', common.mustCall());
})();

// Options: prompt, ignoreUndefined, writer, a custom eval and the legacy argument form.
session({ prompt: '$ ', ignoreUndefined: true }, ['void 0', 'var y', '3'], function(output) {
  common.equal(output, '$ $ $ 3\n$ ');
});
session({ writer: function(v) { return '<' + typeof v + '>'; } }, ['"s"', '1'], function(output) {
  common.equal(output, '> <string>\n> <number>\n> ');
});
session({
  eval: function(code, context, file, cb) { cb(null, code.trim().toUpperCase()); }
}, ['shout'], function(output) {
  common.equal(output, '> \'SHOUT\'\n> ');
});
(function() {
  var input = new stream.PassThrough();
  var output = new Output();
  input.stdin = input;
  var legacy = repl.REPLServer('# ', { stdin: input, stdout: output });
  common.ok(legacy instanceof repl.REPLServer);
  common.equal(legacy.terminal, false);
  common.equal(output.data, '# ');
  legacy.close();
})();
common.throws(function() { repl.start(5); },
              'An options Object, or a prompt String are required');
common.ok(repl.repl instanceof repl.REPLServer, 'the first loop started');

// Without useGlobal the context is its own: names stay there, .clear starts afresh, and
// console writes to the loop's output.
session({}, ['var mine = 1', 'typeof global.mine', '.clear', 'typeof mine', 'console.log("hi")'],
        function(output) {
  common.equal(output, '> undefined\n> \'number\'\n> Clearing context...\n> \'undefined\'\n' +
                       '> hi\nundefined\n> ');
  common.equal(typeof global.mine, 'undefined');
});
session({ useGlobal: true }, ['var sharedName = 1', '.clear'], function(output) {
  common.equal(global.sharedName, 1);
  common.equal(output, '> undefined\n> > ');
});

// .help, .save, .load and their failures.
session({}, ['.help'], function(output) {
  common.equal(output, '> .break\tSometimes you get stuck, this gets you out\n' +
                       '.clear\tBreak, and also clear the local context\n' +
                       '.exit\tExit the repl\n' +
                       '.help\tShow repl options\n' +
                       '.load\tLoad JS from a file into the REPL session\n' +
                       '.save\tSave all evaluated commands in this REPL session to a file\n> ');
});
var saved = scratch.file('session.js');
// An entry given up with .break is not saved.
session({}, ['function twice(n) {', 'return 2 * n;', '}', 'function gone() {', '.break',
             'twice(4)', '.save ' + saved],
        function(output) {
  common.ok(output.indexOf('Session saved to:' + saved + '\n') !== -1, output);
  common.equal(fs.readFileSync(saved, 'utf8'),
               'function twice(n) {\n  return 2 * n;\n}\ntwice(4)\n');
  session({}, ['.load ' + saved, 'twice(21)', '.load ' + scratch.file('missing.js'),
               '.load ' + scratch.dir, '.save ' + scratch.dir, '1'], function(output) {
    common.ok(/42\n/.test(output), output);
    common.ok(output.indexOf('Failed to load:' + scratch.file('missing.js') + '\n') !== -1);
    common.ok(output.indexOf('Failed to load:' + scratch.dir + '\n') !== -1);
    common.ok(output.indexOf('Failed to save:' + scratch.dir + '\n') !== -1);
    common.ok(/> 1\n> $/.test(output), 'the loop goes on');
  });
});

// defineCommand
(function() {
  var input = new stream.PassThrough();
  var output = new Output();
  var server = repl.start({ input: input, output: output, terminal: false });
  common.throws(function() { server.defineCommand('bad', 5); },
                'bad argument, action must be a function');
  server.defineCommand('greet', function(rest) {
    this.outputStream.write('hello ' + rest + '\n');
    this.displayPrompt();
  });
  server.defineCommand('obj', { help: 'an object', action: function() { this.close(); } });
  server.on('exit', common.mustCall(function() {
    common.equal(output.data, '> hello you all\n> ');
  }));
  input.write('.greet you all\n.obj\n');
})();

// Completion: [line, completions, completed text].
(function() {
  var server = repl.start({ input: new stream.PassThrough(), output: new Output(),
                            terminal: false });
  server.context.sample = { first: 1, second: 2 };
  var completionCases = [
    ['.he', ['.help'], '.he'],
    ['.', ['.break', '.clear', '.exit', '.help', '.load', '.save'], '.'],
    ['sample.', null, 'sample.', function(list) {
      // The nearest names come last.
      common.deepEqual(list.slice(-3), ['', 'sample.first', 'sample.second']);
      common.ok(list.indexOf('sample.hasOwnProperty') !== -1);
    }],
    ['sample.s', ['sample.second'], 'sample.s'],
    ['Math.ma', ['Math.max'], 'Math.ma'],
    ['"abc".toUpperC', ['"abc".toUpperCase'].slice(1), 'toUpperC'],
    ['nowhere.', [], 'nowhere.'],
    ['1 +', [], undefined],
    ['samp', ['sample'], 'samp'],
    ['retu', ['return'], 'retu'],
    ['require("al', ['alpha'], 'al'],
    ['require(\'', null, '', function(list) {
      ['alpha', 'beta', 'pkg', 'pkg/', 'empty/', 'fs', 'path'].forEach(function(name) {
        common.ok(list.indexOf(name) !== -1, name + ' in ' + list);
      });
      ['gamma', 'gamma-1.2.3', 'README', 'README/'].forEach(function(name) {
        common.ok(list.indexOf(name) === -1, name + ' offered');
      });
    }],
    ['require("pkg/', ['pkg/util'], 'pkg/']
  ];
  completionCases.forEach(function(c) {
    server.complete(c[0], common.mustCall(function(err, result) {
      common.equal(err, null);
      if (c[2] !== undefined) common.equal(result[1], c[2], c[0]);
      if (c[3]) c[3](result[0]);
      else common.deepEqual(result[0], c[1], c[0]);
    }));
  });
  common.equal(server.outputStream.data, '> ', 'completion prints nothing');

  // Inside an unfinished entry its local names are offered.
  server.write('function local() {\n');
  server.write('var localName = 1;\n');
  server.complete('localN', common.mustCall(function(err, result) {
    common.deepEqual(result, [['localName'], 'localN']);
  }));
  server.close();
})();

// A loop on each connection of a TCP server.
var tcpServer = net.createServer(function(socket) {
  var server = repl.start({ prompt: 'tcp> ', input: socket, output: socket, terminal: false });
  server.on('exit', function() { socket.end(); });
});
tcpServer.listen(0, '127.0.0.1', common.mustCall(function() {
  var client = net.connect(tcpServer.address().port, '127.0.0.1');
  var received = '';
  client.setEncoding('utf8');
  client.on('data', function(d) {
    received += d;
    if (received === 'tcp> ') client.write('6 * 7\n');
    if (/42\ntcp> $/.test(received)) client.write('.exit\n');
  });
  client.on('end', common.mustCall(function() {
    common.equal(received, 'tcp> 42\ntcp> ');
    tcpServer.close();
  }));
}));
