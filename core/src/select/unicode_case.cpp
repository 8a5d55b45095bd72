#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "select/location_key.hpp"

namespace zorv::selection {
namespace {

icu::UnicodeString from_utf8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
}

}  // namespace

std::string to_unicode_lower(std::string_view s) {
  std::string out;
  from_utf8(s).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string to_unicode_upper(std::string_view s) {
  std::string out;
  from_utf8(s).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace zorv::selection
