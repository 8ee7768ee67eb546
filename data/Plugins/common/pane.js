// What the function pages share: the frame's command object, the page's
// listener, text output that never treats a text as markup, and map
// positions (1/256 arc-seconds) as people read them.
var Pane = (function () {
  'use strict';

  var UNITS_PER_DEGREE = 921600;

  // The frame's commands (SetPosition, AddFavorite, ...); null outside the
  // program.
  function command() {
    try {
      return window.external.ApplicationCmdPtr || null;
    } catch (e) {
      return null;
    }
  }

  // Hands the page's handlers of the frame's notifications to the pane.
  function listen(handlers) {
    try {
      window.external.ApplicationListenerPtr = handlers;
    } catch (e) {
    }
  }

  // A new element with its text; attributes are set as properties. Texts
  // never become markup.
  function element(tag, text, properties) {
    var node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = String(text);
    for (var name in properties || {}) node[name] = properties[name];
    return node;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  // Shows a line in the page's status element; an error in red.
  function status(text, isError) {
    var node = document.getElementById('status');
    node.textContent = text || '';
    node.className = isError ? 'status error' : 'status';
  }

  function toUnits(degrees) {
    return Math.round(degrees * UNITS_PER_DEGREE);
  }

  // "北緯35°41′22.5″ 東経139°42′13.1″"
  function positionText(longitude, latitude) {
    function dms(units, positive, negative) {
      var tenths = Math.round(Math.abs(units) * 10 / 256);
      var seconds = (tenths % 600) / 10;
      var minutes = Math.floor(tenths / 600) % 60;
      var degrees = Math.floor(tenths / 36000);
      return (units < 0 ? negative : positive) + degrees + '°' + minutes + '′' + seconds.toFixed(1) + '″';
    }
    return dms(latitude, '北緯', '南緯') + ' ' + dms(longitude, '東経', '西経');
  }

  // "1/25,000"
  function scaleText(scale) {
    return '1/' + Number(scale).toLocaleString('ja-JP');
  }

  // The centre and scale the main map shows now; null when it cannot be
  // asked.
  function mapView() {
    var cmd = command();
    if (!cmd) return null;
    try {
      var map = cmd.TarkelMainMap;
      return {longitude: map.Longitude, latitude: map.Latitude, scale: map.RealScale};
    } catch (e) {
      return null;
    }
  }

  // Moves the map to a place and remembers it in the history.
  function jump(longitude, latitude, scale, title) {
    var cmd = command();
    if (!cmd) return false;
    cmd.SetPosition(longitude, latitude);
    if (scale > 0) cmd.SetRealScale(scale);
    cmd.AddHistory(longitude, latitude, scale > 0 ? scale : 0, title || '');
    return true;
  }

  // Connects handlers to the events of an object the page made with
  // ActiveXObject.
  function connectEvents(object, handlers) {
    for (var name in handlers) object.attachEvent(name, handlers[name]);
  }

  return {
    command: command,
    listen: listen,
    element: element,
    clear: clear,
    status: status,
    toUnits: toUnits,
    positionText: positionText,
    scaleText: scaleText,
    mapView: mapView,
    jump: jump,
    connectEvents: connectEvents
  };
})();
