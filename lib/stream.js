'use strict';

// The stream classes, and the legacy Stream base they all inherit from.

var Stream = module.exports = require('_stream_legacy');

Stream.Readable = require('_stream_readable');
Stream.Writable = require('_stream_writable');
Stream.Duplex = require('_stream_duplex');
Stream.Transform = require('_stream_transform');
Stream.PassThrough = require('_stream_passthrough');

// Backwards compatibility with older code that reaches the class as require('stream').Stream.
Stream.Stream = Stream;
