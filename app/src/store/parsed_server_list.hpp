// One parsed server-list fetch: what the list fetch hands to build_imported_records. Plain data,
// shared by the server-list code that makes it and the store that takes it over.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/import_preview.hpp"

namespace zorv::store {

// The import's result for one body line. The store reads its suggested name (the display name,
// searched for a flag), endpoint label, payload and transport.
using ServerListEntry = importer::ImportPreview;

struct ParsedServerList {
  std::optional<std::int64_t> expires_at;  // Unix milliseconds
  std::vector<ServerListEntry> entries;    // in body order, at most 200
  std::optional<std::string> title;        // "profile-title"
  std::optional<std::string> access;       // "zorv-access"
  std::map<std::string, std::string> node_tiers;
  std::map<std::string, bool> node_selection;
  std::uint64_t skipped = 0;  // body lines that did not import
};

}  // namespace zorv::store
