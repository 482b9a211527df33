// The runtime's echo child of the channel benchmark.
process.on('message', function(m) {
  process.send(m);
});
