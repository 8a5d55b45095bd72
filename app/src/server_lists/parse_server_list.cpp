/*
 * Turns a fetched reply into a list or one failure code. The status is judged first, then the body
 * is checked as UTF-8 and brought to plain text, and its lines are imported one by one into the
 * list. The headers are read last, into the same object. A bad line or header costs just itself; a
 * bad status, size or body costs the whole reply.
 */
#include "server_lists/parse_server_list.hpp"

#include "import/import_config.hpp"
#include "mapper/map_envelope.hpp"
#include "server_lists/list_base64.hpp"
#include "server_lists/list_headers.hpp"
#include "text.hpp"

namespace zorv::server_lists {
namespace {

// None means go on to the body. The size counts for 2xx replies alone, so an oversized 404 is
// still an invalid link.
std::optional<ListCode> judge_status(const api::TextReply& reply) {
  if (reply.status >= 200 && reply.status <= 299) {
    if (reply.too_large) return ListCode::kTooLarge;
    return std::nullopt;
  }
  switch (reply.status) {
    case 401:
    case 403:
    case 404:
    case 410:
      return ListCode::kInvalidLink;
    default:
      return ListCode::kUnreachable;
  }
}

// The body's text as lines are read from it: plain links as they are, anything else decoded.
std::optional<std::string> list_text(std::string_view body) {
  body = text::without_byte_order_mark(body);
  const std::string_view trimmed = text::trim(body);
  // Has to come before the "://" search: an HTML page usually holds links and would pass as a
  // plain list.
  if (trimmed.starts_with('<')) return std::nullopt;
  // An empty body is a valid list with no entries, not a failure.
  if (trimmed.empty() || trimmed.find("://") != std::string_view::npos) return std::string(trimmed);
  return decode_list_base64(trimmed);
}

// The desktop mapping never looks names up; an unresolved name would still be a fine entry.
bool maps(const nlohmann::json& payload) {
  const std::optional<mapper::MapperError> error = mapper::try_map_envelope(payload);
  // An unresolved name counts as mapped; other mapper errors make the line a skipped one.
  return !error || error->kind == mapper::MapperErrorKind::kUnresolved;
}

void take_line(std::string_view line, store::ParsedServerList& list) {
  importer::ImportResult imported = importer::import_config(line);
  // The import result is tested first because the later conditions read through it. Past the limit
  // the lines are still walked, so that skipped counts them.
  if (!imported || list.entries.size() >= kMaxListEntries || imported->requires_credentials ||
      !maps(imported->payload)) {
    ++list.skipped;
    return;
  }
  list.entries.push_back(std::move(*imported));
}

void take_lines(std::string_view text, store::ParsedServerList& list) {
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim(line);
    // Blank lines and comments are left out before take_line, so they do not count as skipped.
    if (line.empty() || line.starts_with('#')) continue;
    take_line(line, list);
  }
}

void read_headers(const std::vector<api::HttpHeader>& headers, store::ParsedServerList& list) {
  const auto value = [&headers](std::string_view name) { return api::find_header(headers, name); };
  // A header that was not sent leaves its field as the new list has it.
  if (auto title = value("profile-title")) list.title = read_list_title(*title);
  if (auto userinfo = value("subscription-userinfo")) list.expires_at = read_list_expiry(*userinfo);
  if (auto access = value("zorv-access")) list.access = read_list_access(*access);
  if (auto tiers = value("zorv-node-tiers")) list.node_tiers = read_node_tiers(*tiers);
  if (auto selection = value("zorv-node-selection")) list.node_selection = read_node_selection(*selection);
}

}  // namespace

ListResult parse_server_list(const api::TextReply& reply) {
  if (auto refused = judge_status(reply)) return *refused;
  if (!text::is_valid_utf8(reply.body)) return ListCode::kUnreadable;
  const std::optional<std::string> text = list_text(reply.body);
  if (!text) return ListCode::kUnreadable;
  store::ParsedServerList list;
  take_lines(*text, list);
  read_headers(reply.headers, list);
  return list;
}

}  // namespace zorv::server_lists
