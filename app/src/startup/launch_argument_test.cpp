/*
 * Checks the launch-argument rules mostly through tables of input and wanted result, which one
 * helper runs through the parser. Link cases need no files; file cases work on real entries in a
 * temporary root, among them a directory and a FIFO. Separate tests cover paths relative to the
 * working directory, the JSON text of a request, and the single hand-out.
 */
#include "startup/launch_argument.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_root.hpp"

namespace zorv::startup {
namespace {

using testing::TempRoot;

void write_file(const std::filesystem::path& path, const std::string& contents) {
  // The stream closes when the function returns, which flushes the bytes, so a case can read the
  // file straight away.
  std::ofstream out{path, std::ios::binary};
  out << contents;
}

// No want_text means the input must be refused; want_file_name is then not compared.
struct Case {
  std::string name, input;
  std::optional<std::string> want_text;
  std::optional<std::string> want_file_name = std::nullopt;  // links never have one
};

void expect_parsed(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ImportRequest> got = parse_launch_argument(c.input);
    // Must be an ASSERT: the lines below dereference want_text, which is empty when a refusal was
    // wanted. A mismatch leaves the helper, so later rows of that table do not run.
    ASSERT_EQ(got.has_value(), c.want_text.has_value());
    if (got) {
      EXPECT_EQ(got->text, *c.want_text);
      EXPECT_EQ(got->file_name, c.want_file_name);
    }
  }
}

// Link rules: no file system involved.
TEST(ParseLaunchArgument, Links) {
  const std::string at_limit = "vless://" + std::string(kLaunchTextLimitBytes - 8, 'a');
  const Case cases[] = {
      {"trimmed, line feed dropped", "  vless://uuid@host:443#n  \n", "vless://uuid@host:443#n"},
      {"unicode white space trimmed", "\u3000\u00a0trojan://p@h:1\u2029", "trojan://p@h:1"},
      {"capital scheme keeps its case", "VMess://abc", "VMess://abc"},
      {"every short scheme", "hy2://x", "hy2://x"},
      {"ss", "ss://x", "ss://x"},
      {"vpn", "vpn://x", "vpn://x"},
      {"tuic", "tuic://x", "tuic://x"},
      {"hysteria2", "hysteria2://x", "hysteria2://x"},
      {"zorv import link", "zorv://import?url=https%3A%2F%2Fa", "zorv://import?url=https%3A%2F%2Fa"},
      {"zorv other form", "zorv://settings", std::nullopt},
      {"zorv import with capital scheme", "ZORV://import?url=x", std::nullopt},
      {"zorv import with other case path", "zorv://Import?url=x", std::nullopt},
      {"https address without such a file", "https://example.com/sub", std::nullopt},
      {"scheme is text before first ://", "vlessx://a", std::nullopt},
      {"empty", "", std::nullopt},
      {"only white space", " \t\r\n", std::nullopt},
      {"link at the limit", at_limit, at_limit},
      {"link one byte over", at_limit + "b", std::nullopt},
      {"over the limit before trimming only", "  " + at_limit + "  ", at_limit},
  };
  expect_parsed(cases);
}

TEST(ParseLaunchArgument, Files) {
  TempRoot root;
  const std::string dir = root.path().string();
  // The line feed and spaces at the end must survive: only the argument is trimmed, not the file's
  // contents.
  write_file(root / "Home Net.CONF", "[Interface]\nPrivateKey = x\n  ");
  write_file(root / ".conf", "x");
  write_file(root / "exact.ovpn", std::string(kLaunchTextLimitBytes, 'a'));
  write_file(root / "over.ovpn", std::string(kLaunchTextLimitBytes + 1, 'a'));
  // In UTF-8 the byte 0xE9 opens a three-byte character, and here nothing follows it.
  write_file(root / "latin1.conf", "caf\xe9");
  // The contents would pass as a link, so the refusal shows that the name alone decides.
  write_file(root / "notes.txt", "vless://x");
  write_file(root / "a%20b.conf", "escaped");
  std::filesystem::create_directory(root / "dir.conf");
  // Nothing ever writes to this FIFO, so a blocking open would hang the test.
  ASSERT_EQ(::mkfifo((root / "pipe.conf").c_str(), 0600), 0);

  const Case cases[] = {
      {"name in capitals, contents untrimmed", dir + "/Home Net.CONF", "[Interface]\nPrivateKey = x\n  ",
       "Home Net.CONF"},
      {"argument itself is trimmed", "  " + dir + "/Home Net.CONF\n", "[Interface]\nPrivateKey = x\n  ",
       "Home Net.CONF"},
      {"file:// prefix", "file://" + dir + "/Home Net.CONF", "[Interface]\nPrivateKey = x\n  ", "Home Net.CONF"},
      {"percent escape stays literal", "file://" + dir + "/a%20b.conf", "escaped", "a%20b.conf"},
      {"whole name .conf", dir + "/.conf", "x", ".conf"},
      {"trailing dot component", dir + "/.conf/.", std::nullopt, std::nullopt},
      {"exactly 65536 bytes", dir + "/exact.ovpn", std::string(kLaunchTextLimitBytes, 'a'), "exact.ovpn"},
      {"65537 bytes", dir + "/over.ovpn", std::nullopt, std::nullopt},
      {"not UTF-8", dir + "/latin1.conf", std::nullopt, std::nullopt},
      {"wrong ending", dir + "/notes.txt", std::nullopt, std::nullopt},
      {"missing file", dir + "/missing.conf", std::nullopt, std::nullopt},
      {"trailing slash finds the name but cannot open", dir + "/exact.ovpn/", std::nullopt, std::nullopt},
      {"directory with the ending", dir + "/dir.conf", std::nullopt, std::nullopt},
      {"FIFO does not block", dir + "/pipe.conf", std::nullopt, std::nullopt},
      {"ends in ..", dir + "/..", std::nullopt, std::nullopt},
      {"root", "/", std::nullopt, std::nullopt},
      {"lone dot", ".", std::nullopt, std::nullopt},
      {"capital FILE:// is no prefix", "FILE://" + dir + "/exact.ovpn", std::nullopt, std::nullopt},
  };
  expect_parsed(cases);
}

TEST(ParseLaunchArgument, RelativePathAndHttpsFileAgainstWorkingDirectory) {
  TempRoot root;
  std::filesystem::create_directories(root / "https:" / "example.com");
  write_file(root / "https:" / "example.com" / "sub.conf", "from the file rule");
  write_file(root / "local.conf", "relative");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  const std::optional<ImportRequest> relative = parse_launch_argument("local.conf");
  const std::optional<ImportRequest> https_file = parse_launch_argument("https://example.com/sub.conf");
  // The working directory belongs to the whole process. It is put back before the assertions, as a
  // failed ASSERT would leave the test here and later tests would start in the temporary root.
  std::filesystem::current_path(previous);

  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->text, "relative");
  ASSERT_TRUE(https_file);
  EXPECT_EQ(https_file->text, "from the file rule");
  EXPECT_EQ(https_file->file_name, "sub.conf");
}

TEST(ImportRequestJson, KeysInOrderAndNullFileName) {
  // The whole text is compared, so key order and spacing count, and a missing file name must
  // appear as null rather than be left out.
  EXPECT_EQ(serialize_import_request({"vless://a\"b", std::nullopt}), R"({"text":"vless://a\"b","fileName":null})");
  EXPECT_EQ(serialize_import_request({"x\n", "wg0.conf"}), R"({"text":"x\n","fileName":"wg0.conf"})");
}

TEST(LaunchArgument, HandedOutOnce) {
  LaunchArgument argument{ImportRequest{"ss://x", std::nullopt}};
  EXPECT_EQ(argument.take(), (ImportRequest{"ss://x", std::nullopt}));
  EXPECT_EQ(argument.take(), std::nullopt);
}

}  // namespace
}  // namespace zorv::startup
