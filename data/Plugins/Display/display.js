// The display settings page: what the maps show (centre mark, scale bar,
// administrative boundaries) and their colours. Each change is written to
// the user profile at once and announced to the maps through the frame.
(function () {
  'use strict';

  var SWITCHES = ['CenterMark', 'LGage', 'Division'];
  var palette = document.getElementById('Palette');

  function profile() {
    var cmd = Pane.command();
    return cmd ? cmd.UserProfile : null;
  }

  function load() {
    var settings = profile();
    if (!settings) return Pane.status('表示設定を読み込めませんでした。', true);
    SWITCHES.forEach(function (name) { document.getElementById(name).checked = !!settings[name]; });
    var current = settings.Palette || '';
    if (current && !Array.prototype.some.call(palette.options, function (o) { return o.value === current; }))
      palette.appendChild(Pane.element('option', current, {value: current}));
    palette.value = current || palette.options[0].value;
  }

  function save(name, value) {
    try {
      profile()[name] = value;
      Pane.command().SetDisp();
      Pane.status('設定を変更しました。');
    } catch (e) {
      Pane.status('設定を変更できませんでした。', true);
    }
  }

  SWITCHES.forEach(function (name) {
    var box = document.getElementById(name);
    box.addEventListener('change', function () { save(name, box.checked); });
  });
  palette.addEventListener('change', function () { save('Palette', palette.value); });
  Pane.listen({ChangedDisp: load});
  load();
})();
