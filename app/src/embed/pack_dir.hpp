// Packs one built page folder: compresses each file into a blob named by its content, hashes the
// scripts and writes the generated table source, touching nothing whose content did not change.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "result.hpp"

namespace zorv::embed {

enum class EmbedCode { kUnreadable, kUnwritable };

inline constexpr std::pair<EmbedCode, std::string_view> kEmbedCodeTexts[] = {
    {EmbedCode::kUnreadable, "UNREADABLE"},
    {EmbedCode::kUnwritable, "UNWRITABLE"},
};
constexpr std::string_view code_text(EmbedCode code) { return text_in_table(kEmbedCodeTexts, code); }

struct PackSummary {
  std::size_t files = 0;
  std::size_t compressed_now = 0;  // the others were still in the blob folder from an earlier build
  std::size_t stored_bytes = 0;
  std::size_t original_bytes = 0;
};

// Hidden files and folders (".vite/…") are not part of the page and are skipped.
Result<PackSummary> pack_page_dir(const std::filesystem::path& input_dir, const std::filesystem::path& output_dir);

// Writes only when the content differs, so the build tool sees no change where there is none.
Result<void> write_if_changed(const std::filesystem::path& path, const std::string& content);

}  // namespace zorv::embed
