// The content security policy sent with the page's document.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zorv::startup {

// Pictures only from the page, data: and the asset scheme; connections only to the command-bus
// scheme; scripts from the page and the embedded script hashes. The script directive must keep
// 'self': a hash list alone blocks the page's own module file.
std::string content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace zorv::startup
