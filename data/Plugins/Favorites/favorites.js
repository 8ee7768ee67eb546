// The favorites page: lists the user's favorite places and adds, renames,
// removes and jumps to them through the frame. Each favorite is a file named
// after its title, so titles must be plain file names.
(function () {
  'use strict';

  var list = document.getElementById('favorites');
  var newTitle = document.getElementById('newTitle');
  var title = document.getElementById('title');
  var buttons = ['jump', 'rename', 'remove'].map(function (id) { return document.getElementById(id); });
  var favorites = [];
  var selected = null;  // the selected favorite's title
  var expected = null;  // what the next list refresh should show, for the status line

  // Why a title cannot be used; null when it can.
  function titleProblem(text, except) {
    if (!text) return '名前を入力してください。';
    if (/[\\/:*?"<>|]/.test(text)) return '名前に \\ / : * ? " < > | は使えません。';
    if (text === '.' || text === '..') return 'この名前は使えません。';
    for (var i = 0; i < favorites.length; ++i)
      if (favorites[i].title === text && text !== except) return '「' + text + '」は既に登録されています。';
    return null;
  }

  function read() {
    var cmd = Pane.command();
    var out = [];
    if (!cmd) return out;
    for (var item of cmd.Favorites.GetPositions())
      out.push({title: item.Title, longitude: item.Longitude, latitude: item.Latitude, scale: item.RealScale});
    out.sort(function (a, b) { return a.title.localeCompare(b.title, 'ja'); });
    return out;
  }

  function select(name) {
    selected = name;
    Array.prototype.forEach.call(list.children, function (item) {
      item.classList.toggle('selected', item.dataset.title === name);
    });
    buttons.forEach(function (button) { button.disabled = name === null; });
    newTitle.disabled = name === null;
    newTitle.value = name === null ? '' : name;
    hideConfirm();
  }

  function favorite(name) {
    for (var i = 0; i < favorites.length; ++i)
      if (favorites[i].title === name) return favorites[i];
    return null;
  }

  function refresh() {
    try {
      favorites = read();
    } catch (e) {
      Pane.status('お気に入りを読み込めませんでした。', true);
      return;
    }
    Pane.clear(list);
    favorites.forEach(function (f) {
      var item = Pane.element('li', null, {title: Pane.positionText(f.longitude, f.latitude)});
      item.dataset.title = f.title;
      item.appendChild(Pane.element('span', f.title));
      item.appendChild(Pane.element('span', Pane.scaleText(f.scale), {className: 'sub'}));
      item.addEventListener('click', function () { select(f.title); });
      item.addEventListener('dblclick', jump);
      list.appendChild(item);
    });
    select(favorite(selected) ? selected : null);
    if (!favorites.length) list.appendChild(Pane.element('li', 'お気に入りはありません。'));
    if (expected) {
      Pane.status(expected.check() ? expected.done : expected.failed, !expected.check());
      expected = null;
    }
  }

  // Sends a command whose outcome arrives as the frame's list update, inside
  // the command; a refused command updates nothing.
  function change(send, done, failed, check) {
    expected = {done: done, failed: failed, check: check};
    try {
      send(Pane.command());
    } catch (e) {
    }
    if (expected) {
      expected = null;
      Pane.status(failed, true);
    }
  }

  function jump() {
    var f = favorite(selected);
    if (f && Pane.jump(f.longitude, f.latitude, f.scale, f.title)) Pane.status(f.title + ' に移動しました。');
  }

  function add() {
    var name = title.value.trim();
    var problem = titleProblem(name);
    if (problem) return Pane.status(problem, true);
    var view = Pane.mapView();
    if (!view) return Pane.status('地図の位置が分かりません。', true);
    selected = name;
    change(function (cmd) { cmd.AddFavorite(view.longitude, view.latitude, view.scale, name); },
           '「' + name + '」を追加しました。', '「' + name + '」を追加できませんでした。',
           function () { return favorite(name) !== null; });
    if (favorite(name)) title.value = '';
  }

  function rename() {
    var from = selected;
    var to = newTitle.value.trim();
    if (to === from) return;
    var problem = titleProblem(to, from);
    if (problem) return Pane.status(problem, true);
    selected = to;
    change(function (cmd) { cmd.RenameFavorite(from, to); },
           '「' + from + '」を「' + to + '」に変更しました。', '名前を変更できませんでした。',
           function () { return favorite(to) !== null && favorite(from) === null; });
    if (!favorite(to)) selected = from;
  }

  function hideConfirm() {
    document.getElementById('confirm').classList.add('hidden');
  }

  function askRemove() {
    document.getElementById('confirmText').textContent = '「' + selected + '」を削除しますか？';
    document.getElementById('confirm').classList.remove('hidden');
  }

  function remove() {
    var name = selected;
    hideConfirm();
    change(function (cmd) { cmd.RemoveFavorite(name); }, '「' + name + '」を削除しました。',
           '「' + name + '」を削除できませんでした。', function () { return favorite(name) === null; });
  }

  buttons[0].addEventListener('click', jump);
  buttons[1].addEventListener('click', rename);
  buttons[2].addEventListener('click', askRemove);
  document.getElementById('confirmYes').addEventListener('click', remove);
  document.getElementById('confirmNo').addEventListener('click', hideConfirm);
  document.getElementById('add').addEventListener('click', add);
  title.addEventListener('keydown', function (e) { if (e.key === 'Enter') add(); });
  newTitle.addEventListener('keydown', function (e) { if (e.key === 'Enter') rename(); });
  Pane.listen({OnUpdateFavorite: refresh});
  refresh();
})();
