/*
 * Checks which route a text takes, what text is handed on and which error a refused text gives.
 * The ClassifyImportInput tests call the classification alone, while the ImportConfig tests run
 * the whole import and so also cover the split step and, in one case, a handler's result. Most are
 * tables of named cases, with the name put in the trace so that a failure tells which row broke.
 */
#include "import/import_config.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

// Builds texts of an exact length for the size limit. The length in characters equals `times` only
// when the piece is a single character.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// Three bytes but one character, which matters where the size limit is tested.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kVless = "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@example.com:443?security=tls";

// The case owns its strings, so the views taken from it during a check stay valid.
struct RouteCase {
  const char* name;
  std::string text;
  std::optional<std::string> file_name;
  ImportRoute want;
};

// Besides one row or more per route, the table holds texts that carry two signs at once. Those
// rows fix the precedence: ini heading, then file name, then OpenVPN lines, then scheme.
TEST(ClassifyImportInput, RoutesByFileSignsThenScheme) {
  const RouteCase cases[] = {
      {"link with blank lines around", "\n \r\n" + std::string(kVless) + "\r\n\t\n", std::nullopt,
       ImportRoute::kVlessLink},
      {"upper-case scheme", "VLESS://x@example.com:1", std::nullopt, ImportRoute::kVlessLink},
      {"hy2 mixed case", "Hy2://p@example.com:1", std::nullopt, ImportRoute::kHysteria2Link},
      {"hysteria2", "hysteria2://p@example.com:1", std::nullopt, ImportRoute::kHysteria2Link},
      {"ss", "ss://abc", std::nullopt, ImportRoute::kShadowsocksLink},
      {"vmess", "vmess://abc", std::nullopt, ImportRoute::kVmessLink},
      {"vpn", "vpn://abc", std::nullopt, ImportRoute::kAmneziaLink},
      {"trojan", "trojan://p@h:1", std::nullopt, ImportRoute::kTrojanLink},
      {"tuic", "tuic://u:p@h:1", std::nullopt, ImportRoute::kTuicLink},
      {"ini wins over openvpn signs", "remote a 1\n[Interface]\nclient", std::nullopt, ImportRoute::kWireguardFile},
      {"ini heading in any case", "  [iNtErFaCe]  \nPrivateKey = x", std::nullopt, ImportRoute::kWireguardFile},
      {"ovpn name in any case wins over content", std::string(kVless), "Profile.OVPN", ImportRoute::kOpenvpnProfile},
      {"client line", "dev tun\nCLIENT\n", std::nullopt, ImportRoute::kOpenvpnProfile},
      {"ca tag", "<CA>\n-----BEGIN\n", std::nullopt, ImportRoute::kOpenvpnProfile},
      {"remote with a space", "Remote vpn.example.com 1194", std::nullopt, ImportRoute::kOpenvpnProfile},
      {"ini before ovpn name", "[Interface]", "x.ovpn", ImportRoute::kWireguardFile},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = classify_import_input(c.text, c.file_name);
    // This must stop the test on failure, because the next line reads the value.
    ASSERT_TRUE(got.ok()) << import_error_code_name(got.error().code);
    EXPECT_EQ(got->route, c.want);
  }
}

// The mark and the outer white space go, while the upper-case scheme stays as typed.
TEST(ClassifyImportInput, HandsOverTrimmedTextAndLineWithSchemeAsWritten) {
  const std::string text = std::string(kBom) + " \n  VLESS://a@b.c:1  \r\n";
  const auto got = classify_import_input(text, std::nullopt);
  ASSERT_TRUE(got.ok());
  // The input is a view into `text`, so that string has to be a named variable and not a
  // temporary.
  EXPECT_EQ(got->input, "VLESS://a@b.c:1");

  const std::string ini = std::string(kBom) + "\t[Interface]\r\nA = 1\n\n";
  const auto file = classify_import_input(ini, "wg0.conf");
  ASSERT_TRUE(file.ok());
  // Only the outer ends are trimmed: the CR LF between the two lines is kept for the file handler.
  EXPECT_EQ(file->input, "[Interface]\r\nA = 1");
}

// `want` holds the detail as well as the code, so a refusal that should carry no detail is checked
// for that too.
struct ImportConfigRefusal {
  const char* name;
  std::string text;
  std::optional<std::string> file_name;
  ImportError want;
};

