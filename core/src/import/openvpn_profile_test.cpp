/*
 * Runs complete profile texts through import_openvpn_profile and checks the preview, the payload
 * or the error that comes back, so reader, directive policy and payload builder are exercised
 * together. One test compares a full payload; the others are tables of cases that share a loop and
 * vary one aspect each: remotes and names, credentials and wrapping, or refusals. The profiles are
 * put together from small strings and the block helper, and a case adds just enough trust and
 * authentication to reach the check it is about.
 */
#include <gtest/gtest.h>

#include "import/handlers.hpp"

namespace zorv::importer {
namespace {

using Json = nlohmann::json;
using C = ImportErrorCode;

// Builds one inline block with its tags. Without a body it gets PEM boundaries, which is what the
// importer looks for, and the block's own name inside, so "ca" holds "MIIBca" and a mix-up between
// blocks would show in the payload. Pass a body to test text without boundaries.
std::string block(std::string_view name, std::string_view body = "") {
  const std::string text =
      body.empty() ? "-----BEGIN X-----\nMIIB" + std::string(name) + "\n-----END X-----" : std::string(body);
  return "<" + std::string(name) + ">\n" + text + "\n</" + std::string(name) + ">\n";
}

// There is a tls-auth block but no tls-auth directive, so the wrapping type has to come from the
// block and its direction from the key-direction line.
const std::string kClientProfile =
    "client\ndev tun\nproto udp\nremote vpn.example.com 1194\nnobind\n"
    "remote-cert-tls server\nkey-direction 1\n" +
    block("ca") + block("cert") + block("key") + block("tls-auth");

// The whole payload is compared, so an unexpected extra key fails as well as a missing one. The
// lines "client", "dev tun" and "nobind" must neither add a key nor turn up among the ignored
// parameters.
TEST(ImportOpenvpnProfile, ClientProfileWithBlocks) {
  auto preview = import_openvpn_profile(kClientProfile, "profiles/office.ovpn");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->transport, PayloadTransport::kOpenvpn);
  EXPECT_EQ(preview->protocol_display_name, "OpenVPN");
  // The folder and the extension of "profiles/office.ovpn" are both dropped.
  EXPECT_EQ(preview->suggested_name, "office");
  EXPECT_EQ(preview->endpoint_label, "vpn.example.com:1194");
  // The profile has a certificate and key and no auth-user-pass line, so nothing is left to ask
  // the user.
  EXPECT_FALSE(preview->requires_credentials);
  EXPECT_FALSE(preview->insecure_tls);
  EXPECT_TRUE(preview->ignored_parameters.empty());
  const Json expected = {{"transport", "OPENVPN"},
                         {"config",
                          {{"transport", "OPENVPN"},
                           {"protocol", "openvpn"},
                           {"server", {{"host", "vpn.example.com"}, {"port", 1194}, {"ipv6Ready", false}}},
                           {"endpoint",
                            {{"server", "vpn.example.com"},
                             {"server_port", 1194},
                             {"network", "udp"},
                             {"tls",
                              {{"certificate", "-----BEGIN X-----\nMIIBca\n-----END X-----"},
                               {"client_certificate", "-----BEGIN X-----\nMIIBcert\n-----END X-----"},
                               {"client_key", "-----BEGIN X-----\nMIIBkey\n-----END X-----"},
                               {"remote_certificate_tls", "server"},
                               {"control_wrap",
                                {{"type", "tls_auth"},
                                 {"key", "-----BEGIN X-----\nMIIBtls-auth\n-----END X-----"},
                                 {"direction", "client"}}}}}}}}}};
  EXPECT_EQ(preview->payload, expected);
}

TEST(ImportOpenvpnProfile, RemotesPortsAndNames) {
  // The least that passes the trust and authentication checks, so that these cases differ only in
  // remotes, ports and file names.
  const std::string trust = block("ca") + "auth-user-pass\n";
  struct Case {
    std::string_view name;
    std::string profile;
    std::optional<std::string_view> file_name;
    // The last field is the dumped endpoint without "tls". The dump sorts object keys by name, so
    // expected strings must have "network" before "server" and "server" before "server_port".
    std::string_view label, suggested, endpoint_servers;
  };
  // In the first case "proto" and "port" follow the remotes: the first and third take tcp and
  // 1195, while the second keeps its own 443 and its "tcp-client" comes out as "tcp". The second
  // case has no port line, so its second remote falls back to 1194, and the name ".ovpn" stays
  // whole. The last case shows that the label puts an IPv6 host in brackets while the suggested
  // name does not.
  const Case cases[] = {
      {"three remotes with a global proto",
       "remote a.example.com\nremote b.example.com 443 tcp-client\nremote 192.0.2.9\nproto tcp\nport 1195\n" + trust,
       std::nullopt, "a.example.com:1195 +2", "OpenVPN a.example.com",
       R"({"network":"tcp","servers":[{"network":"tcp","server":"a.example.com","server_port":1195},)"
       R"({"network":"tcp","server":"b.example.com","server_port":443},)"
       R"({"network":"tcp","server":"192.0.2.9","server_port":1195}]})"},
      {"two remotes without proto", "remote a.example.com 1\nremote b.example.com\n" + trust, ".ovpn",
       "a.example.com:1 +1", ".ovpn",
       R"({"servers":[{"server":"a.example.com","server_port":1},{"server":"b.example.com","server_port":1194}]})"},
      {"remote's own protocol", "remote vpn.example.com 443 TCP-CLIENT\n" + trust, "dir/My VPN.OVPN",
       "vpn.example.com:443", "My VPN", R"({"network":"tcp","server":"vpn.example.com","server_port":443})"},
      {"port anywhere, ipv6 host", "remote 2001:db8::1\n" + trust + "rport 443\n", std::nullopt, "[2001:db8::1]:443",
       "OpenVPN 2001:db8::1", R"({"server":"2001:db8::1","server_port":443})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_openvpn_profile(c.profile, c.file_name);
    // A failed ASSERT leaves the whole test, not just this round, so later cases do not run; the
    // trace above names the case at fault.
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->endpoint_label, c.label);
    EXPECT_EQ(preview->suggested_name, c.suggested);
    // This is a copy, so erasing "tls" from it leaves the payload intact for the checks below.
    Json endpoint = preview->payload["config"]["endpoint"];
    endpoint.erase("tls");
    EXPECT_EQ(endpoint.dump(), c.endpoint_servers);
    // The payload's own server is the first remote, with its resolved port.
    const Json& first = endpoint.contains("servers") ? endpoint["servers"][0] : endpoint;
    EXPECT_EQ(preview->payload["config"]["server"]["host"], first["server"]);
    EXPECT_EQ(preview->payload["config"]["server"]["port"], first["server_port"]);
  }
}

// Each case looks at one place in the payload as well as at requires_credentials, which keeps the
// expected text short. An empty check_value means that the path must be absent.
TEST(ImportOpenvpnProfile, CredentialsTrustAndWrapping) {
  const std::string remote = "remote vpn.example.com\n";
  // The value has to come back unchanged, as the single element of an array.
  const std::string fingerprint = "peer-fingerprint " + std::string(64, 'a') + "\n";
  struct Case {
    std::string_view name;
    std::string profile;
    bool requires_credentials;
    std::string_view check_path, check_value;  // one JSON pointer into the payload and its dump
  };
  // Several cases set two sources against each other: an inline block over the directive's file
  // argument, an extended key usage over remote-cert-tls, and an explicit allow-compression over
  // the default. With key-direction 0 the tls-auth direction is "server", where 1 gave "client"
  // above; the tls-crypt case compares the whole object to show that no direction is added.
  const Case cases[] = {
      {"credentials directive only", remote + block("ca") + "auth-user-pass\n", true, "/config/endpoint/username", ""},
      {"inline credentials win over the directive",
       remote + block("ca") + "auth-user-pass creds.txt\n" + block("auth-user-pass", "alice\ns3cret\nextra"), false,
       "/config/endpoint/password", R"("s3cret")"},
      {"fingerprint is enough trust", remote + fingerprint + block("cert") + block("key"), false,
       "/config/endpoint/tls/peer_fingerprint",
       R"(["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"])"},
      {"key-direction gives the tls-auth direction",
       remote + block("ca") + "auth-user-pass\nkey-direction 0\ntls-auth\n" + block("tls-auth"), true,
       "/config/endpoint/tls/control_wrap/direction", R"("server")"},
      {"tls-crypt never carries a direction",
       remote + block("ca") + "auth-user-pass\nkey-direction 0\n" + block("tls-crypt"), true,
       "/config/endpoint/tls/control_wrap",
       R"({"key":"-----BEGIN X-----\nMIIBtls-crypt\n-----END X-----","type":"tls_crypt"})"},
      {"eku replaces remote-cert-tls",
       remote + block("ca") + "auth-user-pass\nremote-cert-tls server\nremote-cert-eku x\n", true,
       "/config/endpoint/tls",
       R"({"certificate":"-----BEGIN X-----\nMIIBca\n-----END X-----","remote_certificate_eku":"x"})"},
      {"compression allows asym", remote + block("ca") + "auth-user-pass\ncomp-lzo\n", true,
       "/config/endpoint/allow_compression", R"("asym")"},
      {"comp-lzo no adds nothing", remote + block("ca") + "auth-user-pass\ncomp-lzo no\ncompress stub\n", true,
       "/config/endpoint/allow_compression", ""},
      {"explicit allow-compression kept", remote + block("ca") + "auth-user-pass\ncompress lz4\nallow-compression no\n",
       true, "/config/endpoint/allow_compression", R"("no")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_openvpn_profile(c.profile, std::nullopt);
    // On failure this prints the error's code and detail, since the case name alone would not tell
    // which check refused the profile.
    ASSERT_TRUE(preview) << static_cast<int>(preview.error().code) << " " << preview.error().detail.value_or("");
    EXPECT_EQ(preview->requires_credentials, c.requires_credentials);
    const Json::json_pointer pointer{std::string(c.check_path)};
    if (c.check_value.empty()) {
      EXPECT_FALSE(preview->payload.contains(pointer));
    } else {
      ASSERT_TRUE(preview->payload.contains(pointer));
      // The dump keeps the quotes of a string, so the expected text R"("no")" would not match a
      // boolean.
      EXPECT_EQ(preview->payload.at(pointer).dump(), c.check_value);
    }
  }
}

TEST(ImportOpenvpnProfile, IgnoredParameters) {
  auto preview =
      import_openvpn_profile("remote vpn.example.com\nup /etc/up.sh\nfancy-option 1\ndown x\nfancy-option 2\n" +
                                 block("ca") + "auth-user-pass\n",
                             std::nullopt);
  ASSERT_TRUE(preview);
  // The repeated option is listed once. "up" and "down" merge into a single "scripts" entry, which
  // comes last although "up" stands first in the profile.
  EXPECT_EQ(preview->ignored_parameters, (std::vector<std::string>{"fancy-option", "scripts"}));
}

// Each case must fail with the given error. A detail in angle brackets points to a block, one
// without them to a directive.
TEST(ImportOpenvpnProfile, Refusals) {
  const std::string remote = "remote vpn.example.com\n";
  const std::string ca = block("ca");
  struct Case {
    std::string_view name;
    std::string profile;
    ImportError want;
  };
  // Some cases fix the order of the checks. An open quote on the last line wins over the earlier
  // "dev tap", because the text is read in full before directives are applied, and a missing
  // remote wins over a bad ca block. In the empty password case the blank second line must be
  // refused, not skipped in favour of the "x" below it.
  const Case cases[] = {
      {"tap device", "dev tap\n" + remote + ca, import_error(C::UNSUPPORTED_OPTION, "dev tap")},
      {"ca from a file", "ca ca.crt\n" + remote, import_error(C::UNSUPPORTED_OPTION, "ca file")},
      {"server side proto", "proto tcp-server\n" + remote, import_error(C::UNSUPPORTED_OPTION, "proto tcp-server")},
      {"unclosed ca", remote + "<ca>\n-----BEGIN X-----", import_error(C::MALFORMED, "<ca>")},
      {"syntax error after a bad directive", "dev tap\n" + remote + "up \"x", import_error(C::MALFORMED)},
      {"no remote before any block check", "client\n" + block("ca", "garbage"),
       import_error(C::MISSING_FIELD, "remote")},
      {"no trust", remote + block("cert") + block("key"), import_error(C::MISSING_FIELD, "<ca>")},
      {"ca without PEM", remote + block("ca", "garbage"), import_error(C::INVALID_VALUE, "<ca>")},
      {"cert without PEM", remote + ca + block("cert", "xx") + block("key"), import_error(C::INVALID_VALUE, "<cert>")},
      {"cert alone", remote + ca + block("cert"), import_error(C::MISSING_FIELD, "<key>")},
      {"key alone", remote + ca + block("key"), import_error(C::MISSING_FIELD, "<cert>")},
      {"no way to authenticate", remote + ca, import_error(C::MISSING_FIELD, "<cert>")},
      {"one-line credentials", remote + ca + block("auth-user-pass", "alice"),
       import_error(C::INVALID_VALUE, "<auth-user-pass>")},
      {"empty password line", remote + ca + block("auth-user-pass", "alice\n\n\nx"),
       import_error(C::INVALID_VALUE, "<auth-user-pass>")},
      {"wrong wrapping block", remote + ca + "auth-user-pass\ntls-crypt [inline]\n" + block("tls-auth"),
       import_error(C::MALFORMED, "<tls-auth>")},
      {"wrapping block without PEM", remote + ca + "auth-user-pass\n" + block("tls-crypt-v2", "zz"),
       import_error(C::INVALID_VALUE, "<tls-crypt-v2>")},
      {"wrapping directive without block", remote + ca + "auth-user-pass\ntls-crypt-v2 [inline]\n",
       import_error(C::MISSING_FIELD, "<tls-crypt-v2>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_openvpn_profile(c.profile, std::nullopt);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), c.want);
  }
}

}  // namespace
}  // namespace zorv::importer
