'use strict';

// URL parsing, formatting and resolution: the classic Url objects, and URL with
// URLSearchParams as browsers parse them, with the conversions between file URLs and paths.

var punycode = require('punycode');
var querystring = require('querystring');
var util = require('util');
var whatwg = require('_whatwg_url');
var URL = whatwg.URL;

exports.parse = urlParse;
exports.resolve = urlResolve;
exports.resolveObject = urlResolveObject;
exports.format = urlFormat;

exports.Url = Url;

exports.URL = URL;
exports.URLSearchParams = whatwg.URLSearchParams;
exports.domainToASCII = whatwg.domainToASCII;
exports.domainToUnicode = whatwg.domainToUnicode;
exports.fileURLToPath = fileURLToPath;
exports.pathToFileURL = pathToFileURL;
exports.urlToHttpOptions = urlToHttpOptions;

function typeError(code, message) {
  var err = new TypeError(message);
  err.code = code;
  return err;
}

// fileURLToPath(url or string) -> the absolute path the file URL names
function fileURLToPath(url) {
  if (typeof url === 'string')
    url = new URL(url);
  else if (!(url instanceof URL))
    throw typeError('ERR_INVALID_ARG_TYPE', 'The "path" argument must be of type string or ' +
                    'an instance of URL. Received ' + util.inspect(url));
  if (url.protocol !== 'file:')
    throw typeError('ERR_INVALID_URL_SCHEME', 'The URL must be of scheme file');
  if (url.hostname !== '')
    throw typeError('ERR_INVALID_FILE_URL_HOST',
                    'File URL host must be "localhost" or empty on ' + process.platform);
  var pathname = url.pathname;
  if (/%2f/i.test(pathname))
    throw typeError('ERR_INVALID_FILE_URL_PATH', 'File URL path must not include encoded / characters');
  return decodeURIComponent(pathname);
}

// pathToFileURL(path) -> the file URL of the path, resolved against the working directory
function pathToFileURL(filepath) {
  var path = require('path');
  var resolved = path.resolve(filepath);
  if (filepath.charAt(filepath.length - 1) === '/' && resolved !== '/')
    resolved += '/';
  var url = new URL('file://');
  // The setter encodes the rest; these would otherwise keep or change their meaning.
  url.pathname = resolved.replace(/%/g, '%25').replace(/\\/g, '%5C').replace(/\n/g, '%0A')
                         .replace(/\r/g, '%0D').replace(/\t/g, '%09');
  return url;
}

// urlToHttpOptions(url) -> the options of http.request for a URL
function urlToHttpOptions(url) {
  var hostname = url.hostname;
  var options = {
    protocol: url.protocol,
    hostname: hostname.charAt(0) === '[' ? hostname.slice(1, -1) : hostname,
    hash: url.hash,
    search: url.search,
    pathname: url.pathname,
    path: (url.pathname || '') + (url.search || ''),
    href: url.href
  };
  if (url.port !== '')
    options.port = Number(url.port);
  if (url.username || url.password)
    options.auth = decodeURIComponent(url.username) + ':' + decodeURIComponent(url.password);
  return options;
}

function Url() {
  this.protocol = null;
  this.slashes = null;
  this.auth = null;
  this.host = null;
  this.port = null;
  this.hostname = null;
  this.hash = null;
  this.search = null;
  this.query = null;
  this.pathname = null;
  this.path = null;
  this.href = null;
}

var protocolPattern = /^([a-z0-9.+-]+:)/i;
var portPattern = /:[0-9]*$/;

// A bare path with an optional query: no scheme, host, hash or white space.
var simplePathPattern = /^(\/\/?(?!\/)[^\?\s]*)(\?[^\s]*)?$/;

