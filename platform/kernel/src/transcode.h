// The conversions behind the code-page calls. Decoders replace each invalid
// sequence and say whether they did; encoders replace each character the
// target cannot hold and say whether they did.
#pragma once

#include <string>
#include <string_view>

namespace kernel::detail {

struct Decoded {
  std::u16string text;
  bool replaced = false;
};

struct Encoded {
  std::string bytes;
  bool replaced = false;
};

// Invalid sequences become U+FFFD, one for each maximal invalid subpart (the
// Unicode recommendation).
Decoded DecodeUtf8(std::string_view bytes);
// Unpaired surrogates become U+FFFD.
Encoded EncodeUtf8(std::u16string_view text);

// Invalid or undefined sequences become U+30FB.
Decoded DecodeCp932(std::string_view bytes);
// Characters code page 932 cannot hold become `replacement`.
Encoded EncodeCp932(std::u16string_view text, std::string_view replacement);

}  // namespace kernel::detail
