/*
 * Checks the command table directly and the commands from outside, as the page would call them.
 * Most tests start a fresh CommandTestBed, invoke a command by name with its argument text, and
 * compare the ok flag and the JSON of the answer. A bed per test keeps state such as the launch
 * argument from leaking into the next one.
 */
#include "commands/command_surface.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/command_registry.hpp"
#include "commands/testing/command_test_bed.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;

// Kept by hand apart from the table, so moving a body between inline and spawned fails the table
// test until this list follows.
constexpr std::string_view kInlineNames[] = {
    "get_state",         "dismiss_prompt",       "device_id",   "launch_argument", "open_url",
    "open_support_link", "renewal_support_urls", "parse_import"};

TEST(CommandTable, HoldsTheThirtyThreeNamesWithTheEightInlineOnes) {
  std::set<std::string_view> names;
  std::set<std::string_view> inline_names;
  for (const CommandEntry& entry : command_table()) {
    names.insert(entry.name);
    if (std::holds_alternative<InlineHandler>(entry.handler)) inline_names.insert(entry.name);
  }
  // The set drops repeats, so this counts distinct names, not rows.
  EXPECT_EQ(names.size(), 33u);
  EXPECT_EQ(inline_names, std::set<std::string_view>(std::begin(kInlineNames), std::end(kInlineNames)));
  // Near misses: one differs in the case of a letter, the next in a trailing space.
  EXPECT_EQ(find_command("get_State"), nullptr);
  EXPECT_EQ(find_command("get_state "), nullptr);
}

TEST(CommandSurface, UnknownNamesAreNotHandled) {
  CommandTestBed bed;
  bed.start();
  for (std::string_view name : {"get_State", "GET_STATE", "", "plugin:event|listen"}) {
    SCOPED_TRACE(name);
    const startup::CommandAnswer answer = bed.invoke(name);
    EXPECT_FALSE(answer.ok);
    // The name is put in unquoted and unchanged, so the empty name expects two spaces in a row:
    // "Command  not found".
    EXPECT_EQ(answer_json(answer), "Command " + std::string(name) + " not found");
  }
}

// Every reader's failure texts, read through the commands that use them; the first failing key
// in the command's order wins.
TEST(CommandSurface, ArgumentErrorsNameTheKeyAndTheCommand) {
  struct Case {
    std::string_view command, args, want;
  };
  // An empty object, null and an array all read as a missing key, while text that does not parse
  // gets the bytes payload reason. For a port, 70000 and -1 are integers outside 0 to 65535 and so
  // invalid values, but 443.5 is an invalid type. With only a port of 70000 given, the missing
  // host is reported, as it is read first; an empty ids list passes, so the bad path after it is
  // the one named.
  const Case kCases[] = {
      {"connect", "{}",
       "invalid args `retrySelectedLocation` for command `connect`: command connect missing required key "
       "retrySelectedLocation"},
      {"connect", "null",
       "invalid args `retrySelectedLocation` for command `connect`: command connect missing required key "
       "retrySelectedLocation"},
      {"connect", "[true]",
       "invalid args `retrySelectedLocation` for command `connect`: command connect missing required key "
       "retrySelectedLocation"},
      {"connect", R"({"retrySelectedLocation":"yes"})",
       "invalid args `retrySelectedLocation` for command `connect`: invalid type: string `yes`, expected a boolean"},
      {"probe_latency", R"({"host":"127.0.0.1","port":70000})",
       "invalid args `port` for command `probe_latency`: invalid value: integer `70000`, expected u16"},
      {"probe_latency", R"({"host":"127.0.0.1","port":-1})",
       "invalid args `port` for command `probe_latency`: invalid value: integer `-1`, expected u16"},
      {"probe_latency", R"({"host":"127.0.0.1","port":443.5})",
       "invalid args `port` for command `probe_latency`: invalid type: floating point `443.5`, expected u16"},
      {"probe_latency", R"({"port":70000})",
       "invalid args `host` for command `probe_latency`: command probe_latency missing required key host"},
      {"add_split_apps", R"({"path":"/usr/bin/x"})",
       "invalid args `ids` for command `add_split_apps`: command add_split_apps missing required key ids"},
      {"add_split_apps", R"({"ids":["a",1]})",
       "invalid args `ids` for command `add_split_apps`: invalid type: integer `1`, expected a string"},
      {"add_split_apps", R"({"ids":[],"path":7})",
       "invalid args `path` for command `add_split_apps`: invalid type: integer `7`, expected a string"},
      {"select", "{}", "invalid args `selection` for command `select`: command select missing required key selection"},
      {"open_url", R"({"url":null})",
       "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
      {"open_url", "not json",
       "invalid args `url` for command `open_url`: command open_url expected a value for key url but the IPC call "
       "used a bytes payload"},
  };
  // One bed can serve all the rows because each is rejected while its arguments are read, before
  // the body acts on the engine.
  CommandTestBed bed;
  bed.start();
  for (const Case& c : kCases) {
    // The rows share the checks below, so the trace tells which command and arguments failed.
    SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
    const startup::CommandAnswer answer = bed.invoke(c.command, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer_json(answer), c.want);
  }
}

// Calls the builder directly, without a bed, since no command reaches this rejection while the
// program has its state.
TEST(CommandArgs, TheStateTextNamesTheKeyAndTheCommand) {
  EXPECT_EQ(answer_json(state_not_managed("engine", "get_state")),
            "state not managed for field `engine` on command `get_state`. You must call `.manage()` before using "
            "this command");
}

TEST(CommandSurface, LaunchArgumentIsHandedOverOnce) {
  CommandTestBed bed;
  bed.start({}, startup::ImportRequest{.text = "vless://x", .file_name = std::nullopt});
  const startup::CommandAnswer first = bed.invoke("launch_argument", "null");
  EXPECT_TRUE(first.ok);
  // Compares the raw text, which pins the key order and shows that an absent file name is sent as
  // an explicit null, not left out.
  EXPECT_EQ(first.json, R"({"text":"vless://x","fileName":null})");
  // The first call used the request up; asking again is still a success, with null as its value.
  const startup::CommandAnswer second = bed.invoke("launch_argument");
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.json, "null");
}

TEST(CommandSurface, DeviceIdIsTheFullIdentifier) {
  CommandTestBed bed;
  bed.start();
  const startup::CommandAnswer answer = bed.invoke("device_id", "null");
  EXPECT_TRUE(answer.ok);
  // Compared whole, unlike get_state, whose deviceShort holds just eight characters.
  EXPECT_EQ(answer_json(answer), zorv::testing::kTestDeviceId);
}

TEST(CommandSurface, GetStateAcceptsNoArgumentsAtAll) {
  CommandTestBed bed;
  bed.start();
  for (std::string_view args : {"{}", "null"}) {
    SCOPED_TRACE(args);
    const startup::CommandAnswer answer = bed.invoke("get_state", args);
    // A rejection ends the test here, so the prefix below is compared only with a successful
    // answer.
    ASSERT_TRUE(answer.ok);
    // A search backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with"; the fields after these two are left unchecked.
    EXPECT_EQ(answer.json.rfind(R"({"appVersion":"0.3.0","deviceShort":"01234567",)", 0), 0u) << answer.json;
  }
}

}  // namespace
}  // namespace zorv::commands
