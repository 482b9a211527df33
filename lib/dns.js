'use strict';

// Name resolution: lookup through the C library on the thread pool, and the resolve*
// queries through c-ares.

var util = require('util');

var cares = process.binding('cares_wrap');
var uv = process.binding('uv');

var GetAddrInfoReqWrap = cares.GetAddrInfoReqWrap;
var GetNameInfoReqWrap = cares.GetNameInfoReqWrap;
var QueryReqWrap = cares.QueryReqWrap;

var isIP = cares.isIP;


function errnoException(err, syscall, hostname) {
  // The resolver's three flavours of "no such name" are one error to a caller.
  if (err === uv.UV_EAI_MEMORY ||
      err === uv.UV_EAI_NODATA ||
      err === uv.UV_EAI_NONAME) {
    err = 'ENOTFOUND';
  }
  var ex = null;
  if (typeof err === 'string') {  // a resolver code such as 'ENODATA'
    ex = new Error(syscall + ' ' + err + (hostname ? ' ' + hostname : ''));
    ex.code = err;
    ex.errno = err;
    ex.syscall = syscall;
  } else {
    ex = util._errnoException(err, syscall);
  }
  if (hostname) {
    ex.hostname = hostname;
  }
  return ex;
}
exports._errnoException = errnoException;


// Callbacks must never run before the function that took them returned: a call made too
// early is deferred to the next tick. The function calls `callback.immediately = true` just
// before it returns.
function makeAsync(callback) {
  if (typeof callback !== 'function') {
    return callback;
  }
  return function asyncCallback() {
    if (asyncCallback.immediately) {
      callback.apply(null, arguments);
    } else {
      var args = arguments;
      process.nextTick(function() {
        callback.apply(null, args);
      });
    }
  };
}
exports._makeAsync = makeAsync;


function familyOf(address) {
  return address.indexOf(':') >= 0 ? 6 : 4;
}

function onlookup(err, addresses) {
  if (err) {
    return this.callback(errnoException(err, 'getaddrinfo', this.hostname));
  }
  if (this.all) {
    return this.callback(null, addresses.map(function(address) {
      return { address: address, family: familyOf(address) };
    }));
  }
  var address = addresses[0];
  if (this.family) {
    this.callback(null, address, this.family);
  } else {
    this.callback(null, address, address.indexOf(':') >= 0 ? 6 : 4);
  }
}


// Resolves one address of a host through the system resolver, or with {all: true} every
// address as {address, family}. Returns the request object, or {} when no request was needed.
exports.lookup = function lookup(hostname, options, callback) {
  var hints = 0;
  var family = -1;
  var all = false;

  if (hostname && typeof hostname !== 'string') {
    throw new TypeError('invalid arguments: hostname must be a string or falsey');
  } else if (typeof options === 'function') {
    callback = options;
    family = 0;
  } else if (typeof callback !== 'function') {
    throw new TypeError('invalid arguments: callback must be passed');
  } else if (util.isObject(options)) {
    hints = options.hints >>> 0;
    family = options.family >>> 0;
    all = options.all === true;

    if ((hints & ~(exports.ADDRCONFIG | exports.V4MAPPED | exports.ALL)) !== 0) {
      throw new TypeError('invalid argument: hints must use valid flags');
    }
  } else {
    family = options >>> 0;
  }

  if (family !== 0 && family !== 4 && family !== 6)
    throw new TypeError('invalid argument: family must be 4 or 6');

  callback = makeAsync(callback);

  if (!hostname) {
    if (all)
      callback(null, []);
    else
      callback(null, null, family === 6 ? 6 : 4);
    return {};
  }

  var matchedFamily = isIP(hostname);
  if (matchedFamily) {
    if (all)
      callback(null, [{ address: hostname, family: matchedFamily }]);
    else
      callback(null, hostname, matchedFamily);
    return {};
  }

  var req = new GetAddrInfoReqWrap();
  req.callback = callback;
  req.family = family;
  req.all = all;
  req.hostname = hostname;
  req.oncomplete = onlookup;

  var err = cares.getaddrinfo(req, hostname, family, hints);
  if (err) {
    callback(errnoException(err, 'getaddrinfo', hostname));
    return {};
  }

  callback.immediately = true;
  return req;
};


function onlookupservice(err, host, service) {
  if (err)
    return this.callback(errnoException(err, 'getnameinfo', this.host));

  this.callback(null, host, service);
}


// Maps an address and port to a host name and a service name.
exports.lookupService = function(host, port, callback) {
  if (arguments.length !== 3)
    throw new Error('invalid arguments');

  if (isIP(host) === 0)
    throw new TypeError('host needs to be a valid IP address');

  // The binding takes an unsigned 32-bit port; anything else is no port at all.
  port = +port;
  if (!(port >= 0 && port <= 65535 && port === (port | 0)))
    throw new TypeError('port should be >= 0 and < 65536: ' + arguments[1]);

  callback = makeAsync(callback);

  var req = new GetNameInfoReqWrap();
  req.callback = callback;
  req.host = host;
  req.port = port;
  req.oncomplete = onlookupservice;

  var err = cares.getnameinfo(req, host, port);
  if (err) throw errnoException(err, 'getnameinfo', host);

  callback.immediately = true;
  return req;
};


function onresolve(err, result) {
  if (err)
    this.callback(errnoException(err, this.bindingName, this.hostname));
  else
    this.callback(null, result);
}


// A function that sends one DNS query through the binding function `bindingName`.
function resolver(bindingName) {
  var binding = cares[bindingName];

  return function query(name, callback) {
    if (typeof name !== 'string') {
      throw new Error('Name must be a string');
    } else if (typeof callback !== 'function') {
      throw new Error('Callback must be a function');
    }

    callback = makeAsync(callback);
    var req = new QueryReqWrap();
    req.bindingName = bindingName;
    req.callback = callback;
    req.hostname = name;
    req.oncomplete = onresolve;
    var err = binding(req, name);
    if (err) throw errnoException(err, bindingName);

    callback.immediately = true;
    return req;
  };
}


