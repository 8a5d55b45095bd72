/*
 * Runs the support commands against a fake service and checks both the answers and the requests
 * that arrive. SupportBed prepares the hosts, the stored conversation and an account token before
 * a test invokes anything.
 */
#include "commands/support_commands.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "engine/service_test_support.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;
using zorv::testing::FakeReply;

// The id becomes the last digit of the date, so 7 gives "2024-05-07"; keep it to one digit.
store::SupportMessage support_reply(std::int64_t id) {
  return {id, "SUPPORT", "ANSWER", "reply", std::nullopt, "2024-05-0" + std::to_string(id), std::nullopt};
}

struct SupportBed {
  CommandTestBed bed;
  zorv::testing::FakeService& service;

  explicit SupportBed(store::StoreData data = {}) : service(bed.engine_bed().service(api::testing::kPrimaryHost)) {
    // With the secondary host refusing, the requests under test can be served only by the primary
    // one.
    bed.engine_bed().refuse(api::testing::kSecondaryHost);
    bed.start(std::move(data));
    engine::testing::put_token(bed.engine(), engine::kAccountTokenName, engine::testing::kAccountToken);
  }
};

TEST(SupportSendCommand, InvalidMessagesAreNotSent) {
  SupportBed s;
  // The kind is refused in lower case, and below a valid kind is refused for a text of 4001
  // characters.
  EXPECT_EQ(s.bed.invoke("support_send", R"({"kind":"problem","text":"broken"})").json, "\"INVALID_MESSAGE\"");
  EXPECT_EQ(
      s.bed.invoke("support_send", nlohmann::json{{"kind", "IDEA"}, {"text", std::string(4001, 'x')}}.dump()).json,
      "\"INVALID_MESSAGE\"");
  EXPECT_TRUE(s.service.requests().empty());
}

TEST(SupportSendCommand, AnswersTheConversationWithTheServiceCopy) {
  SupportBed s;
  s.service.on("POST", "/support/messages",
               FakeReply::with(200, R"({"message":{"id":12,"direction":"USER","kind":"IDEA","text":"more themes",)"
                                    R"("createdAt":"2024-06-01"}})"));
  // The text goes out with outer spaces, but the answer holds the message as the service returned
  // it, with its id 12. The keys it left out, reportId and readAt, are written as null.
  const auto answer = s.bed.invoke("support_send", R"({"kind":"IDEA","text":" more themes "})");
  EXPECT_EQ(answer.json,
            R"({"messages":[{"id":12,"direction":"USER","kind":"IDEA","text":"more themes","reportId":null,)"
            R"("createdAt":"2024-06-01","readAt":null}],"unread":0,"loadFailed":false})");
}

TEST(SupportMarkReadCommand, SendsTheNewMarkerOnce) {
  store::StoreData data;
  data.support.messages = {support_reply(7), support_reply(9)};
  // Read up to 7 with messages 7 and 9 stored leaves one unread. Marking moves the marker to 9, so
  // the second call has nothing new to send.
  data.support.read_up_to_id = 7;
  SupportBed s{data};
  s.service.on("POST", "/support/messages/read", FakeReply::with(200, "{}"));

  EXPECT_EQ(answer_json(s.bed.invoke("support_messages", R"({"refresh":false})"))["unread"], 1);
  EXPECT_EQ(answer_json(s.bed.invoke("support_mark_read"))["unread"], 0);
  (void)s.bed.invoke("support_mark_read");
  const auto sent = s.service.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/support/messages/read");
  EXPECT_EQ(sent[0].body, R"({"upToId":9})");
}

}  // namespace
}  // namespace zorv::commands
