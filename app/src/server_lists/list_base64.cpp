#include "server_lists/list_base64.hpp"

#include "import/base64_lenient.hpp"
#include "text.hpp"

namespace zorv::server_lists {

std::optional<std::string> decode_list_base64(std::string_view text) {
  // A header may hold any bytes: an ill-formed byte is kept, and the decoder then refuses it.
  std::string compact;
  compact.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const text::ScalarAt at = text::decode_scalar_at(text, pos);
    if (!text::is_white_space(at.value)) compact.append(text.substr(pos, at.size));
    pos += at.size;
  }
  auto decoded = importer::decode_base64_lenient(compact);
  if (!decoded || !text::is_valid_utf8(*decoded)) return std::nullopt;
  return decoded;
}

}  // namespace zorv::server_lists
