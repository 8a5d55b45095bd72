#include "api/os_release.hpp"

#include <gtest/gtest.h>

namespace zorv::api {
namespace {

TEST(DescribeOs, Table) {
  struct Case {
    const char* name;
    const char* os_release;
    const char* want;
  };
  const Case cases[] = {
      {"id and version", "NAME=\"Debian\"\nID=debian\nVERSION_ID=\"12\"\n", "Linux debian 12"},
      {"no version: the trailing space goes", "ID=arch\n", "Linux arch"},
      {"nothing", "", "Linux"},
      {"CRLF lines", "ID=ubuntu\r\nVERSION_ID=\"22.04\"\r\n", "Linux ubuntu 22.04"},
      {"first line of each key", "ID=first\nID=second\n", "Linux first"},
      {"other characters dropped", "ID=\"open/suse!\"\nVERSION_ID=15.5+x\n", "Linux opensuse 15.5x"},
      {"32 characters kept", "ID=abcdefghijklmnopqrstuvwxyz\nVERSION_ID=1234567890\n",
       "Linux abcdefghijklmnopqrstuvwxyz"},
      {"prefix of another key is not the key", "IDLIKE=x\nVERSION_ID_X=1\n", "Linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe_os(c.os_release), c.want);
  }
}

TEST(ReadOsRelease, UnreadableFileCountsAsEmpty) { EXPECT_EQ(read_os_release("/nonexistent/os-release"), "Linux"); }

}  // namespace
}  // namespace zorv::api
