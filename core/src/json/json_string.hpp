// The one JSON string writer of our own records (store file, helper replies): the same escaping
// as to_json_text, so every text we write reads back the same.
#pragma once

#include <string>
#include <string_view>

namespace zorv::json {

// Appends a quoted JSON string: only ", \ and the controls below 0x20 are escaped (\b \t \n \f \r,
// others as \u00xx in lower case); "/" and non-ASCII pass unchanged. Ill-formed UTF-8 becomes
// U+FFFD, so the output is always valid JSON.
void append_json_string(std::string& out, std::string_view text);

}  // namespace zorv::json
