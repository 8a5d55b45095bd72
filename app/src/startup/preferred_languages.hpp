// The languages the web view announces to the page (navigator.languages), from the system locale.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::startup {

// Locale names in priority order ("de_AT.UTF-8", "de_AT", "de", "C") to language tags ("de-AT",
// "de"): encoding and modifier dropped, "_" as "-", C and POSIX skipped, each tag once.
std::vector<std::string> preferred_languages(std::span<const std::string_view> locale_names);

}  // namespace zorv::startup
