/*
 * Checks how support messages are merged, parsed and counted as unread. The message helper makes
 * records from an id and a time, and ids reduces an inbox to its order. An id alone cannot show
 * which of two duplicates was kept, so those checks look at the text as well.
 */
#include "services/support_inbox.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorv::services {
namespace {

using store::SupportInbox;
using store::SupportMessage;

SupportMessage message(std::int64_t id, std::string created_at, std::string direction = "SUPPORT",
                       std::optional<std::string> read_at = std::nullopt) {
  SupportMessage m;
  m.id = id;
  m.direction = std::move(direction);
  m.kind = "PROBLEM";
  m.text = "text " + std::to_string(id);
  m.created_at = std::move(created_at);
  m.read_at = std::move(read_at);
  return m;
}

std::vector<std::int64_t> ids(const SupportInbox& inbox) {
  std::vector<std::int64_t> out;
  for (const SupportMessage& m : inbox.messages) out.push_back(m.id);
  return out;
}

TEST(MergeSupportInbox, OrdersByCreationTextBytesThenId) {
  SupportInbox inbox;
  // Ids 9 and 3 share a time and arrive in descending order, so 3 before 9 shows that the id
  // decides. The time of id 1 is a prefix of theirs, and "Z" sorts after the digits.
  merge_support_inbox(
      inbox,
      {message(9, "2024-05-02T10:00:00Z"), message(3, "2024-05-02T10:00:00Z"), message(7, "2024-05-01T23:59:59Z"),
       message(1, "2024-05-02T10:00:00"), message(2, "\xC3\xA9"), message(4, "Z")},
      true);
  // "\xC3" sorts after every ASCII byte; a prefix before its extensions; equal times by id.
  EXPECT_EQ(ids(inbox), (std::vector<std::int64_t>{7, 1, 3, 9, 4, 2}));
}

TEST(MergeSupportInbox, ReplaceTakesTheServiceListAddingKeepsStoredMessages) {
  SupportInbox inbox;
  merge_support_inbox(inbox, {message(1, "a"), message(2, "b")}, true);

  SupportMessage edited = message(2, "b");
  edited.text = "edited";
  // Id 2 is replaced by the edited copy, id 3 is added, and id 1 stays though this list lacks it.
  merge_support_inbox(inbox, {edited, message(3, "c")}, false);
  EXPECT_EQ(ids(inbox), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(inbox.messages[1].text, "edited");

  SupportMessage first = message(5, "e");
  SupportMessage later_duplicate = message(5, "e");
  later_duplicate.text = "later";
  // With replace on, ids 1 to 3 go, and the second of the two equal ids wins.
  merge_support_inbox(inbox, {first, later_duplicate}, true);
  EXPECT_EQ(ids(inbox), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(inbox.messages[0].text, "later");
}

TEST(MergeSupportInbox, ReadMarkOnlyRises) {
  SupportInbox inbox;
  inbox.read_up_to_id = 3;
  // The read reply 5 lifts the mark from 3 to 5. Reply 7 has no read_at and lies above 5, which
  // makes it the one unread.
  merge_support_inbox(inbox, {message(5, "a", "SUPPORT", "2024-05-01"), message(7, "b"), message(9, "c", "USER", "x")},
                      true);
  EXPECT_EQ(inbox.read_up_to_id, 5);  // the user's own read message does not count
  EXPECT_EQ(count_unread_support(inbox), 1u);

  merge_support_inbox(inbox, {}, true);  // an empty list empties the copy, the mark stays
  EXPECT_TRUE(inbox.messages.empty());
  EXPECT_EQ(inbox.read_up_to_id, 5);
}

TEST(ParseSupportMessages, PassesOverWhatDoesNotRead) {
  const nlohmann::json array = nlohmann::json::parse(R"([
    {"id": 1, "direction": "SUPPORT", "kind": "PROBLEM", "text": "hi", "createdAt": "a"},
    {"id": "two", "direction": "SUPPORT", "kind": "PROBLEM", "text": "hi", "createdAt": "b"},
    7,
    {"id": 3, "direction": "USER", "kind": "IDEA", "text": "yo", "createdAt": "c", "readAt": "d", "reportId": 12}
  ])");
  // The text id "two" and the bare number 7 are dropped, so the element with id 3 moves up to
  // index 1.
  const std::vector<SupportMessage> messages = parse_support_messages(array);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, 1);
  EXPECT_EQ(messages[1].report_id, 12);
  EXPECT_TRUE(parse_support_messages(nlohmann::json::object()).empty());
}

}  // namespace
}  // namespace zorv::services
