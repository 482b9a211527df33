// A line editor on the standard streams, for the terminal tests: each accepted line is shown
// in brackets, and the line "throw" throws from the line handler.
'use strict';

var readline = require('readline');

var words = ['apple', 'apricot', 'banana', 'blueberry', 'cherry', 'date', 'elderberry', 'fig',
             'grape', 'guava', 'kiwi', 'lemon', 'lime', 'mango'];
var rl = readline.createInterface({
  input: process.stdin,
  output: process.stdout,
  completer: function(line) {
    var word = line.split(' ').pop();
    return [words.filter(function(w) { return w.indexOf(word) === 0; }), word];
  }
});

rl.on('line', function(line) {
  process.stdout.write('[line ' + JSON.stringify(line) + ']\n');
  if (line === 'throw') throw new Error('thrown from a line');
  rl.prompt();
});
rl.on('close', function() {
  process.stdout.write('[close]\n');
});
process.stdout.write('[pid ' + process.pid + ']\n');
rl.prompt();
