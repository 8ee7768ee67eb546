// Standard Base64 with "=" padding, as the credential scramble and the search
// client's Basic authorization write it. Decoding is strict: a positive
// multiple of four characters, all from the alphabet except one or two "="
// that end the last group.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scramble {

std::string EncodeBase64(std::string_view bytes);
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace scramble
