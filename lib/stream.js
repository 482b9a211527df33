'use strict';

// The stream classes, and the legacy Stream base they all inherit from.

var Stream = module.exports = require('_stream_legacy');

Stream.Readable = require('_stream_readable');
Stream.Writable = require('_stream_writable');
Stream.Duplex = require('_stream_duplex');
Stream.Transform = require('_stream_transform');
Stream.PassThrough = require('_stream_passthrough');
Stream.finished = require('_stream_finished');
Stream.pipeline = require('_stream_pipeline');

// The promise forms.
Stream.promises = {
  finished: function(stream, options) {
    return new Promise(function(resolve, reject) {
      Stream.finished(stream, options, function(err) {
        if (err) reject(err); else resolve();
      });
    });
  },
  pipeline: function() {
    var streams = Array.prototype.slice.call(arguments);
    return new Promise(function(resolve, reject) {
      streams.push(function(err, value) {
        if (err) reject(err); else resolve(value);
      });
      Stream.pipeline.apply(null, streams);
    });
  }
};

// Backwards compatibility with older code that reaches the class as require('stream').Stream.
Stream.Stream = Stream;
