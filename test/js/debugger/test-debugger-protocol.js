// A program started with --debug-brk stops before its first line; a client sets breakpoints,
// reads the stack, evaluates in frames, steps and breaks on exceptions over a real connection.
'use strict';
var common = require('../../common');
var path = require('path');
var protocol = require('./protocol');

var script = path.join(common.testDir, 'fixtures', 'debugger', 'loop.js');

function brk(port) { return '--debug-brk=' + port; }

function expectBreak(line, check) {
  return function(client, next) {
    client.waitEvent('break', function(event) {
      common.equal(event.body.script.name, script);
      common.equal(event.body.sourceLine, line, 'break line of ' + JSON.stringify(event.body));
      if (check) check(event);
      next();
    });
  };
}

function request(command, args, check) {
  return function(client, next) {
    client.request(command, args, function(response) {
      common.equal(response.command, command);
      common.ok(response.success, command + ' failed: ' + response.message);
      if (check) check(response);
      next();
    });
  };
}

function go(stepaction) {
  return request('continue', stepaction ? { stepaction: stepaction } : undefined, function(r) {
    common.equal(r.running, true);
  });
}

protocol.startProgram(brk, [script], function(child) {
  var client = new protocol.Client(child.port);
  var refs;
  protocol.series(client, [
    function(client, next) {
      client.once('banner', function(banner) {
        common.equal(banner['Protocol-Version'], '1');
        common.equal(banner['Embedding-Host'], 'kesh ' + process.version);
        common.equal(banner['V8-Version'], process.versions.v8);
        common.equal(banner['Content-Length'], '0');
        next();
      });
    },
    function(client, next) {
      // Nothing reaches a client before its first command.
      setTimeout(function() {
        common.equal(client.events.length, 0);
        next();
      }, 200);
    },
    request('version', null, function(r) {
      common.equal(r.body.V8Version, process.versions.v8);
      common.equal(r.running, false);
    }),
    expectBreak(0),
    request('setbreakpoint', { type: 'script', target: script, line: 2 }, function(r) {
      common.equal(r.body.breakpoint, 1);
      common.equal(r.body.actual_locations.length, 1);
      common.equal(r.body.actual_locations[0].line, 2);
    }),
    // A line without code stops at the next one that has some.
    request('setbreakpoint', { type: 'script', target: 'loop.js', line: 8 }, function(r) {
      common.equal(r.body.breakpoint, 2);
      common.equal(r.body.actual_locations[0].line, 9);
    }),
    request('clearbreakpoint', { breakpoint: 2 }),
    // Rounds 1 and 2 meet the condition; the first of them is ignored.
    request('setbreakpoint', { type: 'script', target: 'loop.js', line: 6, condition: 'i >= 1',
                               ignoreCount: 1 }, function(r) {
      common.equal(r.body.breakpoint, 3);
      common.equal(r.body.actual_locations[0].line, 6);
    }),
    request('listbreakpoints', null, function(r) {
      common.equal(r.body.breakpoints.length, 2);
      common.equal(r.body.breakpoints[1].condition, 'i >= 1');
      common.equal(r.body.breakpoints[1].ignoreCount, 1);
      common.equal(r.body.breakOnExceptions, false);
    }),
    go(),
    expectBreak(2, function(event) { common.deepEqual(event.body.breakpoints, [1]); }),
    request('backtrace', { inlineRefs: true }, function(r) {
      common.ok(r.body.totalFrames >= 2);
      var top = r.body.frames[0], caller = r.body.frames[1];
      common.equal(top.line, 2);
      common.equal(caller.line, 6);
      common.ok(/^#00 add\(\) /.test(top.text), top.text);
      refs = {};
      r.refs.forEach(function(m) { refs[m.handle] = m; });
      common.equal(refs[top.func.ref].name, 'add');
      common.equal(refs[top.script.ref].name, script);
      common.deepEqual(top.arguments.map(function(a) { return a.name; }), ['a', 'b']);
      common.equal(top.arguments[1].value.value, 0);
    }),
    request('evaluate', { expression: 'a + b + 10', frame: 0 }, function(r) {
      common.equal(r.body.type, 'number');
      common.equal(r.body.value, 10);
    }),
    request('frame', { number: 1 }, function(r) {
      common.equal(r.body.index, 1);
      common.equal(r.body.line, 6);
    }),
    function(client, next) {
      client.request('scope', { number: 0, frameNumber: 0 }, function(r) {
        common.equal(r.body.type, 1);
        var handle = r.body.object.ref;
        client.request('lookup', { handles: [handle] }, function(r) {
          var names = r.body[handle].properties.map(function(p) { return p.name; });
          common.deepEqual(names.filter(function(n) { return n !== 'arguments'; }).sort(),
                           ['a', 'b', 'sum']);
          client.request('lookup', { handles: [987654] }, function(r) {
            common.equal(r.success, false);
            common.equal(r.message, 'Object #987654# not found');
            next();
          });
        });
      });
    },
    request('scripts', { filter: 'loop.js', includeSource: true }, function(r) {
      common.equal(r.body.length, 1);
      common.equal(r.body[0].name, script);
      common.ok(r.body[0].source.indexOf('function add(a, b) {') !== -1);
    }),
    request('evaluate', { expression: 'typeof sum + " " + total', frame: 1 }, function(r) {
      common.equal(r.body.value, 'undefined 0');
    }),
    request('evaluate', { expression: '({ x: [1, 2], s: "text" })', global: true }, function(r) {
      common.equal(r.body.type, 'object');
      var names = r.body.properties.map(function(p) { return p.name; });
      common.deepEqual(names, ['x', 's']);
    }),
    function(client, next) {
      client.request('evaluate', { expression: 'missing.name', frame: 0 }, function(r) {
        common.equal(r.success, false);
        common.ok(/^ReferenceError: missing is not defined/.test(r.message), r.message);
        next();
      });
    },
    request('scopes', { frameNumber: 0 }, function(r) {
      common.equal(r.body.scopes[0].type, 1);
      common.equal(r.body.scopes[r.body.scopes.length - 1].type, 0);
    }),
    request('source', { fromLine: 2, toLine: 3 }, function(r) {
      common.equal(r.body.source, '  var sum = a + b;');
    }),
    request('clearbreakpoint', { breakpoint: 1 }),
    go('next'),
    expectBreak(3),
    go('out'),
    expectBreak(6),
    // The condition holds on the last round only.
    go(),
    expectBreak(6, function(event) { common.deepEqual(event.body.breakpoints, [3]); }),
    request('evaluate', { expression: 'i', frame: 0 }, function(r) { common.equal(r.body.value, 2); }),
    request('listbreakpoints', null, function(r) {
      common.equal(r.body.breakpoints[0].number, 3);
      common.equal(r.body.breakpoints[0].hit_count, 2);
      common.equal(r.body.breakpoints[0].ignoreCount, 0);
    }),
    request('changebreakpoint', { breakpoint: 3, enabled: false }),
    request('listbreakpoints', null, function(r) {
      common.equal(r.body.breakpoints[0].active, false);
    }),
    go('in'),
    expectBreak(2, function(event) { common.ok(/^#00 add\(\)/.test(event.body.invocationText)); }),
    request('clearbreakpoint', { breakpoint: 3 }),
    request('setexceptionbreak', { type: 'all', enabled: true }, function(r) {
      common.deepEqual(r.body, { type: 'all', enabled: true });
    }),
    go(),
    function(client, next) {
      client.waitEvent('exception', function(event) {
        common.equal(event.body.uncaught, false);
        common.equal(event.body.sourceLine, 9);
        common.equal(event.body.exception.text, 'Error: caught');
        next();
      });
    },
    request('setexceptionbreak', { type: 'all', enabled: false }),
    go()
  ]);
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, child.err);
    common.equal(child.out, 'total 103\n');
  }));
  child.on('exit', function() { client.socket.destroy(); });
});