// The size rows sit one character above the limit of 65536. The rows with a byte-order mark show
// that it is counted at either end, and the row padded with blanks shows that trimming comes too
// late to rescue a text. The row with a lone CR stays a single entry, so it reaches the link split
// and fails there instead of giving MULTIPLE_ENTRIES.
TEST(ImportConfig, RefusesInClassificationOrder) {
  // 131074 bytes in 65537 characters.
  const std::string multi_byte_65537 = repeat("\xC3\xA9", 65537);
  const ImportConfigRefusal cases[] = {
      {"65537 characters, the last a byte-order mark", repeat("a", 65536) + std::string(kBom), std::nullopt,
       import_error(TOO_LARGE)},
      {"65536 characters then a BOM first", std::string(kBom) + repeat("a", 65536), std::nullopt,
       import_error(TOO_LARGE)},
      {"65537 two-byte characters", multi_byte_65537, std::nullopt, import_error(TOO_LARGE)},
      {"65537 with trailing white space", std::string(kVless) + repeat(" ", 65537 - kVless.size()), std::nullopt,
       import_error(TOO_LARGE)},
      {"empty", "", std::nullopt, import_error(EMPTY)},
      {"white space only", " \t\r\n\xE3\x80\x80\xC2\xA0", std::nullopt, import_error(EMPTY)},
      {"byte-order mark only", std::string(kBom), std::nullopt, import_error(EMPTY)},
      {"bom and blanks", std::string(kBom) + " \n ", std::nullopt, import_error(EMPTY)},
      {"two links", std::string(kVless) + "\n" + std::string(kVless), std::nullopt, import_error(MULTIPLE_ENTRIES)},
      {"comment line counts as entry", "# my server\n" + std::string(kVless), std::nullopt,
       import_error(MULTIPLE_ENTRIES)},
      {"lone CR does not split", std::string(kVless) + "\r" + "x", std::nullopt, import_error(MALFORMED)},
      {"upper-case socks5", "SOCKS5://user@host:1080", std::nullopt, import_error(UNSUPPORTED_PROTOCOL, "socks5")},
      {"naive+https", "Naive+HTTPS://u@h:1", std::nullopt, import_error(UNSUPPORTED_PROTOCOL, "naive+https")},
      {"https", "https://example.com/sub", std::nullopt, import_error(SUBSCRIPTION_NOT_SUPPORTED)},
      {"HTTP", "HTTP://example.com/sub", std::nullopt, import_error(SUBSCRIPTION_NOT_SUPPORTED)},
      {"ftp", "ftp://example.com", std::nullopt, import_error(UNRECOGNIZED_FORMAT)},
      {"empty scheme", "://example.com", std::nullopt, import_error(UNRECOGNIZED_FORMAT)},
      {"no separator", "example.com:443", std::nullopt, import_error(UNRECOGNIZED_FORMAT)},
      {"remote with a tab is no sign", "remote\tvpn.example.com", std::nullopt, import_error(UNRECOGNIZED_FORMAT)},
      {"bare remote is no sign", "remote", std::nullopt, import_error(UNRECOGNIZED_FORMAT)},
      {"blanks inside brackets are no ini sign", "[ Interface ]", std::nullopt, import_error(UNRECOGNIZED_FORMAT)},
      {"ovpn only in the middle of the name", "x://y", "a.ovpn.txt", import_error(UNRECOGNIZED_FORMAT)},
  };
  for (const ImportConfigRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult got = import_config(c.text, c.file_name);
    ASSERT_FALSE(got.ok());
    // Names are compared instead of raw codes so that a mismatch prints readable text.
    EXPECT_EQ(import_error_code_name(got.error().code), import_error_code_name(c.want.code));
    EXPECT_EQ(got.error().detail, c.want.detail);
  }
}

TEST(ImportConfig, EveryRefusedSchemeNamesItselfLowerCased) {
  // The list is written out again because kRefusedSchemes is local to its source file. A scheme
  // added there needs an entry here to be tested.
  for (const char* scheme : {"wg", "sn", "ssr", "awg", "socks", "mieru", "socks5", "anytls", "juicity", "hysteria",
                             "wireguard", "shadowtls", "naive+https"}) {
    SCOPED_TRACE(scheme);
    std::string upper = scheme;
    // toupper is defined for unsigned char values and EOF, hence the inner cast.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const ImportResult got = import_config(upper + "://x@example.com:1");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), import_error(UNSUPPORTED_PROTOCOL, scheme));
  }
}

TEST(ImportConfig, SizeCountsCharactersNotBytes) {
  // 65536 characters, most of them two bytes long: far more bytes than the limit, still imported.
  const std::string link = "trojan://p@h.example:443#";
  // The link has 25 characters, so 65511 two-byte ones follow: 131047 bytes in exactly 65536
  // characters.
  const std::string text = link + repeat("\xC3\xA9", 65536 - link.size());
  ASSERT_GT(text.size(), kMaxImportScalars);
  const ImportResult got = import_config(text);
  ASSERT_TRUE(got.ok()) << import_error_code_name(got.error().code);
  // The fragment supplies the name, which is cut to 64 characters, here 128 bytes.
  EXPECT_EQ(got->suggested_name, repeat("\xC3\xA9", 64));

  // One character more crosses the limit, which shows that the text above sat exactly on it.
  const ImportResult one_more = import_config(text + "\xC3\xA9");
  ASSERT_FALSE(one_more.ok());
  EXPECT_EQ(one_more.error().code, TOO_LARGE);
}

// Not a rule of the import's contract (its input is UTF-8 by promise) but our guard: bytes that
// are not UTF-8 never reach a handler or a JSON writer.
TEST(ImportConfig, IllFormedUtf8IsMalformedWithoutDetail) {
  // In order: a byte that UTF-8 never uses, a lead byte without its continuation, an encoded
  // surrogate, and an overlong form of "/".
  for (std::string_view bytes : {std::string_view("vless://\xFF@example.com:443"), std::string_view("\xC3"),
                                 std::string_view("\xED\xA0\x80"), std::string_view("\xC0\xAF://x")}) {
    const ImportResult got = import_config(bytes);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), import_error(MALFORMED));
  }
}

// These links have a known scheme but a bad rest: a space in the user part or host, port 0, an
// unclosed bracket, an empty host.
TEST(ImportConfig, SplitFailureIsTheResultForSplitSchemes) {
  for (const char* link : {"vless://a b@example.com:443", "TROJAN://p@exa mple.com:1", "tuic://u@h:0", "hy2://p@[::1",
                           "hysteria2://p@:1"}) {
    SCOPED_TRACE(link);
    const ImportResult got = import_config(link);
    ASSERT_FALSE(got.ok());
    // The exact code is left open. Ruling out these two shows that the scheme was recognised and
    // the refusal came after routing.
    EXPECT_NE(got.error().code, UNSUPPORTED_PROTOCOL);
    EXPECT_NE(got.error().code, UNRECOGNIZED_FORMAT);
  }
}

}  // namespace
}  // namespace zorv::importer
