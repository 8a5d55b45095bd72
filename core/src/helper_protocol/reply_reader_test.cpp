#include "helper_protocol/reply_reader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "helper_protocol/reply_writer.hpp"

namespace zorv::helper_protocol {
namespace {

std::string status_with(std::string_view members) {
  return std::string(R"({"ok":true,"status":{"protocolVersion":2,"helperVersion":"9.9","state":"idle")") +
         std::string(members) + "}}";
}

// An unknown key whose value nests `levels` arrays, inside the reply object (one level more).
std::string reply_nesting(std::size_t levels) {
  return R"({"ok":true,"x":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

TEST(ReadReply, AcceptsWhatTheClientReads) {
  struct Case {
    const char* name;
    std::string line;
    HelperResponse want;
  };
  HelperStatus old_daemon;
  old_daemon.protocol_version = 1;
  old_daemon.helper_version = "";
  old_daemon.state = HelperState::kRunning;
  HelperStatus idle;
  idle.helper_version = "9.9";
  HelperStatus counted = idle;
  counted.session = "s";
  counted.rx_bytes = 18446744073709551615ull;
  const Case cases[] = {
      {"only ok", R"({"ok":true})", {true, std::nullopt, std::nullopt, std::nullopt}},
      {"null status and an unknown key",
       "{\"ok\":true,\"status\":null,\"x\":[1]}\n",
       {true, std::nullopt, std::nullopt, std::nullopt}},
      {"refusal with white space around",
       " \t{\"ok\":false,\"errorCode\":\"TUNNEL_BUSY\",\"error\":\"busy\"}\r\n",
       {false, std::nullopt, "TUNNEL_BUSY", "busy"}},
      {"a code this build does not know",
       R"({"ok":false,"errorCode":"NEW_CODE","error":null})",
       {false, std::nullopt, "NEW_CODE", std::nullopt}},
      {"protocol version 1, any helper version",
       R"({"ok":true,"status":{"protocolVersion":1,"helperVersion":"","state":"running"}})",
       {true, old_daemon, std::nullopt, std::nullopt}},
      {"status keys missing or null, unknown ones skipped",
       status_with(R"(,"session":"s","runningSince":null,"rxBytes":18446744073709551615,"extra":{"a":[{}]})"),
       {true, counted, std::nullopt, std::nullopt}},
      {"128 levels", reply_nesting(127), {true, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_reply(c.line), c.want);
  }
}

TEST(ReadReply, RefusesMalformedReplies) {
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"empty", ""},
      {"blank", " \n"},
      {"not JSON", "garbage\n"},
      {"not an object", "[true]"},
      {"ok missing", R"({"status":null})"},
      {"ok null", R"({"ok":null})"},
      {"ok as text", R"({"ok":"true"})"},
      {"ok twice", R"({"ok":true,"ok":false})"},
      {"repeated key inside the status", status_with(R"(,"session":"a","session":"b")")},
      {"repeated key inside an unknown value", R"({"ok":true,"x":{"a":1,"a":2}})"},
      {"trailing characters", R"({"ok":true} x)"},
      {"second object", R"({"ok":true}{"ok":true})"},
      {"unknown state", R"({"ok":true,"status":{"protocolVersion":2,"helperVersion":"1","state":"stopping"}})"},
      {"state missing", R"({"ok":true,"status":{"protocolVersion":2,"helperVersion":"1"}})"},
      {"helper version missing", R"({"ok":true,"status":{"protocolVersion":2,"state":"idle"}})"},
      {"protocol version past 32 bits",
       R"({"ok":true,"status":{"protocolVersion":4294967296,"helperVersion":"1","state":"idle"}})"},
      {"negative protocol version",
       R"({"ok":true,"status":{"protocolVersion":-1,"helperVersion":"1","state":"idle"}})"},
      {"fractional protocol version",
       R"({"ok":true,"status":{"protocolVersion":2.0,"helperVersion":"1","state":"idle"}})"},
      {"negative byte count", status_with(R"(,"rxBytes":-1)")},
      {"byte count as text", status_with(R"(,"zorvBytes":"5")")},
      {"session as number", status_with(R"(,"session":5)")},
      {"status as text", R"({"ok":true,"status":"running"})"},
      {"error code as number", R"({"ok":false,"errorCode":7})"},
      {"129 levels", reply_nesting(128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_reply(c.line), std::nullopt);
  }
}

TEST(ReadReply, ReadsBackWhatTheDaemonWrites) {
  HelperStatus running;
  running.state = HelperState::kRunning;
  running.session = "attempt-1";
  running.running_since_ms = 1700000000123;
  running.error = "last failure";
  running.rx_bytes = 10;
  running.tx_bytes = 0;
  running.zorv_bytes = 10;
  const HelperResponse busy = build_error_reply(HelperErrorCode::kTunnelBusy, kTunnelBusyMessage, running);
  EXPECT_EQ(read_reply(write_reply_line(busy)), busy);
}

}  // namespace
}  // namespace zorv::helper_protocol
