// The search page: asks the search object for places by name, reading,
// telephone number, address, postal code or around the map's centre, lists
// what the service found and moves the map to the place the user picks.
(function () {
  'use strict';

  var PREFECTURES = ['北海道', '青森県', '岩手県', '宮城県', '秋田県', '山形県', '福島県', '茨城県', '栃木県', '群馬県',
    '埼玉県', '千葉県', '東京都', '神奈川県', '新潟県', '富山県', '石川県', '福井県', '山梨県', '長野県', '岐阜県',
    '静岡県', '愛知県', '三重県', '滋賀県', '京都府', '大阪府', '兵庫県', '奈良県', '和歌山県', '鳥取県', '島根県',
    '岡山県', '広島県', '山口県', '徳島県', '香川県', '愛媛県', '高知県', '福岡県', '佐賀県', '長崎県', '熊本県',
    '大分県', '宮崎県', '鹿児島県', '沖縄県'];
  var HINTS = {
    Name: '施設名・地名を入力', NamePronounce: '読みをカタカナかひらがなで入力', Tel: '電話番号を入力',
    Address: '住所を入力', ZipCode: '郵便番号（7桁）を入力', Around: ''
  };
  // What the user is told for each result of a search run.
  var FAILURES = {
    '-1': '検索条件を作成できませんでした。',
    '-2': '検索サーバーに接続できませんでした。',
    '-3': '検索サーバーとの接続を終了できませんでした。',
    '-4': '検索条件が正しくありません。郵便番号は7桁の数字で入力してください。',
    '-6': '検索サーバーから結果を受け取れませんでした。オンラインかどうかを確認してください。'
  };
  // Scale a found place is shown at.
  var PLACE_SCALE = 25000;

  var kind = document.getElementById('kind');
  var text = document.getElementById('text');
  var prefecture = document.getElementById('prefecture');
  var radius = document.getElementById('radius');
  var results = document.getElementById('results');
  var centre = null;  // the last position the frame announced

  PREFECTURES.forEach(function (name, i) {
    prefecture.appendChild(Pane.element('option', name, {value: String(i + 1)}));
  });

  function showKind() {
    var around = kind.value === 'Around';
    text.classList.toggle('hidden', around);
    document.getElementById('radiusLabel').classList.toggle('hidden', !around);
    text.placeholder = HINTS[kind.value];
  }

  // The places of a POIX reply: name, address, position.
  function places(xml) {
    var doc = new DOMParser().parseFromString(xml, 'text/xml');
    if (doc.getElementsByTagName('parsererror').length) return null;
    var unit = doc.querySelector('format > unit');
    var dms = unit && unit.textContent.trim() === 'dms';
    function degrees(node) {
      var value = node ? node.textContent.trim() : '';
      if (!dms) return parseFloat(value);
      var parts = value.replace(/^[+]/, '').split('.');  // d.m.s.fraction
      var sign = parts[0].charAt(0) === '-' ? -1 : 1;
      var seconds = parseFloat(parts[2] + '.' + (parts[3] || '0'));
      return sign * (Math.abs(parseInt(parts[0], 10)) + parseInt(parts[1], 10) / 60 + seconds / 3600);
    }
    var out = [];
    var pois = doc.getElementsByTagName('poi');
    for (var i = 0; i < pois.length; ++i) {
      var poi = pois[i];
      var lat = degrees(poi.querySelector('point > pos > lat'));
      var lon = degrees(poi.querySelector('point > pos > lon'));
      if (!isFinite(lat) || !isFinite(lon)) continue;
      var name = poi.querySelector('name > nb') || poi.querySelector('name');
      var address = poi.querySelector('address');
      out.push({
        name: name ? name.textContent.trim() : '',
        address: address ? address.textContent.trim() : '',
        longitude: Pane.toUnits(lon),
        latitude: Pane.toUnits(lat)
      });
    }
    return out;
  }

  function show(found) {
    Pane.clear(results);
    found.forEach(function (place) {
      var item = Pane.element('li', null, {title: Pane.positionText(place.longitude, place.latitude)});
      item.appendChild(Pane.element('span', place.name || '（名称なし）'));
      item.appendChild(Pane.element('span', place.address, {className: 'sub'}));
      item.addEventListener('click', function () {
        var selected = results.querySelector('.selected');
        if (selected) selected.classList.remove('selected');
        item.classList.add('selected');
        if (Pane.jump(place.longitude, place.latitude, PLACE_SCALE, place.name))
          Pane.status(place.name + ' に移動しました。');
      });
      results.appendChild(item);
    });
  }

  // What the form asks for; null with a message when it is not complete.
  function criteria() {
    if (kind.value === 'Around') {
      var view = Pane.mapView() || centre;
      if (!view) {
        Pane.status('地図の中心が分かりません。', true);
        return null;
      }
      return {around: view, radius: Number(radius.value)};
    }
    var value = text.value.trim();
    if (!value) {
      Pane.status('検索する文字を入力してください。', true);
      return null;
    }
    return {property: kind.value, value: value};
  }

  // The search object's restriction set for the criteria.
  function restrictions(search, wanted) {
    var members = [];
    if (wanted.around) {
      var around = search.CreateAroundRestriction(false, wanted.around.latitude, wanted.around.longitude,
                                                  wanted.radius);
      members.push(search.CreateRestriction('AR', around));
    } else {
      members.push(search.CreateRestriction('PR',
          search.CreatePropertyRestriction(false, wanted.property, '==', wanted.value)));
    }
    if (prefecture.value)
      members.push(search.CreateRestriction('PR',
          search.CreatePropertyRestriction(false, 'PrefCode', '==', prefecture.value)));
    var set = search.CreateRestrictionset(false, members.length);
    members.forEach(function (member) { search.RegisterRestrictionset(set, member); });
    return set;
  }

  // Runs one search: the object answers the connection handshake through the
  // page, posts the query and hands back the service's reply.
  function run() {
    Pane.clear(results);
    var wanted = criteria();
    if (!wanted) return;
    var search;
    try {
      search = new ActiveXObject('Vlr.ZendraNet.App.SearchObj.1');
      Pane.connectEvents(search, {
        OnPrepareConnect: function () { search.ConnectResult = 1; },
        OnDisconnect: function () { search.DisconnectResult = 1; }
      });
    } catch (e) {
      Pane.status('検索機能を利用できません。', true);
      return;
    }
    Pane.status('検索しています…');
    var code;
    try {
      code = search.Search(restrictions(search, wanted), 'HTTP_ON');
    } catch (e) {
      code = -1;
    }
    if (code !== 0) {
      Pane.status(FAILURES[String(code)] || '検索できませんでした。', true);
      return;
    }
    var found = places(search.ResultXml);
    if (found === null) {
      Pane.status('検索結果を読み取れませんでした。', true);
    } else if (!found.length) {
      Pane.status('該当する地点は見つかりませんでした。');
    } else {
      Pane.status(found.length + '件見つかりました。地点を選ぶと地図が移動します。');
      show(found);
    }
  }

  kind.addEventListener('change', showKind);
  document.getElementById('form').addEventListener('submit', function (event) {
    event.preventDefault();
    run();
  });
  Pane.listen({
    ChangedPosition: function (longitude, latitude) { centre = {longitude: longitude, latitude: latitude}; }
  });
  showKind();
  text.focus();
})();