var resolveMap = Object.create(null);
exports.resolve4 = resolveMap.A = resolver('queryA');
exports.resolve6 = resolveMap.AAAA = resolver('queryAaaa');
exports.resolveCname = resolveMap.CNAME = resolver('queryCname');
exports.resolveMx = resolveMap.MX = resolver('queryMx');
exports.resolveNs = resolveMap.NS = resolver('queryNs');
exports.resolveTxt = resolveMap.TXT = resolver('queryTxt');
exports.resolveSrv = resolveMap.SRV = resolver('querySrv');
exports.resolveNaptr = resolveMap.NAPTR = resolver('queryNaptr');
exports.resolveSoa = resolveMap.SOA = resolver('querySoa');
exports.reverse = resolveMap.PTR = resolver('getHostByAddr');


exports.resolve = function(hostname, type, callback) {
  var resolver;
  if (typeof type === 'string') {
    resolver = resolveMap[type];
  } else if (typeof type === 'function') {
    resolver = resolveMap.A;
    callback = type;
  } else {
    throw new Error('Type must be a string');
  }

  if (typeof resolver !== 'function')
    throw new Error('Unknown type "' + type + '"');
  return resolver(hostname, callback);
};


exports.getServers = function() {
  return cares.getServers();
};


// Replaces the name servers. Entries are addresses, optionally with a port (which is not
// kept): "1.2.3.4", "1.2.3.4:53", "::1", "[::1]:53".
exports.setServers = function(servers) {
  var orig = cares.getServers();
  var newSet = [];

  servers.forEach(function(serv) {
    var ver = isIP(serv);
    if (ver)
      return newSet.push([ver, serv]);

    var match = serv.match(/\[(.*)\](:\d+)?/);
    if (match) {
      ver = isIP(match[1]);
      if (ver)
        return newSet.push([ver, match[1]]);
    }

    var s = serv.split(/:\d+$/)[0];
    ver = isIP(s);
    if (ver)
      return newSet.push([ver, s]);

    throw new Error('IP address is not properly formatted: ' + serv);
  });

  var r = cares.setServers(newSet);
  if (r) {
    // Put the old list back before reporting.
    cares.setServers(orig.map(function(address) {
      return [isIP(address), address];
    }));
    throw new Error('c-ares failed to set servers: "' + cares.strerror(r) +
                    '" [' + servers + ']');
  }
};


exports.ADDRCONFIG = cares.AI_ADDRCONFIG;
exports.V4MAPPED = cares.AI_V4MAPPED;
exports.ALL = cares.AI_ALL;

// Codes of resolver errors.
exports.NODATA = 'ENODATA';
exports.FORMERR = 'EFORMERR';
exports.SERVFAIL = 'ESERVFAIL';
exports.NOTFOUND = 'ENOTFOUND';
exports.NOTIMP = 'ENOTIMP';
exports.REFUSED = 'EREFUSED';
exports.BADQUERY = 'EBADQUERY';
exports.ADNAME = 'EADNAME';
exports.BADFAMILY = 'EBADFAMILY';
exports.BADRESP = 'EBADRESP';
exports.CONNREFUSED = 'ECONNREFUSED';
exports.TIMEOUT = 'ETIMEOUT';
exports.EOF = 'EOF';
exports.FILE = 'EFILE';
exports.NOMEM = 'ENOMEM';
exports.DESTRUCTION = 'EDESTRUCTION';
exports.BADSTR = 'EBADSTR';
exports.BADFLAGS = 'EBADFLAGS';
exports.NONAME = 'ENONAME';
exports.BADHINTS = 'EBADHINTS';
exports.NOTINITIALIZED = 'ENOTINITIALIZED';
exports.LOADIPHLPAPI = 'ELOADIPHLPAPI';
exports.ADDRGETNETWORKPARAMS = 'EADDRGETNETWORKPARAMS';
exports.CANCELLED = 'ECANCELLED';


// The promise forms: lookup gives {address, family} (or the list with all), lookupService
// {hostname, service}, the rest what their callbacks get.
function promiseOf(fn, args, shape) {
  return new Promise(function(resolve, reject) {
    args = Array.prototype.slice.call(args);
    args.push(function(err, a, b) {
      if (err)
        reject(err);
      else
        resolve(shape ? shape(a, b) : a);
    });
    fn.apply(exports, args);
  });
}

function lookupShape(address, family) {
  return Array.isArray(address) ? address : { address: address, family: family };
}

function serviceShape(hostname, service) {
  return { hostname: hostname, service: service };
}

var customPromisify = Symbol.for('kesh.util.promisify.custom');

exports.promises = {
  lookup: function(hostname, options) {
    return promiseOf(exports.lookup, [hostname, options === undefined ? 0 : options],
                     lookupShape);
  },
  lookupService: function(host, port) {
    return promiseOf(exports.lookupService, arguments, serviceShape);
  },
  resolve: function() {
    return promiseOf(exports.resolve, arguments);
  },
  getServers: exports.getServers,
  setServers: exports.setServers
};
['resolve4', 'resolve6', 'resolveCname', 'resolveMx', 'resolveNs', 'resolveTxt', 'resolveSrv',
 'resolveNaptr', 'resolveSoa', 'reverse'].forEach(function(name) {
  exports.promises[name] = function() {
    return promiseOf(exports[name], arguments);
  };
});

exports.lookup[customPromisify] = exports.promises.lookup;
exports.lookupService[customPromisify] = exports.promises.lookupService;
