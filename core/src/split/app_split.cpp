#include "split/app_split.hpp"

#include "split/app_path.hpp"
#include "split/probe_hosts.hpp"

namespace zorv::split {
namespace {

constexpr std::string_view kRegexSpecials = "\\.+*?()|[]{}^$";

nlohmann::json make_rule(std::string_view match_key, nlohmann::json::array_t values, std::string_view outbound,
                         bool with_port) {
  nlohmann::json rule = nlohmann::json::object();
  rule[std::string(match_key)] = std::move(values);
  rule["outbound"] = outbound;
  if (with_port) rule["port"] = nlohmann::json::array({kTelegramDirectPort});
  return rule;
}

nlohmann::json make_probe_rule(std::string_view outbound) {
  nlohmann::json::array_t hosts;
  for (const TunnelProbeTarget& target : kTunnelProbeTargets) hosts.emplace_back(target.host);
  nlohmann::json rule = nlohmann::json::object();
  rule["domain"] = std::move(hosts);
  rule["outbound"] = outbound;
  return rule;
}

}  // namespace

std::string escape_path_regex(std::string_view directory_path) {
  std::string pattern = "^";
  pattern.reserve(directory_path.size() + 8);
  for (char c : directory_path) {
    if (kRegexSpecials.find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::vector<nlohmann::json> build_app_rules(const std::vector<helper_protocol::SplitApp>& apps,
                                            std::string_view outbound, bool with_port) {
  nlohmann::json::array_t patterns;
  nlohmann::json::array_t paths;
  for (const helper_protocol::SplitApp& app : apps) {
    if (app.path.ends_with('/')) {
      patterns.emplace_back(escape_path_regex(app.path));
    } else {
      paths.emplace_back(app.path);
    }
  }
  std::vector<nlohmann::json> rules;
  if (!patterns.empty()) rules.push_back(make_rule("process_path_regex", std::move(patterns), outbound, with_port));
  if (!paths.empty()) rules.push_back(make_rule("process_path", std::move(paths), outbound, with_port));
  return rules;
}

Result<void, mapper::MapperError> apply_app_split(nlohmann::json& document,
                                                  const std::vector<helper_protocol::SplitApp>& apps) {
  if (apps.size() > kMaxSplitApps) return mapper::MapperError::invalid_field("split.apps");
  for (const helper_protocol::SplitApp& app : apps) {
    if (!is_valid_app_path(app.path)) return mapper::MapperError::invalid_field("split.path");
  }
  if (apps.empty()) return {};
  if (!document.is_object()) return mapper::MapperError::invalid_field("route");
  const auto route = document.find("route");
  if (route == document.end() || !route->is_object()) return mapper::MapperError::invalid_field("route");
  const auto final_member = route->find("final");
  if (final_member == route->end() || !final_member->is_string() ||
      final_member->get_ref<const std::string&>().empty() ||
      final_member->get_ref<const std::string&>() == kDirectOutbound) {
    return mapper::MapperError::invalid_field("route.final");
  }
  const std::string tunnel = final_member->get<std::string>();

  nlohmann::json::array_t rules;
  if (const auto existing = route->find("rules"); existing != route->end() && existing->is_array()) {
    rules = existing->get<nlohmann::json::array_t>();
  }
  rules.push_back(make_probe_rule(tunnel));
  std::vector<helper_protocol::SplitApp> telegram_apps;
  for (const helper_protocol::SplitApp& app : apps) {
    if (app.telegram) telegram_apps.push_back(app);
  }
  for (nlohmann::json& rule : build_app_rules(telegram_apps, kDirectOutbound, true)) rules.push_back(std::move(rule));
  for (nlohmann::json& rule : build_app_rules(apps, tunnel, false)) rules.push_back(std::move(rule));

  (*route)["rules"] = std::move(rules);
  (*route)["final"] = kDirectOutbound;
  (*route)["find_process"] = true;
  return {};
}

}  // namespace zorv::split
