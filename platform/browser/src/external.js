// Runs in a page's main frame before the page's own script. In a trusted
// page it makes window.external a proxy of our object and defines
// ActiveXObject; every call is a synchronous request to the bridge scheme.
(function () {
  'use strict';
  var trustedPrefix = __ZN_TRUSTED_PREFIX__;
  if (location.protocol !== 'res:' && !(trustedPrefix && location.href.indexOf(trustedPrefix) === 0)) return;

  var E_ABORT = -2147467260;
  var DISP_E_MEMBERNOTFOUND = -2147352573;
  var DISP_E_UNKNOWNNAME = -2147352570;
  var DISP_E_EXCEPTION = -2147352567;

  // Requests of this document carry the view's secret, which frames of other
  // pages cannot know, and the document's token, so that the bridge sees
  // when a new document starts.
  var words = new Uint32Array(4);
  crypto.getRandomValues(words);
  var token = Array.prototype.map.call(words, function (w) { return ('0000000' + w.toString(16)).slice(-8); }).join('');
  var endpoint = 'zn-bridge:/t' + __ZN_BRIDGE_SECRET__ + '-' + token + '?';

  var pageObjects = [null];  // the page's objects our side holds, by id
  var handles = new WeakMap();  // proxy -> handle of our object

  function text(s) {
    var out = '';
    for (var i = 0; i < s.length; ++i) {
      var c = s.charCodeAt(i);
      if ((c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 45 || c === 95 ||
          c === 46 || c === 126)
        out += s.charAt(i);
      else
        out += '*' + ('000' + c.toString(16)).slice(-4);
    }
    return out;
  }

  function field(v) {
    switch (typeof v) {
      case 'undefined': return 'u';
      case 'boolean': return v ? 't' : 'f';
      case 'number':
        return Number.isInteger(v) && v >= -2147483648 && v <= 2147483647 && !Object.is(v, -0) ? 'i' + v
                                                                                                 : 'd' + text(String(v));
      case 'string': return 's' + text(v);
      case 'object':
      case 'function': {
        if (v === null) return 'n';
        var handle = handles.get(v);
        if (handle !== undefined) return 'o' + handle;
        var id = pageObjects.indexOf(v);
        if (id < 1) {
          id = pageObjects.length;
          pageObjects.push(v);
        }
        return 'j' + id;
      }
      default: return 's' + text(String(v));
    }
  }

  function value(v) {
    if (v === null || typeof v !== 'object') return v;
    if ('o' in v) return proxy(v.o);
    if ('j' in v) return pageObjects[v.j];
    if ('x' in v) return Number(v.x);
    return undefined;
  }

  function send(request) {
    var xhr = new XMLHttpRequest();
    try {
      xhr.open('GET', endpoint + request, false);
      xhr.send();
    } catch (e) {
      throw new Error('window.external is not available');
    }
    return JSON.parse(xhr.responseText);
  }

  // The member of a page object, found by name in any case.
  function memberName(object, name) {
    if (name in object) return name;
    var lower = name.toLowerCase();
    for (var key in object)
      if (key.toLowerCase() === lower) return key;
    return undefined;
  }

  // Runs a call our side makes on one of the page's objects; its outcome
  // as a ret or err request.
  function runCall(call) {
    try {
      var object = pageObjects[call.c];
      if (object === undefined) return 'err!s' + text('the object is gone') + '!i' + E_ABORT;
      var args = call.a.map(value);
      var result;
      if (call.n === '') {
        if (typeof object !== 'function') return 'err!s!i' + DISP_E_MEMBERNOTFOUND;
        result = object.apply(null, args);
      } else {
        var name = memberName(object, call.n);
        if (call.k === 4) {
          object[name === undefined ? call.n : name] = args[args.length - 1];
        } else {
          if (name === undefined) return 'err!s' + text(call.n) + '!i' + DISP_E_MEMBERNOTFOUND;
          var member = object[name];
          if (typeof member === 'function')
            result = member.apply(object, args);
          else if (call.k === 2 && args.length === 0)
            result = member;
          else
            return 'err!s' + text(call.n) + '!i' + DISP_E_MEMBERNOTFOUND;
        }
      }
      return 'ret!' + field(result);
    } catch (e) {
      return 'err!s' + text(String(e && e.message !== undefined ? e.message : e)) + '!i' + DISP_E_EXCEPTION;
    }
  }

  // Sends a request, running the calls into the page our side makes while
  // it answers; the final reply, or an exception for an error.
  function transact(request) {
    var reply = send(request);
    while ('c' in reply) reply = send(runCall(reply));
    if ('e' in reply) {
      var error = new Error(reply.d || 'error 0x' + (reply.e >>> 0).toString(16));
      error.number = reply.e;
      throw error;
    }
    return reply;
  }

  function call(handle, name, args) {
    var request = 'call!o' + handle + '!s' + text(name);
    for (var i = 0; i < args.length; ++i) request += '!' + field(args[i]);
    return value(transact(request).r);
  }

  function iterate(handle) {
    var items = transact('enum!o' + handle).r.o;
    var done = false;
    return {
      next: function () {
        if (done) return {done: true, value: undefined};
        var reply = transact('next!o' + items);
        if ('end' in reply) {
          done = true;
          send('free!o' + items);
          return {done: true, value: undefined};
        }
        return {done: false, value: value(reply.r)};
      },
      [Symbol.iterator]: function () { return this; }
    };
  }

  var released = new FinalizationRegistry(function (handle) {
    try { send('free!o' + handle); } catch (e) {}
  });

  // Our object with handle `handle`: members in any case, properties read
  // and set, methods called, for-of over a collection.
  function proxy(handle) {
    var methods = Object.create(null);  // lower-case names of members that are methods
    var target = function () {};
    var result = new Proxy(target, {
      get: function (t, name) {
        if (name === Symbol.iterator) return function () { return iterate(handle); };
        if (typeof name !== 'string' || name === 'then' || name === 'toJSON') return undefined;
        if (name === 'attachEvent' || name === 'detachEvent') {
          var op = name === 'attachEvent' ? 'advise' : 'unadvise';
          return function (event, handler) {
            if (typeof handler !== 'function') throw new TypeError(name + ' takes a function');
            return value(transact(op + '!o' + handle + '!s' + text(String(event)) + '!' + field(handler)).r);
          };
        }
        var method = function () { return call(handle, name, Array.prototype.slice.call(arguments)); };
        if (methods[name.toLowerCase()]) return method;
        var reply = send('get!o' + handle + '!s' + text(name));
        while ('c' in reply) reply = send(runCall(reply));
        if ('m' in reply) {
          methods[name.toLowerCase()] = true;
          return method;
        }
        if ('e' in reply) {
          if (reply.e === DISP_E_UNKNOWNNAME) return undefined;
          var error = new Error(reply.d || 'error 0x' + (reply.e >>> 0).toString(16));
          error.number = reply.e;
          throw error;
        }
        return value(reply.r);
      },
      set: function (t, name, v) {
        if (typeof name !== 'string') return false;
        transact('put!o' + handle + '!s' + text(name) + '!' + field(v));
        return true;
      },
      apply: function (t, self, args) { return call(handle, '', args); }
    });
    handles.set(result, handle);
    if (handle !== 1) released.register(result, handle);
    return result;
  }

  try {
    send('hello');
  } catch (e) {
    return;
  }
  Object.defineProperty(window, '__znBridgeRun', {
    value: function (documentToken, call) {
      return documentToken === token ? runCall(call) : 'err!s!i' + E_ABORT;
    }
  });
  Object.defineProperty(window, 'external', {value: proxy(1), configurable: true});
  window.ActiveXObject = function (progid) { return value(transact('new!s' + text(String(progid))).r); };
})();
