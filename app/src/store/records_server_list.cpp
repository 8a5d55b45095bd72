/*
 * Defines the stored form of subscription lists and of route entries as field tables, from which
 * the codecs are made, and offers lookups over a vector of lists. The lookups scan from the front
 * and compare whole ids, because ids may repeat and nothing sorts them.
 */
#include "store/records_server_list.hpp"

#include <algorithm>

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

// The order here is both the order of writing and the meaning of each position in an array, so
// moving or inserting an entry changes how positional data is read. Defaulted fields may be
// absent, but null is still refused where the member is not an optional.
constexpr std::array kServerListFields = {
    field<&ServerList::id>("id", kDefaulted),
    field<&ServerList::sealed_url>("sealedUrl", kDefaulted),
    field<&ServerList::title>("title", kDefaulted),
    field<&ServerList::expires_at>("expiresAt", kDefaulted),
    field<&ServerList::access>("access", kDefaulted),
    field<&ServerList::node_tiers>("nodeTiers", kDefaulted),
    field<&ServerList::node_selection>("nodeSelection", kDefaulted),
    field<&ServerList::zorv>("zorv", kDefaulted),
    field<&ServerList::fetched_at>("fetchedAt", kDefaulted),
    field<&ServerList::last_error>("lastError", kDefaulted),
    field<&ServerList::skipped>("skipped", kDefaulted),
    field<&ServerList::added_at>("addedAt", kDefaulted),
};
constexpr RecordForm<ServerList> kServerListForm{"ServerList", kServerListFields};

constexpr std::array kRouteInfoFields = {
    field<&RouteInfo::tier>("tier", kDefaulted),
    field<&RouteInfo::latency_ms>("latencyMs", kDefaulted),
    field<&RouteInfo::address>("address", kDefaulted),
    field<&RouteInfo::name>("name", kDefaulted),
};
constexpr RecordForm<RouteInfo> kRouteInfoForm{"RouteInfo", kRouteInfoFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(ServerList, kServerListForm)
ZORV_STORE_RECORD_CODEC(RouteInfo, kRouteInfoForm)

const ServerList* find_server_list(const std::vector<ServerList>& lists, std::string_view id) {
  // The result points into the vector, so it is valid only until the vector reallocates or the
  // element is moved or erased.
  const auto found = std::ranges::find(lists, id, &ServerList::id);
  return found == lists.end() ? nullptr : &*found;
}

ServerList* find_server_list(std::vector<ServerList>& lists, std::string_view id) {
  const auto found = std::ranges::find(lists, id, &ServerList::id);
  return found == lists.end() ? nullptr : &*found;
}

bool is_service_list(const std::vector<ServerList>& lists, std::string_view id) {
  // Looks past the first match: with two lists "a", the first with zorv false and the second true,
  // this returns true although find_server_list yields the first.
  return std::ranges::any_of(lists, [id](const ServerList& list) { return list.zorv && list.id == id; });
}

}  // namespace zorv::store
