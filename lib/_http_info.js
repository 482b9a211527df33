'use strict';

// The information object of a message head. The parser binding runs this module itself when it
// is first loaded, with the parser class, whose constants give the layout of `bits`: the
// function it returns receives the head's parts with the parser as `this` (undefined parts are
// left out of the object) and passes the object to the callback. One call into script per head:
// adding the properties one by one from native code costs several times as much.
module.exports = function(HTTPParser) {
  var versionBits = HTTPParser.kVersionBits | 0;
  var versionMask = (1 << versionBits) - 1;
  var keepAliveBit = HTTPParser.kShouldKeepAliveBit | 0;
  var upgradeBit = HTTPParser.kUpgradeBit | 0;
  var requestBit = HTTPParser.kRequestBit | 0;

  return function onHeadersComplete(callback, headers, url, code, statusMessage, bits) {
    var versionMajor = bits & versionMask;
    var versionMinor = (bits >> versionBits) & versionMask;
    var shouldKeepAlive = (bits & keepAliveBit) !== 0;
    var upgrade = (bits & upgradeBit) !== 0;
    var info;
    if ((bits & requestBit) !== 0) {
      if (headers === undefined)
        info = { method: code, versionMajor: versionMajor, versionMinor: versionMinor,
                 shouldKeepAlive: shouldKeepAlive, upgrade: upgrade };
      else
        info = { headers: headers, url: url, method: code, versionMajor: versionMajor,
                 versionMinor: versionMinor, shouldKeepAlive: shouldKeepAlive,
                 upgrade: upgrade };
    } else if (headers === undefined) {
      info = { statusCode: code, statusMessage: statusMessage,
               versionMajor: versionMajor, versionMinor: versionMinor,
               shouldKeepAlive: shouldKeepAlive, upgrade: upgrade };
    } else {
      info = { headers: headers, statusCode: code, statusMessage: statusMessage,
               versionMajor: versionMajor, versionMinor: versionMinor,
               shouldKeepAlive: shouldKeepAlive, upgrade: upgrade };
    }
    return callback.call(this, info);
  };
};
