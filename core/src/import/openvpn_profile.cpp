// OpenVPN client profiles become the options of sing-box's OpenVPN endpoint: the syntax reader
// gives directives and inline blocks, the directive policy fills a ProfileState, and this file
// checks the inline material (trust, client identity, credentials, control-channel key) and
// builds the payload. Errors name directives or blocks only, never key material or passwords.
#include "import/config_payload.hpp"
#include "import/display_text.hpp"
#include "import/file_stem.hpp"
#include "import/handlers.hpp"
#include "import/openvpn_policy.hpp"
#include "import/openvpn_syntax.hpp"
#include "import/reader_error_reply.hpp"
#include "import/text_lines.hpp"

namespace zorv::importer {
namespace {

using Json = nlohmann::json;

// A remote after the profile-wide fallbacks: the port is settled, while an empty network means
// that neither the remote nor the profile names a protocol, and then no "network" key is written
// for it.
struct ResolvedRemote {
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> network;
};

// The angle brackets set a block's error apart from a directive's: a missing block reads "<ca>", a
// missing directive plain "remote".
ImportError block_error(ImportErrorCode code, std::string_view block) {
  return import_error(code, "<" + std::string(block) + ">");
}

// Absent block: none. Present: its text when it holds a PEM boundary, else INVALID_VALUE "<name>".
ImportResultOf<std::optional<std::string>> read_pem_block(const InlineBlocks& blocks, std::string_view name) {
  const auto it = blocks.find(name);
  if (it == blocks.end()) return std::optional<std::string>{};
  if (it->second.find("-----BEGIN") == std::string::npos) return block_error(ImportErrorCode::INVALID_VALUE, name);
  return std::optional<std::string>{it->second};
}

// Must run after the last directive has been applied, because a "port" or "proto" line may follow
// the remotes it serves: "remote a" and later "port 1195" resolve to port 1195. A value on the
// remote itself wins. The profile's order is kept, and the first entry later supplies the label
// and the payload's server.
std::vector<ResolvedRemote> resolve_remotes(const ProfileState& state) {
  std::vector<ResolvedRemote> resolved;
  for (const OpenVpnRemote& remote : state.remotes) {
    resolved.push_back(
        {remote.host, remote.port.value_or(state.default_port), remote.proto ? remote.proto : state.global_proto});
  }
  return resolved;
}

// A single remote is written flat into the endpoint, several go into a "servers" array. The caller
// has already refused an empty list.
void write_servers(const ProfileState& state, const std::vector<ResolvedRemote>& remotes, Json& endpoint) {
  if (remotes.size() == 1) {
    endpoint["server"] = remotes[0].host;
    endpoint["server_port"] = remotes[0].port;
    if (remotes[0].network) endpoint["network"] = *remotes[0].network;
    return;
  }
  Json servers = Json::array();
  for (const ResolvedRemote& remote : remotes) {
    Json server = {{"server", remote.host}, {"server_port", remote.port}};
    if (remote.network) server["network"] = *remote.network;
    servers.push_back(std::move(server));
  }
  endpoint["servers"] = std::move(servers);
  // Only the profile-wide protocol belongs at this level; one set by a single remote stays in that
  // remote's entry.
  if (state.global_proto) endpoint["network"] = *state.global_proto;
}

// Trust in the server and the client's certificate, into `tls`.
ImportStatus read_certificates(const InlineBlocks& blocks, Json& tls, bool& has_cert) {
  auto ca = read_pem_block(blocks, "ca");
  if (!ca) return ca.error();
  // The outer star opens the optional inside the result. No block is not yet an error, since a
  // fingerprint that the directives left in `tls` is enough trust on its own.
  if (*ca) tls["certificate"] = std::move(**ca);
  if (!tls.contains("certificate") && !tls.contains("peer_fingerprint")) {
    return block_error(ImportErrorCode::MISSING_FIELD, "ca");
  }
  auto cert = read_pem_block(blocks, "cert");
  if (!cert) return cert.error();
  auto key = read_pem_block(blocks, "key");
  if (!key) return key.error();
  if (*cert && !*key) return block_error(ImportErrorCode::MISSING_FIELD, "key");
  if (*key && !*cert) return block_error(ImportErrorCode::MISSING_FIELD, "cert");
  // The two checks above let certificate and key through only as a pair, so this flag answers for
  // both and the key can be dereferenced below.
  has_cert = cert->has_value();
  if (has_cert) {
    tls["client_certificate"] = std::move(**cert);
    tls["client_key"] = std::move(**key);
  }
  return {};
}

// Inline credentials go into the endpoint; otherwise the result says whether the user must
// still give a user name and password.
ImportResultOf<bool> read_credentials(const InlineBlocks& blocks, const ProfileState& state, bool has_cert,
                                      Json& endpoint) {
  const auto block = blocks.find("auth-user-pass");
  if (block == blocks.end()) {
    // Without a certificate, a credentials block or the directive there is no way to authenticate.
    // A certificate together with the bare directive still makes the user supply credentials.
    if (!has_cert && !state.credentials_directive) return block_error(ImportErrorCode::MISSING_FIELD, "cert");
    return state.credentials_directive;
  }
  const std::vector<std::string_view> lines = split_text_lines(block->second);
  // The first line is the user name, the second the password, and further lines are ignored. The
  // reader has trimmed each line, so a line of spaces counts as empty here.
  if (lines.size() < 2 || lines[0].empty() || lines[1].empty()) {
    return block_error(ImportErrorCode::INVALID_VALUE, "auth-user-pass");
  }
  endpoint["username"] = std::string(lines[0]);
  endpoint["password"] = std::string(lines[1]);
  return false;
}

ImportStatus read_control_wrap(const InlineBlocks& blocks, const ProfileState& state, Json& tls) {
  // A direction given with the wrapping directive wins over the separate key-direction.
  const std::optional<std::string>& direction = state.wrap_direction ? state.wrap_direction : state.key_direction;
  constexpr std::pair<std::string_view, std::string_view> kWraps[] = {
      {"tls-auth", "tls_auth"}, {"tls-crypt", "tls_crypt"}, {"tls-crypt-v2", "tls_crypt_v2"}};
  for (const auto& [block_name, type] : kWraps) {
    const auto block = blocks.find(block_name);
    if (block == blocks.end()) continue;
    if (block->second.find("-----BEGIN") == std::string::npos) {
      return block_error(ImportErrorCode::INVALID_VALUE, block_name);
    }
    // With a wrapping directive, a block of another type is refused; without one, the block alone
    // decides the type.
    if (state.wrap_type && *state.wrap_type != type) return block_error(ImportErrorCode::MALFORMED, block_name);
    Json wrap = {{"type", type}, {"key", block->second}};
    if (type == "tls_auth" && direction) wrap["direction"] = *direction;
    tls["control_wrap"] = std::move(wrap);
  }
  if (state.wrap_type && !tls.contains("control_wrap")) {
    std::string tag = *state.wrap_type;
    // Types are spelled with underscores and blocks with hyphens, so "tls_crypt_v2" is reported as
    // "<tls-crypt-v2>".
    for (char& c : tag) c = c == '_' ? '-' : c;
    return block_error(ImportErrorCode::MISSING_FIELD, tag);
  }
  return {};
}

}  // namespace

// The order of the steps decides which error is reported when several apply: syntax, directives in
// profile order, remotes, certificates, credentials, then control wrapping. Nothing is returned in
// part; the first failure ends the import.
ImportResult import_openvpn_profile(std::string_view text, std::optional<std::string_view> file_name) {
  auto lines = read_profile_lines(text);
  if (!lines) return to_import_error(lines.error());
  ProfileState state;
  for (const OpenVpnDirective& directive : lines->directives) {
    if (auto r = apply_openvpn_directive(state, directive); !r) return to_import_error(r.error());
  }
  if (state.remotes.empty()) return import_error(ImportErrorCode::MISSING_FIELD, "remote");
  const std::vector<ResolvedRemote> remotes = resolve_remotes(state);

  // Only these two members are moved out; the helpers below still read the other fields of
  // `state`.
  Json endpoint = std::move(state.options);
  Json tls = std::move(state.tls);
  write_servers(state, remotes, endpoint);
  bool has_cert = false;
  if (auto r = read_certificates(lines->blocks, tls, has_cert); !r) return r.error();
  auto requires_credentials = read_credentials(lines->blocks, state, has_cert, endpoint);
  if (!requires_credentials) return requires_credentials.error();
  if (auto r = read_control_wrap(lines->blocks, state, tls); !r) return r.error();
  // Resolved once all directives are in, so the usage given by remote_certificate_eku wins
  // whichever line came first.
  if (tls.contains("remote_certificate_eku")) tls.erase("remote_certificate_tls");
  // A value set by the profile is kept: "compress lz4" with "allow-compression no" stays "no".
  if (state.compression_on && !endpoint.contains("allow_compression")) endpoint["allow_compression"] = "asym";
  endpoint["tls"] = std::move(tls);

  ImportPreview preview;
  preview.ignored_parameters = std::move(state.ignored);
  // However many script directives there were, they add one entry, after the named ones.
  if (state.scripts_seen) preview.ignored_parameters.push_back("scripts");
  preview.transport = PayloadTransport::kOpenvpn;
  preview.protocol_display_name = "OpenVPN";
  preview.requires_credentials = *requires_credentials;
  const ResolvedRemote& first = remotes.front();
  std::optional<std::string> name;
  if (file_name) name = clean_display_name(file_stem(*file_name));
  // Without a usable file name the first host names the profile, as in "OpenVPN a.example.com".
  preview.suggested_name = name ? *name : "OpenVPN " + first.host;
  preview.endpoint_label = format_endpoint_label(first.host, first.port);
  // Counts the remotes beyond the first: three remotes give "a.example.com:1195 +2".
  if (remotes.size() > 1) preview.endpoint_label += " +" + std::to_string(remotes.size() - 1);
  Json config = {{"transport", "OPENVPN"},
                 {"protocol", "openvpn"},
                 {"server", {{"host", first.host}, {"port", first.port}, {"ipv6Ready", false}}},
                 {"endpoint", std::move(endpoint)}};
  preview.payload = make_config_payload(PayloadTransport::kOpenvpn, std::move(config));
  return preview;
}

}  // namespace zorv::importer
