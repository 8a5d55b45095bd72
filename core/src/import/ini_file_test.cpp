/*
 * Checks the INI reader on whole texts and the two lookups on a section built by hand, so a lookup
 * failure does not point to the reader.
 */
#include "import/ini_file.hpp"

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

TEST(ReadIniSections, SectionsEntriesAndComments) {
  // Mixes line endings and odd lines: ";" starts an ordinary key, "= empty key" has an empty key,
  // and "#" cuts "h#x:1" down to "h" even without a blank before it.
  const auto sections = read_ini_sections(
      "[ Interface ]\r\n"
      "PrivateKey = AbC= # a comment\n"
      "  ; not a comment = kept\n"
      "# whole line\n"
      "\n"
      "= empty key\n"
      "[PEER]\n"
      "Endpoint=h#x:1\n"
      "AllowedIPs = a = b\n");
  ASSERT_TRUE(sections);
  ASSERT_EQ(sections->size(), 2u);
  const IniSection& iface = (*sections)[0];
  EXPECT_EQ(iface.name, "interface");
  ASSERT_EQ(iface.entries.size(), 3u);
  EXPECT_EQ(iface.entries[0].key, "privatekey");
  EXPECT_EQ(iface.entries[0].value, "AbC=");
  EXPECT_EQ(iface.entries[1].key, "; not a comment");
  EXPECT_EQ(iface.entries[2].key, "");
  EXPECT_EQ(iface.entries[2].value, "empty key");
  const IniSection& peer = (*sections)[1];
  EXPECT_EQ(peer.name, "peer");
  EXPECT_EQ(peer.entries[0].value, "h");
  EXPECT_EQ(peer.entries[1].value, "a = b");
}

// An unclosed "[Interface" is no header and has no "=", so it fails as an entry. The last text
// shows that valid sections around a bad line do not save it.
TEST(ReadIniSections, MalformedLines) {
  for (std::string_view text : {"[Interface]\nno equals sign", "key = before any section\n[Interface]",
                                "[Interface\nPrivateKey = x", "[Interface]\n[Peer]\ngarbage\n[Other]"}) {
    SCOPED_TRACE(text);
    auto sections = read_ini_sections(text);
    ASSERT_FALSE(sections);
    EXPECT_EQ(sections.error(), malformed());
  }
}

TEST(IniLookups, SingleAndListValues) {
  // "privatekey" appears twice, first empty, to show that an empty value still counts as a
  // duplicate; "address" appears twice because lists join their entries.
  const IniSection section{"interface",
                           {{"address", "10.0.0.2/32, ,fd00::2/128"},
                            {"privatekey", ""},
                            {"address", " 10.0.0.3 "},
                            {"mtu", "1420"},
                            {"dns", ""},
                            {"privatekey", "x"}}};
  EXPECT_EQ(ini_list_value(section, "address"), (std::vector<std::string>{"10.0.0.2/32", "fd00::2/128", "10.0.0.3"}));
  EXPECT_TRUE(ini_list_value(section, "dns").empty());
  EXPECT_EQ(*ini_single_value(section, "mtu"), "1420");
  EXPECT_EQ(*ini_single_value(section, "endpoint"), std::nullopt);
  const auto twice = ini_single_value(section, "privatekey");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), malformed("privatekey"));
  const IniSection empty_value{"interface", {{"privatekey", ""}}};
  EXPECT_EQ(*ini_single_value(empty_value, "privatekey"), std::nullopt);
}

}  // namespace
}  // namespace zorv::importer