// Characters the parser escapes in everything after the host: the single quote, the unwise
// ones ({ } | \ ^ `) and the delimiters (< > " ` space CR LF tab).
var autoEscapePattern = /['{}|\\^`<>" \r\n\t]/g;
// The first of them, or of % / ? ; #, ends the host.
var nonHostPattern = /[%\/?;#'{}|\\^`<>" \r\n\t]/;
// Before the first of these the last '@' separates the credentials.
var hostEndingPattern = /[\/?#]/;

var hostnameMaxLen = 255;
var hostnamePartPattern = /^[+a-z0-9A-Z_-]{0,63}$/;
var hostnamePartStart = /^([+a-z0-9A-Z_-]{0,63})(.*)$/;

// Schemes that are never escaped, never have a host, or always have slashes.
var unsafeProtocol = {
  'javascript': true,
  'javascript:': true
};
var hostlessProtocol = {
  'javascript': true,
  'javascript:': true
};
var slashedProtocol = {
  'http': true,
  'https': true,
  'ftp': true,
  'gopher': true,
  'file': true,
  'http:': true,
  'https:': true,
  'ftp:': true,
  'gopher:': true,
  'file:': true
};

// The escaped form of each auto-escaped character: encodeURIComponent's, or escape's where
// encodeURIComponent leaves the character alone.
var autoEscapeTable = {};
'\'{}|\\^`<>" \r\n\t'.split('').forEach(function(ch) {
  var esc = encodeURIComponent(ch);
  autoEscapeTable[ch] = esc === ch ? escape(ch) : esc;
});

function autoEscapeChar(ch) {
  return autoEscapeTable[ch];
}

function urlParse(url, parseQueryString, slashesDenoteHost) {
  if (url && util.isObject(url) && url instanceof Url)
    return url;

  var u = new Url();
  u.parse(url, parseQueryString, slashesDenoteHost);
  return u;
}

Url.prototype.parse = function(url, parseQueryString, slashesDenoteHost) {
  if (!util.isString(url))
    throw new TypeError("Parameter 'url' must be a string, not " + typeof url);

  // Backslashes before the query (or, without one, before the hash) are slashes, as
  // browsers read them.
  var queryIndex = url.indexOf('?');
  var hashIndex = url.indexOf('#');
  var splitter = (queryIndex !== -1 && (hashIndex === -1 || queryIndex < hashIndex)) ?
                 '?' : '#';
  var splitAt = splitter === '?' ? queryIndex : hashIndex;
  if (splitAt === -1)
    url = url.replace(/\\/g, '/');
  else
    url = url.slice(0, splitAt).replace(/\\/g, '/') + url.slice(splitAt);

  var rest = url.trim();

  if (!slashesDenoteHost && url.indexOf('#') === -1) {
    var simplePath = simplePathPattern.exec(rest);
    if (simplePath) {
      this.path = rest;
      this.href = rest;
      this.pathname = simplePath[1];
      if (simplePath[2]) {
        this.search = simplePath[2];
        if (parseQueryString)
          this.query = querystring.parse(this.search.substr(1));
        else
          this.query = this.search.substr(1);
      } else if (parseQueryString) {
        this.search = '';
        this.query = {};
      }
      return this;
    }
  }

  var proto = protocolPattern.exec(rest);
  var lowerProto;
  if (proto) {
    proto = proto[0];
    lowerProto = proto.toLowerCase();
    this.protocol = lowerProto;
    rest = rest.substr(proto.length);
  }

  // user@server is always a host, and //foo/bar is host foo and path /bar, as relative
  // references resolve in browsers.
  var slashes;
  if (slashesDenoteHost || proto || /^\/\/[^@\/]+@[^@\/]+/.test(rest)) {
    slashes = rest.substr(0, 2) === '//';
    if (slashes && !(proto && hostlessProtocol[lowerProto])) {
      rest = rest.substr(2);
      this.slashes = true;
    }
  }

  if (!hostlessProtocol[lowerProto] &&
      (slashes || (proto && !slashedProtocol[lowerProto]))) {
    // Credentials may hold any character left of the last '@', unless a host-ending
    // character comes first: http://a@b@c/ is user a@b on host c, http://a@b?@c is user a
    // on host b.
    var hostEnd = rest.search(hostEndingPattern);
    var atSign = hostEnd === -1 ? rest.lastIndexOf('@') : rest.lastIndexOf('@', hostEnd);

    if (atSign !== -1) {
      // A malformed escape stays as it is rather than making the whole parse throw.
      this.auth = querystring.unescape(rest.slice(0, atSign));
      rest = rest.slice(atSign + 1);
    }

    hostEnd = rest.search(nonHostPattern);
    if (hostEnd === -1)
      hostEnd = rest.length;

    this.host = rest.slice(0, hostEnd);
    rest = rest.slice(hostEnd);

    this.parseHost();

    // There is a host part, even when it is empty.
    this.hostname = this.hostname || '';

    var ipv6Hostname = this.hostname[0] === '[' &&
                       this.hostname[this.hostname.length - 1] === ']';

    if (!ipv6Hostname)
      rest = cutInvalidHostname(this) + rest;

    if (this.hostname.length > hostnameMaxLen)
      this.hostname = '';
    else
      this.hostname = this.hostname.toLowerCase();

    if (!ipv6Hostname)
      this.hostname = punycode.toASCII(this.hostname);

    var p = this.port ? ':' + this.port : '';
    this.host = this.hostname + p;

    // The brackets stay in host only.
    if (ipv6Hostname) {
      this.hostname = this.hostname.substr(1, this.hostname.length - 2);
      if (rest[0] !== '/')
        rest = '/' + rest;
    }
  }

  if (!unsafeProtocol[lowerProto])
    rest = rest.replace(autoEscapePattern, autoEscapeChar);

  var hash = rest.indexOf('#');
  if (hash !== -1) {
    this.hash = rest.substr(hash);
    rest = rest.slice(0, hash);
  }
  var qm = rest.indexOf('?');
  if (qm !== -1) {
    this.search = rest.substr(qm);
    this.query = rest.substr(qm + 1);
    if (parseQueryString)
      this.query = querystring.parse(this.query);
    rest = rest.slice(0, qm);
  } else if (parseQueryString) {
    this.search = '';
    this.query = {};
  }
  if (rest)
    this.pathname = rest;
  if (slashedProtocol[lowerProto] && this.hostname && !this.pathname)
    this.pathname = '/';

  if (this.pathname || this.search)
    this.path = (this.pathname || '') + (this.search || '');

  this.href = this.format();
  return this;
};

// Keeps the host name up to the first label that is not a valid one even with its
// non-ASCII characters counted as letters, and returns the rest ('/' and the remaining
// labels) to go in front of the path.
function cutInvalidHostname(url) {
  var hostparts = url.hostname.split(/\./);
  for (var i = 0, l = hostparts.length; i < l; i++) {
    var part = hostparts[i];
    if (!part || hostnamePartPattern.test(part))
      continue;
    // Same length, so that the limit still applies to the original name.
    if (hostnamePartPattern.test(part.replace(/[^\x00-\x7F]/g, 'x')))
      continue;

    var validParts = hostparts.slice(0, i);
    var notHost = hostparts.slice(i + 1);
    var bit = hostnamePartStart.exec(part);
    if (bit) {
      validParts.push(bit[1]);
      notHost.unshift(bit[2]);
    }
    url.hostname = validParts.join('.');
    return notHost.length ? '/' + notHost.join('.') : '';
  }
  return '';
}

function urlFormat(obj) {
  // Strings are parsed first, which also cleans them up.
  if (util.isString(obj))
    obj = urlParse(obj);
  if (obj instanceof URL)
    return obj.href;
  if (!(obj instanceof Url))
    return Url.prototype.format.call(obj);
  return obj.format();
}

Url.prototype.format = function() {
  var auth = this.auth || '';
  if (auth) {
    auth = encodeURIComponent(auth);
    auth = auth.replace(/%3A/i, ':');
    auth += '@';
  }

  var protocol = this.protocol || '';
  var pathname = this.pathname || '';
  var hash = this.hash || '';
  var host = false;
  var query = '';

  if (this.host) {
    host = auth + this.host;
  } else if (this.hostname) {
    host = auth + (this.hostname.indexOf(':') === -1 ?
                   this.hostname :
                   '[' + this.hostname + ']');
    if (this.port)
      host += ':' + this.port;
  }

  if (this.query && util.isObject(this.query) && Object.keys(this.query).length)
    query = querystring.stringify(this.query);

  var search = this.search || (query && ('?' + query)) || '';

  if (protocol && protocol.substr(-1) !== ':')
    protocol += ':';

  // Only the always-slashed schemes get '//' (not mailto: and the like), unless the URL
  // had them.
  if (this.slashes || (!protocol || slashedProtocol[protocol]) && host !== false) {
    host = '//' + (host || '');
    if (pathname && pathname.charAt(0) !== '/')
      pathname = '/' + pathname;
  } else if (!host) {
    host = '';
  }

  if (hash && hash.charAt(0) !== '#')
    hash = '#' + hash;
  if (search && search.charAt(0) !== '?')
    search = '?' + search;

  pathname = pathname.replace(/[?#]/g, encodeURIComponent);
  search = search.replace('#', '%23');

  return protocol + host + pathname + search + hash;
};

function urlResolve(source, relative) {
  return urlParse(source, false, true).resolve(relative);
}

Url.prototype.resolve = function(relative) {
  return this.resolveObject(urlParse(relative, false, true)).format();
};

function urlResolveObject(source, relative) {
  if (!source)
    return relative;
  return urlParse(source, false, true).resolveObject(relative);
}

function copyOwn(from, to, except) {
  var keys = Object.keys(from);
  for (var i = 0; i < keys.length; i++) {
    if (keys[i] !== except)
      to[keys[i]] = from[keys[i]];
  }
  return to;
}

// Puts the first path segment back as the host, splitting credentials off at '@'.
function hostFromPath(result, srcPath, isAbsolute) {
  result.hostname = result.host = isAbsolute ? '' : srcPath.length ? srcPath.shift() : '';
  var authInHost = result.host && result.host.indexOf('@') > 0 ? result.host.split('@') : false;
  if (authInHost) {
    result.auth = authInHost.shift();
    result.host = result.hostname = authInHost.shift();
  }
}

function setPath(result) {
  if (result.pathname !== null || result.search !== null)
    result.path = (result.pathname ? result.pathname : '') + (result.search ? result.search : '');
}

Url.prototype.resolveObject = function(relative) {
  // Resolution changes the relative side as it goes: work on a copy.
  if (util.isString(relative)) {
    var rel = new Url();
    rel.parse(relative, false, true);
    relative = rel;
  } else {
    relative = copyOwn(relative, new Url());
  }

  var result = copyOwn(this, new Url());

  // The hash always comes from the relative side; even href="" removes it.
  result.hash = relative.hash;

  if (relative.href === '') {
    result.href = result.format();
    return result;
  }

  // //foo/bar keeps only the scheme.
  if (relative.slashes && !relative.protocol) {
    copyOwn(relative, result, 'protocol');

    if (slashedProtocol[result.protocol] && result.hostname && !result.pathname)
      result.path = result.pathname = '/';

    result.href = result.format();
    return result;
  }

  if (relative.protocol && relative.protocol !== result.protocol) {
    // Another scheme that is not always slashed is absolute: take it whole.
    if (!slashedProtocol[relative.protocol]) {
      copyOwn(relative, result);
      result.href = result.format();
      return result;
    }

    // A slashed scheme must have a host: without one, the first path segment is it.
    result.protocol = relative.protocol;
    if (!relative.host && !hostlessProtocol[relative.protocol]) {
      var hostPath = (relative.pathname || '').split('/');
      while (hostPath.length && !(relative.host = hostPath.shift()));
      if (!relative.host) relative.host = '';
      if (!relative.hostname) relative.hostname = '';
      if (hostPath[0] !== '') hostPath.unshift('');
      if (hostPath.length < 2) hostPath.unshift('');
      result.pathname = hostPath.join('/');
    } else {
      result.pathname = relative.pathname;
    }
    result.search = relative.search;
    result.query = relative.query;
    result.host = relative.host || '';
    result.auth = relative.auth;
    result.hostname = relative.hostname || relative.host;
    result.port = relative.port;
    if (result.pathname || result.search)
      result.path = (result.pathname || '') + (result.search || '');
    result.slashes = result.slashes || relative.slashes;
    result.href = result.format();
    return result;
  }

  var isSourceAbs = result.pathname && result.pathname.charAt(0) === '/';
  var isRelAbs = relative.host ||
                 relative.pathname && relative.pathname.charAt(0) === '/';
  var mustEndAbs = isRelAbs || isSourceAbs || (result.host && relative.pathname);
  var removeAllDots = mustEndAbs;
  var srcPath = result.pathname && result.pathname.split('/') || [];
  var relPath = relative.pathname && relative.pathname.split('/') || [];
  // Schemes like mailto: have no slashes; '..' there may climb into the host, so the host
  // joins the path until the end.
  var psychotic = result.protocol && !slashedProtocol[result.protocol];

  if (psychotic) {
    result.hostname = '';
    result.port = null;
    if (result.host) {
      if (srcPath[0] === '') srcPath[0] = result.host;
      else srcPath.unshift(result.host);
    }
    result.host = '';
    if (relative.protocol) {
      relative.hostname = null;
      relative.port = null;
      if (relative.host) {
        if (relPath[0] === '') relPath[0] = relative.host;
        else relPath.unshift(relative.host);
      }
      relative.host = null;
    }
    mustEndAbs = mustEndAbs && (relPath[0] === '' || srcPath[0] === '');
  }

  if (isRelAbs) {
    result.host = (relative.host || relative.host === '') ? relative.host : result.host;
    result.hostname = (relative.hostname || relative.hostname === '') ?
                      relative.hostname : result.hostname;
    result.search = relative.search;
    result.query = relative.query;
    srcPath = relPath;
  } else if (relPath.length) {
    // The last source segment (the file) gives way to the relative path.
    srcPath.pop();
    srcPath = srcPath.concat(relPath);
    result.search = relative.search;
    result.query = relative.query;
  } else if (!util.isNullOrUndefined(relative.search)) {
    // Only a query, like href="?foo".
    if (psychotic)
      hostFromPath(result, srcPath, false);
    result.search = relative.search;
    result.query = relative.query;
    setPath(result);
    result.href = result.format();
    return result;
  }

  if (!srcPath.length) {
    result.pathname = null;
    result.path = result.search ? '/' + result.search : null;
    result.href = result.format();
    return result;
  }

  // A path ending in '.' or '..' (with a host) or in '/' keeps a trailing slash; one
  // ending in anything else has none.
  var last = srcPath.slice(-1)[0];
  var hasTrailingSlash = (result.host || relative.host) && (last === '.' || last === '..') ||
                         last === '';

  // Drop '.', and resolve '..' against the segments before it; `up` counts the climbs
  // past the start.
  var up = 0;
  for (var i = srcPath.length; i >= 0; i--) {
    last = srcPath[i];
    if (last === '.') {
      srcPath.splice(i, 1);
    } else if (last === '..') {
      srcPath.splice(i, 1);
      up++;
    } else if (up) {
      srcPath.splice(i, 1);
      up--;
    }
  }

  if (!mustEndAbs && !removeAllDots) {
    for (; up--; up)
      srcPath.unshift('..');
  }

  if (mustEndAbs && srcPath[0] !== '' && (!srcPath[0] || srcPath[0].charAt(0) !== '/'))
    srcPath.unshift('');

  if (hasTrailingSlash && (srcPath.join('/').substr(-1) !== '/'))
    srcPath.push('');

  var isAbsolute = srcPath[0] === '' || (srcPath[0] && srcPath[0].charAt(0) === '/');

  if (psychotic)
    hostFromPath(result, srcPath, isAbsolute);

  mustEndAbs = mustEndAbs || (result.host && srcPath.length);

  if (mustEndAbs && !isAbsolute)
    srcPath.unshift('');

  if (!srcPath.length) {
    result.pathname = null;
    result.path = null;
  } else {
    result.pathname = srcPath.join('/');
  }

  setPath(result);
  result.auth = relative.auth || result.auth;
  result.slashes = result.slashes || relative.slashes;
  result.href = result.format();
  return result;
};

Url.prototype.parseHost = function() {
  var host = this.host;
  var port = portPattern.exec(host);
  if (port) {
    port = port[0];
    if (port !== ':')
      this.port = port.substr(1);
    host = host.substr(0, host.length - port.length);
  }
  if (host)
    this.hostname = host;
};
