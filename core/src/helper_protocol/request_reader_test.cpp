#include "helper_protocol/request_reader.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zorv::helper_protocol {
namespace {

struct MalformedCase {
  std::string_view name;
  std::string line;
};

TEST(ReadRequest, RefusesEverythingThatIsNotOneValidRequest) {
  const MalformedCase cases[] = {
      {"empty line", ""},
      {"newline alone", "\n"},
      {"white space only", " \t\r\n"},
      {"empty object", "{}\n"},
      {"empty array", "[]\n"},
      {"array form", "[\"status\"]\n"},
      {"word after the value", "{\"cmd\":\"status\"} x\n"},
      {"second value", "{\"cmd\":\"status\"}{\"cmd\":\"stop\"}\n"},
      {"cmd in capitals", "{\"cmd\":\"STATUS\"}\n"},
      {"cmd a number", "{\"cmd\":1}\n"},
      {"cmd null", "{\"cmd\":null}\n"},
      {"unknown command", "{\"cmd\":\"restart\"}\n"},
      {"missing cmd", "{\"session\":\"s\"}\n"},
      {"second cmd", "{\"cmd\":\"status\",\"cmd\":\"status\"}\n"},
      {"second cmd in a start", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"cmd\":\"start\"}\n"},
      {"byte order mark", "\xEF\xBB\xBF{\"cmd\":\"status\"}\n"},
      {"comment", "{\"cmd\":\"status\"} /* hi */\n"},
      {"trailing comma", "{\"cmd\":\"status\",}\n"},
      {"vertical tab around", "\v{\"cmd\":\"status\"}\n"},
      {"invalid UTF-8 in an ignored key", "{\"cmd\":\"status\",\"x\":\"\xC3\x28\"}\n"},
      {"invalid UTF-8 in the envelope", "{\"cmd\":\"start\",\"session\":\"s\",\"envelope\":\"\xFF\"}\n"},
      {"NUL after the value", std::string("{\"cmd\":\"status\"}\0\n", 18)},
      {"NUL inside a string", std::string("{\"cmd\":\"st\0atus\"}\n", 18)},
      {"invalid UTF-8 outside strings", "{\"cmd\":\"status\"}\xFF\n"},
      {"start without session", "{\"cmd\":\"start\",\"envelope\":{}}\n"},
      {"start with numeric session", "{\"cmd\":\"start\",\"envelope\":{},\"session\":5}\n"},
      {"start with null session", "{\"cmd\":\"start\",\"envelope\":{},\"session\":null}\n"},
      {"start without envelope", "{\"cmd\":\"start\",\"session\":\"s\"}\n"},
      {"second envelope", "{\"cmd\":\"start\",\"envelope\":{},\"envelope\":{},\"session\":\"s\"}\n"},
      {"second session", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"session\":\"t\"}\n"},
      {"second split", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":null,\"split\":null}\n"},
      {"split an array", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":[]}\n"},
      {"split without apps", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{}}\n"},
      {"apps not an array", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":{}}}\n"},
      {"second apps", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[],\"apps\":[]}}\n"},
      {"app not an object", "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[\"/a\"]}}\n"},
      {"app without path",
       "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[{\"telegram\":true}]}}\n"},
      {"app path a number",
       "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[{\"path\":1}]}}\n"},
      {"telegram not a boolean",
       "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[{\"path\":\"/"
       "a\",\"telegram\":1}]}}\n"},
      {"second path",
       "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[{\"path\":\"/a\"},"
       "{\"path\":\"/b\",\"path\":\"/c\"}]}}\n"},
      {"second telegram",
       "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[{\"path\":\"/a\",\"telegram\":true,"
       "\"telegram\":true}]}}\n"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = read_request(c.line);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), (Error{HelperErrorCode::kBadRequest, "malformed request"}));
  }
}

