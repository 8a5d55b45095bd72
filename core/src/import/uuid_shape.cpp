#include "import/uuid_shape.hpp"

#include "text.hpp"

namespace zorv::importer {

bool has_uuid_shape(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!text::is_hex_digit(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace zorv::importer
