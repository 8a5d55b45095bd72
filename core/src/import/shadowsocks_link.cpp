// ss:// links in the plain form (cipher and password, clear or base64, before "@") and the older
// form (one base64 text of "cipher:password@host:port"). Both are rewritten into a link that the
// common splitter takes apart.
#include <algorithm>
#include <array>

#include "import/base64_lenient.hpp"
#include "import/handlers.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

constexpr std::size_t kShadowsocksSchemeLength = 5;  // "ss://" in any letter case

// AEAD and 2022 ciphers only: the stream ciphers and "none" are unsafe or unsupported by the tunnel.
constexpr std::array<std::string_view, 8> kCiphers = {"aes-128-gcm",
                                                      "aes-192-gcm",
                                                      "aes-256-gcm",
                                                      "chacha20-ietf-poly1305",
                                                      "xchacha20-ietf-poly1305",
                                                      "2022-blake3-aes-128-gcm",
                                                      "2022-blake3-aes-256-gcm",
                                                      "2022-blake3-chacha20-poly1305"};

constexpr std::array<std::string_view, 1> kShadowsocksKeys = {"plugin"};

std::string percent_encode_credentials(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == ':' || c == '_' || c == '~';
    if (kept) {
      out.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

// The older form carries no "@" in clear: decode it and write it as a plain-form link, the
// credentials escaped so that a password holding "@", "/" or "%" survives the splitter.
std::string rewrite_older_form(std::string_view line) {
  const std::string_view rest = line.substr(std::min(line.size(), kShadowsocksSchemeLength));
  const std::size_t hash = rest.find('#');
  const std::string_view body = rest.substr(0, hash);
  const std::string_view name_part = hash == std::string_view::npos ? std::string_view{} : rest.substr(hash);
  if (body.find('@') != std::string_view::npos) return std::string(line);

  const std::size_t question = body.find('?');
  const std::string_view encoded = body.substr(0, question);
  const std::string_view query_part = question == std::string_view::npos ? std::string_view{} : body.substr(question);
  const auto decoded = decode_base64_lenient(encoded);
  if (!decoded || !text::is_valid_utf8(*decoded)) return std::string(line);
  const std::size_t at = decoded->rfind('@');
  if (at == std::string::npos) return std::string(line);

  std::string link = "ss://";
  link += percent_encode_credentials(std::string_view(*decoded).substr(0, at));
  link += decoded->substr(at);
  link += query_part;
  link += name_part;
  return link;
}

// Base64 user information may hold "/", which the splitter would take for the start of a path.
std::string escape_slashes_in_user_info(std::string_view link) {
  const std::string_view rest = link.substr(std::min(link.size(), kShadowsocksSchemeLength));
  const std::string_view authority = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(link);
  std::string out = "ss://";
  for (char c : authority.substr(0, at)) {
    if (c == '/') {
      out += "%2F";
    } else {
      out.push_back(c);
    }
  }
  out += rest.substr(at);
  return out;
}

// "cipher:password", in clear or as base64.
std::string credentials_text(const std::string& user_info) {
  if (user_info.find(':') != std::string::npos) return user_info;
  if (auto decoded = decode_base64_lenient(user_info); decoded && text::is_valid_utf8(*decoded)) {
    return std::move(*decoded);
  }
  return user_info;
}

}  // namespace

ImportResult import_shadowsocks_link(std::string_view line) {
  auto link = split_share_link(escape_slashes_in_user_info(rewrite_older_form(line)));
  if (!link) return std::move(link).error();

  // Plug-ins wrap the traffic in another protocol that the tunnel does not run.
  if (has_non_blank(link->query, "plugin")) {
    const std::string_view plugin = *query_value(link->query, "plugin");
    return import_error(UNSUPPORTED_OPTION, "plugin=" + std::string(plugin.substr(0, plugin.find(';'))));
  }

  if (!link->user_info || link->user_info->empty()) return import_error(MISSING_FIELD, "method");
  const std::string credentials = credentials_text(*link->user_info);
  const std::size_t colon = credentials.find(':');
  if (colon == std::string::npos) return import_error(MISSING_FIELD, "password");
  if (colon == 0) return import_error(MISSING_FIELD, "method");
  const std::string method = text::to_ascii_lower(std::string_view(credentials).substr(0, colon));
  if (!text::is_one_of(method, kCiphers)) {
    return import_error(UNSUPPORTED_OPTION, "method=" + method);
  }
  std::string password = credentials.substr(colon + 1);
  if (password.empty()) return import_error(MISSING_FIELD, "password");
  if (!link->port) return import_error(MISSING_FIELD, "port");

  nlohmann::json config = {
      {"method", method},           {"password", std::move(password)},
      {"protocol", "shadowsocks"},  {"server", {{"host", link->host}, {"ipv6Ready", false}, {"port", *link->port}}},
      {"transport", "SHADOWSOCKS"},
  };
  return finish_link_import(*link, PayloadTransport::kShadowsocks, std::move(config), *link->port,
                            collect_known_params({kShadowsocksKeys}), false);
}

}  // namespace zorv::importer
