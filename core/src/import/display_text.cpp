#include "import/display_text.hpp"

#include "text.hpp"

namespace zorv::importer {
namespace {

// Embeddings, overrides and isolates (LRE..RLO, LRI..PDI) reorder what follows them: a name from a
// third party could make "pay<RLO>gpj.exe" read "payexe.jpg". The single marks (LRM, RLM, ALM) reorder
// nothing beyond themselves and stay.
bool is_direction_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

}  // namespace

std::optional<std::string> clean_display_name(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  // Names come from decoded links and file names; anything ill-formed is made safe to show first.
  const auto scalars = text::decode_utf8(*name);
  const std::u32string decoded = scalars ? *scalars : *text::decode_utf8(text::to_valid_utf8(*name));
  std::string kept;
  kept.reserve(name->size());
  for (char32_t c : decoded) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_direction_control(c)) continue;
    text::append_utf8(kept, c);
  }
  const std::string_view cut = text::trim(text::cut_scalars(text::trim(kept), 64));
  if (cut.empty()) return std::nullopt;
  return std::string(cut);
}

std::string format_endpoint_label(std::string_view host, std::uint16_t port) {
  std::string label;
  if (host.find(':') != std::string_view::npos) {
    label.append("[").append(host).append("]");
  } else {
    label.append(host);
  }
  label.append(":").append(std::to_string(port));
  return label;
}

}  // namespace zorv::importer
