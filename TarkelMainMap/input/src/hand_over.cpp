/*
 * Takes a text out of WM_COPYDATA, reads the shortcut it names and sends the frame there. The
 * checks all come before the first request, so a refused hand-over leaves the map as it was.
 */
#include "hand_over.h"

#include <automation/bstr.h>
#include <kernel/codepage.h>
#include <map_shortcut/map_shortcut.h>

#include <cstring>
#include <string_view>

namespace main_map_input {

std::optional<std::string> HandOverText(const COPYDATASTRUCT* data) {
  if (!data || (data->cbData && !data->lpData)) return std::nullopt;
  std::string_view bytes(static_cast<const char*>(data->lpData), data->cbData);
  bytes = bytes.substr(0, bytes.find('\0'));
  const auto text = kernel::Utf8ToUtf16(bytes);
  // A prefix shorter than the whole text means that the text did not fit the limit, and it is
  // refused.
  if (!text || kernel::Cp932Prefix(*text, kHandOverLimit).size() != text->size()) return std::nullopt;
  return std::string(bytes);
}

void TakeHandOver(IApplicationCommand* commands, const COPYDATASTRUCT* data) {
  const auto text = HandOverText(data);
  if (!commands || !text) return;
  const auto place = map_shortcut::ReadCommandLinePath(*text);
  if (!place) return;
  commands->SetPosition(place->longitude, place->latitude);
  commands->SetRealScale(place->real_scale);
  commands->AddHistory(place->longitude, place->latitude, place->real_scale, automation::Bstr(u"").Get());
}

}  // namespace main_map_input
