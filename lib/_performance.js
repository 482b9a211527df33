'use strict';

// performance: now () in milliseconds since the process started, with sub-millisecond
// precision, and timeOrigin, the wall-clock time of that start.

function hrMillis() {
  var t = process.hrtime();
  return t[0] * 1e3 + t[1] / 1e6;
}

var startedAt = hrMillis() - process.uptime() * 1e3;

exports.timeOrigin = Date.now() - (hrMillis() - startedAt);

exports.now = function now() {
  return hrMillis() - startedAt;
};

exports.toJSON = function toJSON() {
  return { timeOrigin: exports.timeOrigin };
};
