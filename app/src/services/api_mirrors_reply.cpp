/*
 * Decides whether a mirror announcement can be used and extracts its origins. Status, size and
 * schema are checked first, then each text is normalised and collected in reply order.
 */
#include "services/api_mirrors_reply.hpp"

#include "api/api_origins.hpp"
#include "json/json_guard.hpp"
#include "services/reply_members.hpp"

namespace zorv::services {
namespace {

// As for every reply of the service: deeper documents are refused unparsed.
constexpr std::size_t kMirrorsMaxDepth = 128;

}  // namespace

std::optional<std::vector<std::string>> read_api_mirrors_reply(const api::HttpResponse& response) {
  if (!is_success(response.status) || response.body_error || response.body_too_large ||
      response.body.size() > kMirrorsBodyLimitBytes) {
    return std::nullopt;
  }
  const auto body = json::parse_json_text(response.body, kMirrorsMaxDepth);
  // integer_value gives an empty optional for a non-integer, which also differs from 1, so a
  // missing version is refused here too.
  if (!body || !body->is_object() || integer_value(member(*body, "schemaVersion")) != 1) return std::nullopt;
  const nlohmann::json& origins = member(*body, "origins");
  if (!origins.is_array()) return std::nullopt;

  std::vector<std::string> list;
  for (const nlohmann::json& element : origins) {
    if (!element.is_string()) continue;
    if (auto origin = api::normalize_origin(element.get_ref<const std::string&>())) list.push_back(std::move(*origin));
    // Tested after each element, so a ninth usable origin rejects the whole reply instead of
    // truncating it; dropped elements do not count.
    if (list.size() > kMaxAnnouncedOrigins) return std::nullopt;
  }
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace zorv::services
