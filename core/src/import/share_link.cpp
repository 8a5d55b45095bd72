/*
 * Takes a share link apart and reads its query parameters. split_share_link first checks the
 * characters before the fragment, then cuts fragment, query and authority off the raw text, and
 * only then decodes each piece, so an escaped delimiter stays data. Host and port are checked by
 * their own helpers, and the first failure ends the split. The query_value family looks keys up in
 * the resulting map, where they are already trimmed and in lower case, so callers must pass
 * lower-case keys.
 */
#include "import/share_link.hpp"

#include <cstddef>

#include "decimal.hpp"
#include "host_port.hpp"
#include "import/host_check.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

// White space, C0 controls, DEL and C1 controls may not appear outside the fragment.
bool is_forbidden_link_char(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || text::is_white_space(c); }

// Bytes below 0x80 are judged on the first pass; the text is decoded only if it holds others.
bool has_only_link_chars(std::string_view part) {
  bool all_ascii = true;
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    // Such a byte means nothing alone: A0 is part of the letter "à" (C3 A0) but also of the
    // no-break space (C2 A0).
    if (byte >= 0x80) {
      all_ascii = false;
      continue;
    }
    if (is_forbidden_link_char(byte)) return false;
  }
  if (all_ascii) return true;
  const auto scalars = text::decode_utf8(part);
  // Broken UTF-8 is refused like a forbidden character.
  if (!scalars) return false;
  for (char32_t c : *scalars) {
    if (is_forbidden_link_char(c)) return false;
  }
  return true;
}

// The port stays text here because it may be a list or range; read_port decides.
struct HostAndPortText {
  std::string host;
  std::optional<std::string> port_text;
};

ImportResultOf<HostAndPortText> split_host_part(std::string_view host_part) {
  const std::optional<HostPortParts> parts = split_host_port(host_part);
  if (!parts) return import_error(MALFORMED);
  if (parts->bracketed) {
    // Brackets admit only what is_ipv6_like accepts, and a failure is an invalid host, never a
    // missing one.
    if (!is_ipv6_like(parts->host)) return import_error(INVALID_VALUE, "host");
  } else {
    if (parts->has_bare_colon()) return import_error(INVALID_VALUE, "host");  // "a:b:443"
    // Tested before validity so that an empty host is reported as missing, not as invalid.
    if (parts->host.empty()) return import_error(MISSING_FIELD, "host");
    if (!is_valid_host(parts->host)) return import_error(INVALID_VALUE, "host");
  }
  HostAndPortText out{.host = std::string(parts->host), .port_text = std::nullopt};
  // "example.com:" is treated as having no port.
  if (parts->port && !parts->port->empty()) out.port_text = std::string(*parts->port);
  return out;
}

// Digits only: a port 1 to 65535 (leading zeros allowed). Digits with "," or "-": a port list that
// stays text for the handlers that take port ranges. Anything else is refused.
ImportResultOf<std::optional<std::uint16_t>> read_port(std::string_view port_text) {
  bool all_digits = true;
  for (char c : port_text) {
    if (is_ascii_digit(c)) continue;
    // The scan goes on after a "," or "-", so "1,2x" is still refused at the "x".
    if (c != ',' && c != '-') return import_error(INVALID_VALUE, "port");
    all_digits = false;
  }
  // Success without a number: "1,2" is left to the caller as port_text.
  if (!all_digits) return std::optional<std::uint16_t>{};
  const auto value =
      parse_decimal(port_text, {.plus_sign = false, .leading_zeros = true, .max_digits = 0, .max = 65535});
  // The maximum of 65535 makes the cast below lossless, but zero has to be refused separately.
  // "00443" gives 443.
  if (!value || *value == 0) return import_error(INVALID_VALUE, "port");
  return std::optional<std::uint16_t>{static_cast<std::uint16_t>(*value)};
}

