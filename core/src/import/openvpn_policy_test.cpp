/*
 * Runs short profile texts through the line reader and the directive rules, then checks the
 * finished ProfileState or the error. Two table-driven tests cover the values written to options
 * and tls and the inputs that are refused, while the others look at connection fields, the
 * compression flag, unknown names and scripts. Every profile starts from a fresh state, so order
 * effects appear only where one profile holds several lines.
 */
#include "import/openvpn_policy.hpp"

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

// Stops at the first error, and the half-filled state is lost with it. Reader errors and rule
// errors come back through the same type, so a test does not see which stage refused the profile.
Result<ProfileState, ReaderError> apply_all(std::string_view profile) {
  auto lines = read_profile_lines(profile);
  if (!lines) return lines.error();
  ProfileState state;
  for (const OpenVpnDirective& d : lines->directives) {
    if (auto r = apply_openvpn_directive(state, d); !r) return r.error();
  }
  return state;
}

// Comparing whole objects also proves that nothing extra was written: "{}" in a column means that
// object stayed empty.
TEST(ApplyOpenVpnDirective, EndpointOptions) {
  struct Case {
    // options and tls are compact JSON text. nlohmann::json keeps object keys sorted, so the
    // expected text must list them alphabetically, whatever the order of the lines in the profile.
    std::string_view name, profile, options, tls;
  };
  // Some rows test two things in one profile. "tun-mtu 576" must be accepted before "+65535"
  // replaces it, so that row covers both ends of the range. "reneg-bytes" uses the largest 64-bit
  // value, and "mssfix 4294967296" is one past 32 bits and must give the default 1492.
  const Case cases[] = {
      {"no effect", "client\nverb 3\nnobind\ndhcp-option DNS 1.1.1.1", "{}", "{}"},
      {"switches", "remote-random x\nroute-nopull\nblock-ipv6",
       R"({"block_ipv6":true,"remote_random":true,"route_no_pull":true})", "{}"},
      {"enumerations lower-cased",
       "auth-retry NoInteract\ntopology SUBNET\nremote-cert-tls Server\ntls-cert-profile insecure",
       R"({"auth_retry":"nointeract","topology":"subnet"})",
       R"({"certificate_profile":"insecure","remote_certificate_tls":"server"})"},
      {"later directive replaces", "topology p2p\ntopology net30", R"({"topology":"net30"})", "{}"},
      {"ciphers upper-cased, empty pieces kept",
       "data-ciphers aes-256-gcm::CHACHA20-POLY1305\ncipher aes-128-cbc\nauth sha256",
       R"({"auth":"SHA256","data_ciphers":["AES-256-GCM","","CHACHA20-POLY1305"],"data_ciphers_fallback":"AES-128-CBC"})",
       "{}"},
      {"ncp-ciphers alias", "ncp-ciphers a:b", R"({"data_ciphers":["A","B"]})", "{}"},
      {"tls texts as written",
       "tls-cipher Tls-Ecdhe\ntls-groups X25519\nremote-cert-eku \"TLS Web Server\"\ntls-version-min "
       "1.2\ntls-version-max 1.3",
       "{}",
       R"({"cipher":"Tls-Ecdhe","groups":"X25519","remote_certificate_eku":"TLS Web Server","version_max":"1.3","version_min":"1.2"})"},
      {"x509 name default type", "verify-x509-name vpn.example.com", "{}",
       R"({"server_name":"vpn.example.com","server_name_type":"subject"})"},
      {"x509 name prefix", "verify-x509-name vpn NAME-PREFIX", "{}",
       R"({"server_name":"vpn","server_name_type":"name-prefix"})"},
      {"key usage list with empty", "remote-cert-ku a0 \"\"", "{}", R"({"remote_certificate_ku":["a0",""]})"},
      {"fingerprints",
       "peer-fingerprint "
       "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89,"
       "0000000000000000000000000000000000000000000000000000000000000000",
       "{}",
       R"({"peer_fingerprint":["abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789","0000000000000000000000000000000000000000000000000000000000000000"]})"},
      {"mtu bounds", "tun-mtu 576\ntun-mtu +65535", R"({"mtu":65535})", "{}"},
      {"fragment zero writes nothing", "fragment 0", "{}", "{}"},
      {"fragment 68", "fragment 68", R"({"fragment":68})", "{}"},
      {"renegotiation", "reneg-sec 0\nreneg-bytes 18446744073709551615\nreneg-pkts +5",
       R"({"renegotiate_bytes":18446744073709551615,"renegotiate_disabled":true,"renegotiate_packets":5})", "{}"},
      {"durations", "reneg-sec 3600\nping 10\nping-restart 60\nhand-window 30\ntls-timeout 2",
       R"({"handshake_window":"30s","ping_interval":"10s","ping_restart":"60s","renegotiate_interval":"3600s","tls_timeout":"2s"})",
       "{}"},
      {"keepalive", "keepalive 10 60", R"({"ping_interval":"10s","ping_restart":"60s"})", "{}"},
      {"mssfix alone", "mssfix", R"({"mss_fix":1492})", "{}"},
      {"mssfix unreadable", "mssfix big", R"({"mss_fix":1492})", "{}"},
      {"mssfix overflow", "mssfix 4294967296", R"({"mss_fix":1492})", "{}"},
      {"mssfix zero ignores mode", "mssfix 0 mtu", R"({"mss_fix_disabled":true})", "{}"},
      {"mssfix with mode", "mssfix 1400 FIXED", R"({"mss_fix":1400,"mss_fix_mode":"fixed"})", "{}"},
      {"exit notify default", "explicit-exit-notify", R"({"explicit_exit_notify":1})", "{}"},
      {"exit notify unreadable", "explicit-exit-notify x", R"({"explicit_exit_notify":1})", "{}"},
      {"exit notify negative", "explicit-exit-notify -2", R"({"explicit_exit_notify":-2})", "{}"},
      {"comp-lzo alone", "comp-lzo", R"({"compression_lzo":"adaptive"})", "{}"},
      {"compress alone", "compress", R"({"compression":"stub"})", "{}"},
      {"compress lzo", "compress LZO", R"({"compression_lzo":"yes"})", "{}"},
      {"compress lz4-v2", "compress lz4-v2\nallow-compression asym",
       R"({"allow_compression":"asym","compression":"lz4-v2"})", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = apply_all(c.profile);
    // ASSERT leaves the whole test, so rows after a refused one do not run; the detail is printed
    // to show what was refused.
    ASSERT_TRUE(state) << (state.error().detail ? *state.error().detail : "");
    EXPECT_EQ(state->options.dump(), c.options);
    EXPECT_EQ(state->tls.dump(), c.tls);
  }
}

// Each profile is a single line, so the error can come from no other directive.
TEST(ApplyOpenVpnDirective, Refusals) {
  struct Case {
    std::string_view name, profile;
    // Built with the same helper functions the handlers call, so a row names both the kind of
    // error and its detail.
    ReaderError want;
  };
  // The detail is not always the directive's name: a bad direction in tls-auth is reported as
  // key-direction, a TAP device under dev-type as "dev tap", and a refused protocol carries its
  // value. Several rows are close neighbours of accepted values: 575 and 65536 for tun-mtu, 67 for
  // fragment, 18446744073709551616 for ping.
  const Case cases[] = {
      {"refused directive", "http-proxy proxy.example.com 8080", unsupported_option("http-proxy")},
      {"refused server mode", "server 10.8.0.0 255.255.255.0", unsupported_option("server")},
      {"ca from a file", "ca ca.crt", unsupported_option("ca file")},
      {"tls-auth from a file", "tls-auth ta.key 1", unsupported_option("tls-auth file")},
      {"tls-auth bad direction", "tls-auth [inline] 2", invalid_value("key-direction")},
      {"key-direction bad", "key-direction 01", invalid_value("key-direction")},
      {"key-direction missing", "key-direction", missing_field("key-direction")},
      {"tap device", "dev TAP0", unsupported_option("dev tap")},
      {"tap device type", "dev-type Tap", unsupported_option("dev tap")},
      {"dev without value", "dev", missing_field("dev")},
      {"proto server", "proto tcp-server", unsupported_option("proto tcp-server")},
      {"proto missing", "proto", missing_field("proto")},
      {"proto empty", "proto \"\"", missing_field("proto")},
      {"remote missing", "remote", missing_field("remote")},
      {"remote bad host", "remote vpn.exa$mple.com", invalid_value("remote")},
      {"remote port 0", "remote vpn.example.com 0", invalid_value("remote")},
      {"remote port 70000", "remote vpn.example.com 70000", invalid_value("remote")},
      {"remote bad proto", "remote vpn.example.com 443 sctp", unsupported_option("proto sctp")},
      {"port 0", "port 0", invalid_value("port")},
      {"rport missing", "rport", invalid_value("rport")},
      {"enumeration missing", "topology", missing_field("topology")},
      {"enumeration unknown", "auth-retry sometimes", invalid_value("auth-retry")},
      {"comp-lzo empty", "comp-lzo \"\"", invalid_value("comp-lzo")},
      {"compress unknown", "compress ZSTD", unsupported_option("compress zstd")},
      {"cipher missing", "cipher", missing_field("cipher")},
      {"tls version", "tls-version-min 1.4", invalid_value("tls-version-min")},
      {"x509 type", "verify-x509-name vpn domain", invalid_value("verify-x509-name")},
      {"key usage without args", "remote-cert-ku", missing_field("remote-cert-ku")},
      {"fingerprint trailing comma",
       "peer-fingerprint 0000000000000000000000000000000000000000000000000000000000000000,",
       invalid_value("peer-fingerprint")},
      {"fingerprint short", "peer-fingerprint abcd", invalid_value("peer-fingerprint")},
      {"mtu low", "tun-mtu 575", invalid_value("tun-mtu")},
      {"mtu high", "tun-mtu 65536", invalid_value("tun-mtu")},
      {"fragment 67", "fragment 67", invalid_value("fragment")},
      {"fragment missing", "fragment", invalid_value("fragment")},
      {"fragment bad", "fragment x", invalid_value("fragment")},
      {"keepalive zero", "keepalive 10 0", invalid_value("keepalive")},
      {"keepalive one arg", "keepalive 10", invalid_value("keepalive")},
      {"keepalive three args", "keepalive 10 60 5", invalid_value("keepalive")},
      {"mssfix mode", "mssfix 1400 auto", invalid_value("mssfix")},
      {"reneg-sec negative", "reneg-sec -1", invalid_value("reneg-sec")},
      {"ping overflow", "ping 18446744073709551616", invalid_value("ping")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = apply_all(c.profile);
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error(), c.want);
  }
}

// One profile fills the fields outside options and tls, so it also shows that these directives do
// not disturb each other.
TEST(ApplyOpenVpnDirective, ConnectionState) {
  // The reader brings "REMOTE" and "--remote" to the same name, "+443" parses as 443, and "extra"
  // is not read. The port and proto lines follow the remotes, so the checks below show that they
  // do not reach back into entries already stored.
  auto state = apply_all(
      "remote a.example.com\n"
      "REMOTE 192.0.2.1 +443 TCP-Client extra\n"
      "--remote 2001:db8::1 1195 udp6\n"
      "proto tcp4-client\n"
      "port +443\n"
      "key-direction 1\n"
      "tls-auth [INLINE] 0\n"
      "auth-user-pass creds.txt\n"
      "ca\ncert [inline]\n"
      "dev tun0\ndev-type tun\n"
      "comp-lzo no\n");
  ASSERT_TRUE(state);
  ASSERT_EQ(state->remotes.size(), 3u);
  EXPECT_EQ(state->remotes[0].host, "a.example.com");
  // Still absent although "port +443" came later; that value lands in default_port only.
  EXPECT_EQ(state->remotes[0].port, std::nullopt);
  EXPECT_EQ(state->remotes[1].port, 443);
  EXPECT_EQ(state->remotes[1].proto, "tcp");
  EXPECT_EQ(state->remotes[2].host, "2001:db8::1");
  EXPECT_EQ(state->remotes[2].proto, "udp6");
  EXPECT_EQ(state->global_proto, "tcp4");
  EXPECT_EQ(state->default_port, 443);
  // "key-direction 1" and the 0 after tls-auth must land in separate fields with opposite values.
  EXPECT_EQ(state->key_direction, "client");
  EXPECT_EQ(state->wrap_type, "tls_auth");
  EXPECT_EQ(state->wrap_direction, "server");
  EXPECT_TRUE(state->credentials_directive);
  EXPECT_FALSE(state->compression_on);
  EXPECT_FALSE(state->scripts_seen);
  EXPECT_TRUE(state->ignored.empty());
}

TEST(ApplyOpenVpnDirective, CompressionFlag) {
  EXPECT_TRUE(apply_all("comp-lzo")->compression_on);
  EXPECT_TRUE(apply_all("comp-lzo yes\ncomp-lzo no")->compression_on);  // "no" leaves it as it was
  EXPECT_TRUE(apply_all("compress lz4")->compression_on);
  // A stub method is written to options, yet leaves the flag alone.
  EXPECT_FALSE(apply_all("compress stub-v2")->compression_on);
}

TEST(ApplyOpenVpnDirective, UnknownNamesAndScripts) {
  auto state = apply_all("up /etc/up.sh\nfoo-bar 1\nscript-security 2\nFOO-bar\n<ca\n</cert>\n\"\"\nzeta");
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->scripts_seen);
  // foo-bar appears once although written twice in different case, in the place where it was first
  // seen. The hooks up and script-security are known names and stay out. The stray tags and the
  // empty name are treated as ordinary unknown names, not as errors.
  EXPECT_EQ(state->ignored, (std::vector<std::string>{"foo-bar", "<ca", "</cert>", "", "zeta"}));
  // Both lines pass, the first with no argument, and the later one decides the wrap type.
  auto wrap = apply_all("tls-crypt\ntls-crypt-v2 [inline]");
  ASSERT_TRUE(wrap);
  EXPECT_EQ(wrap->wrap_type, "tls_crypt_v2");
}

}  // namespace
}  // namespace zorv::importer
