// Base64 as list hosts write it: either alphabet, white space anywhere, padding optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::server_lists {

// Every Unicode white-space character dropped, then the lenient decoder; the decoded bytes must
// be UTF-8. None for anything else.
std::optional<std::string> decode_list_base64(std::string_view text);

}  // namespace zorv::server_lists
