// Standard base64 (A-Z a-z 0-9 + /, "=" padding) in its one canonical form. Sealed values and
// stored keys are only ever read back in the form the encoder writes, so the decoder refuses
// everything else: missing or extra padding, non-zero unused bits, white space, line breaks and
// the URL-safe alphabet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/byte_view.hpp"

namespace zorv::store {

std::string encode_base64(ByteView bytes);

// The bytes of a canonical text, or nothing when the text is not exactly what encode_base64
// would write for some bytes.
std::optional<Bytes> decode_base64_strict(std::string_view text);

}  // namespace zorv::store
