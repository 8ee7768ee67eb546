// The texts the main map shows about the disk cache, and their box flags.
#pragma once

#include <base/types.h>

namespace cache_space {

// MB_OK | MB_ICONEXCLAMATION and MB_YESNO | MB_ICONEXCLAMATION.
inline constexpr LONG kWarningFlags = 48;
inline constexpr LONG kOfferFlags = 52;

inline constexpr const char16_t* kLowDisk =
    u"ハードディスクの容量が残り少なくなっています。\n不要なファイルを削除して下さい。";
inline constexpr const char16_t* kLowDiskOffer =
    u"ハードディスクの容量が残り少なくなっています。\n使用頻度の低い地図データを削除しますか？";
inline constexpr const char16_t* kDiskFullOffer =
    u"ハードディスクの空き容量がありません。\n使用頻度の低い地図データを削除しますか？";
inline constexpr const char16_t* kDiskFull =
    u"ハードディスクの空き容量がありません。\n不要なファイルを削除して下さい。";
// The cache nearly at the size set for it, while the disk still has room.
inline constexpr const char16_t* kCacheNearlyFull =
    u"地図データの保存領域が残り少なくなっています。\n保存領域の設定を見直して下さい。";
inline constexpr const char16_t* kParameterError = u"パラメータエラー";

// Failures of the process-wide interface table (shown without owner or
// title, with OK and Cancel).
inline constexpr const char16_t* kTableCreateError = u"ERROR:\nCoCreateInstance( CLSID_StdGlobalInterfaceTable )";
inline constexpr const char16_t* kTableRegisterError = u"ERROR:\nRegisterInterfaceInGlobal ";
inline constexpr const char16_t* kTableGetError = u"ERROR:\nGetInterfaceFromGlobal ";

}  // namespace cache_space
