#include <algorithm>

#include "attempts/attempt_report.hpp"

namespace zorv::attempts {
namespace {

const store::ServerList* list_of(const store::StoreData& data, const ConfigRecord& record) {
  if (!record.server_list_id) return nullptr;
  return store::find_server_list(data.server_lists, *record.server_list_id);
}

}  // namespace

ListAccess list_access(const store::StoreData& data, const ConfigRecord& record) {
  if (const store::ServerList* list = list_of(data, record)) {
    if (!list->access) return ListAccess::kUnset;
    return *list->access == "paid" ? ListAccess::kPaid : ListAccess::kFree;
  }
  if (!data.subscription.plan) return ListAccess::kUnset;
  return *data.subscription.plan == "FREE" ? ListAccess::kFree : ListAccess::kPaid;
}

bool is_in_zorv_list(const store::StoreData& data, const ConfigRecord& record) {
  const store::ServerList* list = list_of(data, record);
  return list != nullptr && list->zorv;
}

}  // namespace zorv::attempts
