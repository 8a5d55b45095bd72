// The textual shape of a UUID as share links carry it; the value itself is never interpreted.
#pragma once

#include <string_view>

namespace zorv::importer {

// Exactly 36 characters: "-" at the 9th, 14th, 19th and 24th place, a hexadecimal digit (either
// case) everywhere else. A 32-digit form without dashes does not qualify.
bool has_uuid_shape(std::string_view text);

}  // namespace zorv::importer