ImportStatus read_query(std::string_view query_text, QueryMap& query) {
  std::size_t start = 0;
  // With "<=" a start equal to the size still yields one last empty piece, which is skipped; start
  // then becomes size + 1 and the loop ends. This covers an empty query and a trailing "&".
  while (start <= query_text.size()) {
    const std::size_t amp = query_text.find('&', start);
    const std::size_t end = amp == std::string_view::npos ? query_text.size() : amp;
    const std::string_view piece = query_text.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // Without "=" the whole piece is the key and the value is empty. Only the first "=" splits, so
    // "a=b=c" gives the value "b=c".
    const std::string_view raw_key = piece.substr(0, eq);
    const std::string_view raw_value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
    auto key = percent_decode_component(raw_key);
    if (!key) return std::move(key).error();
    auto value = percent_decode_component(raw_value);
    if (!value) return std::move(value).error();
    std::string normalized = text::to_ascii_lower(text::trim(*key));
    // A blank key is dropped only after both halves were decoded, so a bad escape in its value
    // still refuses the link.
    if (normalized.empty()) continue;
    // The last of several equal keys wins: "a=1&A=2" leaves "2" under "a".
    query.insert_or_assign(std::move(normalized), std::move(*value));
  }
  return {};
}

}  // namespace

ImportResultOf<std::string> percent_decode_component(std::string_view component) {
  if (component.find('%') == std::string_view::npos) return std::string(component);
  std::optional<std::string> decoded = text::percent_decode(component);
  if (!decoded || !text::is_valid_utf8(*decoded)) return import_error(MALFORMED);
  return std::move(*decoded);
}

ImportResultOf<ShareLink> split_share_link(std::string_view link) {
  // The fragment is left out of the character check, so a display name may hold spaces.
  const std::size_t first_hash = link.find('#');
  if (!has_only_link_chars(link.substr(0, first_hash))) return import_error(MALFORMED);

  // The scheme's name is neither compared nor stored here.
  const std::size_t scheme_end = link.find("://");
  if (scheme_end == std::string_view::npos) return import_error(MALFORMED);
  std::string_view rest = link.substr(scheme_end + 3);

  ShareLink out;
  // Cut first, so that "?", "/" or "@" in a display name cannot shift the later cuts.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    auto fragment = percent_decode_component(rest.substr(hash + 1));
    if (!fragment) return std::move(fragment).error();
    out.fragment = std::move(*fragment);
    rest = rest.substr(0, hash);
  }

  std::string_view query_text;
  // Cut before the authority, so that "/" or "@" in a query value is not taken for a delimiter.
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    query_text = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }

  // A path is dropped. A raw "/" in the user information would end the authority early, so callers
  // must escape it beforehand.
  const std::string_view authority = rest.substr(0, rest.find('/'));
  std::string_view host_part = authority;
  // The last "@" separates, so "a:b@c@host" has the user information "a:b@c".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    auto user_info = percent_decode_component(authority.substr(0, at));
    if (!user_info) return std::move(user_info).error();
    out.user_info = std::move(*user_info);
    host_part = authority.substr(at + 1);
  }

  auto host = split_host_part(host_part);
  if (!host) return std::move(host).error();
  out.host = std::move(host->host);
  out.port_text = std::move(host->port_text);

  if (out.port_text) {
    auto port = read_port(*out.port_text);
    if (!port) return std::move(port).error();
    // May still be empty when the port is a list; port_text then holds it.
    out.port = *port;
  }

  if (auto status = read_query(query_text, out.query); !status) return std::move(status).error();
  return out;
}

// The view points into the map's own string, so it must not outlive that entry.
std::optional<std::string_view> query_value(const QueryMap& query, std::string_view key) {
  const auto it = query.find(key);
  if (it == query.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::string query_value_lowered(const QueryMap& query, std::string_view key) {
  const auto value = query_value(query, key);
  return value ? text::to_ascii_lower(*value) : std::string();
}

bool has_non_empty(const QueryMap& query, std::string_view key) {
  const auto value = query_value(query, key);
  return value && !value->empty();
}

bool has_non_blank(const QueryMap& query, std::string_view key) {
  const auto value = query_value(query, key);
  return value && !text::is_blank(*value);
}

}  // namespace zorv::importer
