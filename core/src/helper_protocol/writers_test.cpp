#include <gtest/gtest.h>

#include "helper_protocol/reply_writer.hpp"
#include "helper_protocol/request_reader.hpp"
#include "helper_protocol/request_writer.hpp"

namespace zorv::helper_protocol {
namespace {

TEST(WriteReplyLine, IdleStatusHasEveryKey) {
  EXPECT_EQ(write_reply_line(build_ok_reply(HelperStatus{})),
            "{\"ok\":true,\"status\":{\"protocolVersion\":2,\"helperVersion\":\"0.3.0\",\"state\":\"idle\","
            "\"session\":null,\"runningSince\":null,\"errorCode\":null,\"error\":null,\"rxBytes\":null,"
            "\"txBytes\":null,\"zorvBytes\":null},\"errorCode\":null,\"error\":null}\n");
}

TEST(WriteReplyLine, FailedStatusAndErrors) {
  HelperStatus failed;
  failed.state = HelperState::kFailed;
  failed.session = "s-1";
  failed.error_code = "TUNNEL_FAILED";
  failed.error = "sing-box exited (exit status: 1): FATAL[0000] \"bad\"\tconfig";
  failed.zorv_bytes = 18446744073709551615ull;
  EXPECT_EQ(write_reply_line(build_ok_reply(failed)),
            "{\"ok\":true,\"status\":{\"protocolVersion\":2,\"helperVersion\":\"0.3.0\",\"state\":\"failed\","
            "\"session\":\"s-1\",\"runningSince\":null,\"errorCode\":\"TUNNEL_FAILED\","
            "\"error\":\"sing-box exited (exit status: 1): FATAL[0000] \\\"bad\\\"\\tconfig\",\"rxBytes\":null,"
            "\"txBytes\":null,\"zorvBytes\":18446744073709551615},\"errorCode\":null,\"error\":null}\n");

  EXPECT_EQ(write_reply_line(build_error_reply(HelperErrorCode::kBadRequest, kMalformedRequestMessage)),
            "{\"ok\":false,\"status\":null,\"errorCode\":\"BAD_REQUEST\",\"error\":\"malformed request\"}\n");
}

TEST(WriteReplyLine, BusyReplyCarriesTheRunningStatus) {
  HelperStatus running;
  running.state = HelperState::kRunning;
  running.session = "";
  running.running_since_ms = 1700000000123;
  running.rx_bytes = 10;
  running.tx_bytes = 0;
  running.zorv_bytes = 7;
  EXPECT_EQ(write_reply_line(build_error_reply(HelperErrorCode::kTunnelBusy, kTunnelBusyMessage, running)),
            "{\"ok\":false,\"status\":{\"protocolVersion\":2,\"helperVersion\":\"0.3.0\",\"state\":\"running\","
            "\"session\":\"\",\"runningSince\":1700000000123,\"errorCode\":null,\"error\":null,\"rxBytes\":10,"
            "\"txBytes\":0,\"zorvBytes\":7},\"errorCode\":\"TUNNEL_BUSY\","
            "\"error\":\"another user's tunnel is running\"}\n");
}

TEST(WriteReplyLine, TextsAreEscapedAndNeverBreakTheLine) {
  // A sing-box line may hold anything: control bytes, bytes that are not UTF-8, "/" and non-ASCII.
  const std::string reply =
      write_reply_line(build_error_reply(HelperErrorCode::kTunnelFailed, std::string("a\nb\r\x01/\xC3\xA9\xFF\\", 10)));
  EXPECT_EQ(reply,
            "{\"ok\":false,\"status\":null,\"errorCode\":\"TUNNEL_FAILED\","
            "\"error\":\"a\\nb\\r\\u0001/\xC3\xA9\xEF\xBF\xBD\\\\\"}\n");
  EXPECT_EQ(reply.find('\n'), reply.size() - 1);
  EXPECT_TRUE(nlohmann::json::accept(reply));
}

// The line as text, or the writer's error.
Result<std::string> line_of(const HelperRequest& request) {
  WipedBuffer line;
  if (Status written = write_request_line(request, line); !written) return written.error();
  return std::string(line.view());
}

TEST(WriteRequestLine, WritesCmdFirstAndSortsTheEnvelope) {
  EXPECT_EQ(*line_of(HelperRequest::status()), "{\"cmd\":\"status\"}\n");
  EXPECT_EQ(*line_of(HelperRequest::stop()), "{\"cmd\":\"stop\"}\n");

  nlohmann::json envelope;
  envelope["transport"] = "WG";
  envelope["config"] = {{"z", 1}, {"a", "é/"}};
  auto line =
      line_of(HelperRequest::start_with(envelope, "s\"1", AppSplit{{{"/usr/bin/a", false}, {"/opt/tg/", true}}}));
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            "{\"cmd\":\"start\",\"envelope\":{\"config\":{\"a\":\"é/\",\"z\":1},\"transport\":\"WG\"},"
            "\"session\":\"s\\\"1\",\"split\":{\"apps\":[{\"path\":\"/usr/bin/a\",\"telegram\":false},"
            "{\"path\":\"/opt/tg/\",\"telegram\":true}]}}\n");

  // What the client writes, the daemon reads back unchanged.
  auto read = read_request(*line);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->start.envelope, envelope);
  EXPECT_EQ(read->start.session, "s\"1");
  EXPECT_EQ(read->start.split->apps.size(), 2u);
}

TEST(WriteRequestLine, StartWithoutSplitSendsEmptyAppsAndRefusesBadText) {
  HelperRequest request{HelperCommand::kStart, {nlohmann::json::object(), "s", std::nullopt}};
  EXPECT_EQ(*line_of(request), "{\"cmd\":\"start\",\"envelope\":{},\"session\":\"s\",\"split\":{\"apps\":[]}}\n");

  request.start.session = "\xFF";
  auto line = line_of(request);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().code.text(), "REQUEST_WRITE_FAILED");
}

TEST(HelperStateText, RoundTripsTheFourStates) {
  for (HelperState state : {HelperState::kIdle, HelperState::kStarting, HelperState::kRunning, HelperState::kFailed}) {
    EXPECT_EQ(helper_state_from_text(to_text(state)), state);
  }
  EXPECT_EQ(helper_state_from_text("Idle"), std::nullopt);
}

}  // namespace
}  // namespace zorv::helper_protocol
