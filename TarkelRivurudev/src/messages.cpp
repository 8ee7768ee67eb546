/*
 * Maps a login status to the text shown to the user by searching a small table, with a general
 * connection failure as the fallback.
 */
#include "messages.h"

#include <string>

namespace tarkel_rivurudev {
namespace {

struct StatusText {
  short status;
  const char16_t* text;
};

constexpr StatusText kStatusTexts[] = {
    {-8, u"アクセスキーまたはパスワードが間違っています。"},
    {-10, u"アクセスキーまたはパスワードが間違っています。"},
    {-12, u"アクセスキーの有効期限が終了しています。"},
    {-11, u"アクセスキーが使用停止となっています。"},
    {-6, u"パスワードが設定されていません。"},
    {-5, u"アクセスキーの値が設定されていません。"},
    {-3, u"２重ログインです。"},
};

}  // namespace

std::u16string StatusMessage(short status) {
  for (const StatusText& entry : kStatusTexts)
    if (entry.status == status) return entry.text;
  // The fallback shows the number, so -21 ends in "(-21)"; its characters are ASCII and widen
  // directly.
  const std::string number = std::to_string(status);
  return u"サーバーへの接続に失敗しました。(" + std::u16string(number.begin(), number.end()) + u")";
}

}  // namespace tarkel_rivurudev