TEST(ReadRequest, StatusAndStopIgnoreEverythingButCmd) {
  struct Case {
    std::string_view name;
    std::string line;
    HelperCommand want;
  };
  const Case cases[] = {
      {"status", "{\"cmd\":\"status\"}\n", HelperCommand::kStatus},
      {"without newline", "{\"cmd\":\"status\"}", HelperCommand::kStatus},
      {"white space around", " \t{ \"cmd\" : \"stop\" }\r\n", HelperCommand::kStop},
      {"extra key holding an array", "{\"cmd\":\"stop\",\"x\":[1]}\n", HelperCommand::kStop},
      {"start keys repeated and wrong", "{\"cmd\":\"stop\",\"session\":1,\"session\":2,\"split\":[],\"split\":0}\n",
       HelperCommand::kStop},
      {"envelope repeated", "{\"envelope\":1,\"cmd\":\"status\",\"envelope\":2}\n", HelperCommand::kStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = read_request(c.line);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, c.want);
  }
}

TEST(ReadRequest, StartCarriesEnvelopeSessionAndSplit) {
  auto request = read_request(
      "{\"session\":\"s-1\",\"cmd\":\"start\",\"envelope\":{\"transport\":\"VLESS\",\"config\":{\"a\":1,\"a\":2}},"
      "\"x\":1,\"x\":2,\"split\":{\"extra\":true,\"apps\":[{\"path\":\"/usr/bin/a\",\"note\":1,\"note\":2},"
      "{\"telegram\":true,\"path\":\"/opt/tg/\"}]}}\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, HelperCommand::kStart);
  EXPECT_EQ(request->start.session, "s-1");
  // Inside the envelope nothing is checked; a repeated key keeps its last value.
  EXPECT_EQ(request->start.envelope, nlohmann::json::parse(R"({"transport":"VLESS","config":{"a":2}})"));
  ASSERT_TRUE(request->start.split);
  EXPECT_EQ(request->start.split->apps, (std::vector<SplitApp>{{"/usr/bin/a", false}, {"/opt/tg/", true}}));
}

TEST(ReadRequest, StartEdgeValues) {
  struct Case {
    std::string_view name;
    std::string line;
    nlohmann::json envelope;
    std::string session;
    std::optional<AppSplit> split;
  };
  const Case cases[] = {
      {"session before cmd, empty envelope", "{\"session\":\"s\",\"cmd\":\"start\",\"envelope\":{}}\n",
       nlohmann::json::object(), "s", std::nullopt},
      {"null envelope, empty session", "{\"cmd\":\"start\",\"envelope\":null,\"session\":\"\"}\n", nullptr, "",
       std::nullopt},
      {"split null", "{\"cmd\":\"start\",\"envelope\":[1],\"session\":\"s\",\"split\":null}\n",
       nlohmann::json::array({1}), "s", std::nullopt},
      {"no apps", "{\"cmd\":\"start\",\"envelope\":1,\"session\":\"s\",\"split\":{\"apps\":[]}}\n", 1, "s", AppSplit{}},
      // "path" and "telegram" are defined only inside an application entry.
      {"path repeated at the top", "{\"cmd\":\"start\",\"envelope\":1,\"session\":\"s\",\"path\":1,\"path\":2}\n", 1,
       "s", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = read_request(c.line);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->start.envelope, c.envelope);
    EXPECT_EQ(request->start.session, c.session);
    EXPECT_EQ(request->start.split, c.split);
  }
}

std::string start_with_nesting(std::size_t envelope_depth) {
  return "{\"cmd\":\"start\",\"session\":\"s\",\"envelope\":" + std::string(envelope_depth, '[') +
         std::string(envelope_depth, ']') + "}\n";
}

TEST(ReadRequest, NestingCountsTheRequestAndTheEnvelope) {
  EXPECT_TRUE(read_request(start_with_nesting(126)));   // 127 levels
  EXPECT_FALSE(read_request(start_with_nesting(127)));  // 128 levels
  // Deep nesting far past the limit is refused without exhausting the stack.
  const std::string deep = "{\"cmd\":\"status\",\"x\":" + std::string(200000, '[') + "\n";
  EXPECT_FALSE(read_request(deep));
}

}  // namespace
}  // namespace zorv::helper_protocol
