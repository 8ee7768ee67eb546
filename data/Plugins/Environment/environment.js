// The environment settings page: the size of the map data cache and the
// online switch.
(function () {
  'use strict';

  var MIN_CACHE_MB = 10;
  var cacheSize = document.getElementById('cacheSize');
  var online = document.getElementById('online');
  var offline = document.getElementById('offline');
  var lineState = document.getElementById('lineState');

  function map() {
    var cmd = Pane.command();
    return cmd ? cmd.TarkelMainMap : null;
  }

  function showCache() {
    try {
      cacheSize.value = String(map().CacheSize);
    } catch (e) {
      cacheSize.value = '';
    }
  }

  function applyCache() {
    var size = Number(cacheSize.value);
    if (!Number.isInteger(size) || size < MIN_CACHE_MB) {
      Pane.status('保存領域は' + MIN_CACHE_MB + 'MB以上の整数で指定してください。', true);
    } else {
      try {
        map().CacheSize = size;
        Pane.status('保存領域を' + size + 'MBに変更しました。');
      } catch (e) {
        Pane.status('保存領域を変更できませんでした。保存済みのデータより小さくはできません。', true);
      }
    }
    showCache();
  }

  function showLine(loggedIn) {
    online.checked = loggedIn;
    offline.checked = !loggedIn;
    lineState.textContent = loggedIn ? 'オンラインで地図を表示しています。' : 'オフラインです。保存済みの地図を表示します。';
  }

  function loginStatus() {
    try {
      return !!Pane.command().Rivurudev.bLoginStatus;
    } catch (e) {
      return false;
    }
  }

  function request(login) {
    lineState.textContent = login ? '接続しています…' : '切断しています…';
    try {
      Pane.command().RequestRivurudev(login);
    } catch (e) {
      showLine(loginStatus());
    }
  }

  document.getElementById('applyCache').addEventListener('click', applyCache);
  cacheSize.addEventListener('keydown', function (e) { if (e.key === 'Enter') applyCache(); });
  online.addEventListener('change', function () { if (online.checked) request(true); });
  offline.addEventListener('change', function () { if (offline.checked) request(false); });
  Pane.listen({
    OnCompletedRivurudev: function (login) { showLine(!!login); },
    OnRequestRivurudev: function (login) { lineState.textContent = login ? '接続しています…' : '切断しています…'; }
  });
  showCache();
  showLine(loginStatus());
})();
