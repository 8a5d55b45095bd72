/*
 * Decides what kind of configuration a text holds and passes it to the handler for that kind.
 * classify_import_input checks encoding, size and emptiness, then looks for file signs before it
 * treats the text as a single link, whose scheme route_link turns into a route. import_config
 * switches on the route: vless, trojan, tuic and hysteria2 links are split into parts first, the
 * rest go to their handler whole. The classified input is a view, so the caller's text must stay
 * alive until the handler returns.
 */
#include "import/import_config.hpp"

#include <array>
#include <string>

#include "import/handlers.hpp"
#include "import/share_link.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

// Known schemes this client deliberately does not import.
constexpr std::array<std::string_view, 13> kRefusedSchemes = {
    "wg",     "sn",      "ssr",      "awg",       "socks",     "mieru",      "socks5",
    "anytls", "juicity", "hysteria", "wireguard", "shadowtls", "naive+https"};

// Calls `visit` with each line, trimmed, until it answers true; says whether one did.
template <class Visit>
bool any_trimmed_line(std::string_view text, Visit visit) {
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    // A CR before the LF is white space and goes with the trim.
    if (visit(text::trim(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start)))) {
      return true;
    }
    // The last line has no LF and has already been visited here, so even an empty text gets one
    // visit.
    if (lf == std::string_view::npos) return false;
    start = lf + 1;
  }
}

// Blanks around the heading are trimmed away beforehand, but blanks inside the brackets make the
// line longer than 11 characters and it no longer matches.
bool is_ini_heading(std::string_view line) { return line.size() == 11 && text::equals_ascii_ci(line, "[interface]"); }

// The space in "remote " keeps the bare word, and longer words that begin with it, from counting
// as a sign.
bool is_openvpn_sign(std::string_view line) {
  return text::equals_ascii_ci(line, "client") || text::equals_ascii_ci(line, "<ca>") ||
         text::starts_with_ascii_ci(line, "remote ");
}

bool has_ovpn_ending(std::optional<std::string_view> file_name) {
  constexpr std::string_view kEnding = ".ovpn";
  // The size test comes first because the subtraction below would wrap for a name shorter than
  // five characters.
  return file_name && file_name->size() >= kEnding.size() &&
         text::equals_ascii_ci(file_name->substr(file_name->size() - kEnding.size()), kEnding);
}

ImportResultOf<ClassifiedInput> route_link(std::string_view line) {
  const std::size_t separator = line.find("://");
  if (separator == std::string_view::npos) return import_error(UNRECOGNIZED_FORMAT);
  // Only this copy is lower-cased; the line is handed on as written, since later parts of a link
  // can depend on case.
  const std::string scheme = text::to_ascii_lower(line.substr(0, separator));

  if (scheme == "ss") return ClassifiedInput{ImportRoute::kShadowsocksLink, line};
  if (scheme == "vmess") return ClassifiedInput{ImportRoute::kVmessLink, line};
  if (scheme == "vpn") return ClassifiedInput{ImportRoute::kAmneziaLink, line};
  if (scheme == "vless") return ClassifiedInput{ImportRoute::kVlessLink, line};
  if (scheme == "trojan") return ClassifiedInput{ImportRoute::kTrojanLink, line};
  if (scheme == "tuic") return ClassifiedInput{ImportRoute::kTuicLink, line};
  if (scheme == "hy2" || scheme == "hysteria2") return ClassifiedInput{ImportRoute::kHysteria2Link, line};
  if (scheme == "http" || scheme == "https") return import_error(SUBSCRIPTION_NOT_SUPPORTED);
  for (std::string_view refused : kRefusedSchemes) {
    if (scheme == refused) return import_error(UNSUPPORTED_PROTOCOL, scheme);
  }
  return import_error(UNRECOGNIZED_FORMAT);
}

template <class Handler>
ImportResult split_then(std::string_view line, Handler handler) {
  // A failed split is the final result, so the handler runs only on links that were split.
  auto link = split_share_link(line);
  if (!link) return std::move(link).error();
  return handler(*link);
}

}  // namespace

ImportResultOf<ClassifiedInput> classify_import_input(std::string_view text,
                                                      std::optional<std::string_view> file_name) {
  // The callers hand over bytes; refusing ill-formed UTF-8 here means no later step (and no JSON
  // writer) ever meets it.
  if (!text::is_valid_utf8(text)) return import_error(MALFORMED);
  // A scalar value takes at least one byte, so a text of up to 65536 bytes passes without being
  // counted.
  if (text.size() > kMaxImportScalars && text::count_scalars(text) > kMaxImportScalars) {
    return import_error(TOO_LARGE);
  }

  // The mark is dropped after the count, so it uses up one of the allowed characters.
  text = text::without_byte_order_mark(text);
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty()) return import_error(EMPTY);

  // The order of these three tests settles conflicts: an [Interface] line beats an .ovpn name, and
  // an .ovpn name beats a link in the content.
  if (any_trimmed_line(trimmed, is_ini_heading)) return ClassifiedInput{ImportRoute::kWireguardFile, trimmed};
  if (has_ovpn_ending(file_name)) return ClassifiedInput{ImportRoute::kOpenvpnProfile, trimmed};
  if (any_trimmed_line(trimmed, is_openvpn_sign)) return ClassifiedInput{ImportRoute::kOpenvpnProfile, trimmed};

  std::string_view link_line;
  std::size_t entries = 0;
  const bool several = any_trimmed_line(trimmed, [&](std::string_view line) {
    if (line.empty()) return false;
    link_line = line;
    // The second line that is not blank ends the walk. Comment lines count as entries too.
    return ++entries > 1;
  });
  if (several) return import_error(MULTIPLE_ENTRIES);
  // The trimmed text is not empty, so exactly one line was found and link_line is set.
  return route_link(link_line);
}

ImportResult import_config(std::string_view text, std::optional<std::string_view> file_name) {
  auto classified = classify_import_input(text, file_name);
  if (!classified) return std::move(classified).error();
  // A file name is only shown and compared; an ill-formed one is made printable rather than refused.
  std::string safe_file_name;
  if (file_name && !text::is_valid_utf8(*file_name)) {
    safe_file_name = text::to_valid_utf8(*file_name);
    // file_name now views safe_file_name, which is declared outside this block so that it outlives
    // the handler call.
    file_name = safe_file_name;
  }

  const std::string_view input = classified->input;
  switch (classified->route) {
    case ImportRoute::kWireguardFile:
      return import_wireguard_file(input, file_name);
    case ImportRoute::kOpenvpnProfile:
      return import_openvpn_profile(input, file_name);
    case ImportRoute::kShadowsocksLink:
      return import_shadowsocks_link(input);
    case ImportRoute::kVmessLink:
      return import_vmess_link(input);
    case ImportRoute::kAmneziaLink:
      return import_amnezia_link(input);
    case ImportRoute::kVlessLink:
      return split_then(input, import_vless_link);
    case ImportRoute::kTrojanLink:
      return split_then(input, import_trojan_link);
    case ImportRoute::kTuicLink:
      return split_then(input, import_tuic_link);
    case ImportRoute::kHysteria2Link:
      return split_then(input, import_hysteria2_link);
  }
  // Each enumerator returns above; this answers for a value outside the enum.
  return import_error(UNRECOGNIZED_FORMAT);
}

}  // namespace zorv::importer
