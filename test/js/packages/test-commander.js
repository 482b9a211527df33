// commander: options, sub-commands with arguments, help text and errors, as its README shows.
var common = require('../../common');
require('./packages');
var commander = require('commander');

var program = new commander.Command();
program
  .name('pizza')
  .option('-d, --debug', 'output extra debugging')
  .option('-s, --small', 'small pizza size')
  .option('-p, --pizza-type <type>', 'flavour of pizza')
  .option('-c, --cheese <type>', 'add the given type of cheese', 'blue')
  .option('-n, --count <n>', 'how many', function(v) { return parseInt(v, 10); });
program.parse(['-d', '--pizza-type', 'margherita', '-n', '3'], { from: 'user' });
common.deepEqual(program.opts(), { debug: true, pizzaType: 'margherita', cheese: 'blue', count: 3 });

// Sub-commands run their action with the arguments and their own options.
var cli = new commander.Command();
var cloned = null;
cli.exitOverride();
cli.command('clone <source> [destination]')
  .description('clone a repository')
  .option('--depth <n>', 'history depth')
  .action(function(source, destination, options) {
    cloned = [source, destination, options.depth];
  });
cli.parse(['kesh', 'cli', 'clone', 'repo.git', 'here', '--depth', '1']);
common.deepEqual(cloned, ['repo.git', 'here', '1']);

// The help text lists what was declared.
var help = program.helpInformation();
common.ok(/^Usage: pizza \[options\]/.test(help), help);
common.ok(/-p, --pizza-type <type>\s+flavour of pizza/.test(help), help);
common.ok(/-c, --cheese <type>\s+add the given type of cheese \(default: "blue"\)/.test(help),
          help);

// Errors go through exitOverride as exceptions with a code, and to the output hook.
var errors = '';
var strict = new commander.Command();
strict.exitOverride().configureOutput({ writeErr: function(s) { errors += s; } });
strict.option('-x, --exact <v>');
var thrown = common.throws(function() {
  strict.parse(['--nope'], { from: 'user' });
}, /unknown option '--nope'/);
common.equal(thrown.code, 'commander.unknownOption');
common.ok(/error: unknown option '--nope'/.test(errors), errors);
common.throws(function() { strict.parse(['--exact'], { from: 'user' }); },
              /option '-x, --exact <v>' argument missing/);
