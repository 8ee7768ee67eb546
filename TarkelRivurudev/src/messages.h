// What the login component tells the user, in message boxes captioned
// kCaption.
#pragma once

#include <string>

namespace tarkel_rivurudev {

inline constexpr char16_t kCaption[] = u"サーバー接続";
inline constexpr char16_t kDialUpQuestion[] = u"インターネットへ接続します。よろしいですか？";
inline constexpr char16_t kDialFailed[] = u"インターネットへの接続に失敗しました。\n設定を確認して下さい。";
inline constexpr char16_t kHangUpQuestion[] = u"インターネットへの接続を終了しますか？";

// The explanation of a failed login by its last status.
std::u16string StatusMessage(short status);

}  // namespace tarkel_rivurudev
