// A pasted server-list link, bare or inside the program's "zorv://import?url=" link, checked down
// to a plain https address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::server_lists {

inline constexpr std::size_t kMaxImportLinkScalars = 4096;

// "https://" and the rest as given ("HTTPS://" is rewritten); none for anything else, for white
// space inside, for user information and for a host of other than letters, digits, "-" and ".".
std::optional<std::string> unwrap_import_link(std::string_view text);

}  // namespace zorv::server_lists
