// Reading one of the client's small files as UTF-8 text, telling "missing" apart from every other
// failure: only a missing file may ever be replaced by a new one.
#pragma once

#include <filesystem>
#include <string>

namespace zorv::store {

enum class FileReadStatus { kRead, kMissing, kFailed };

struct FileText {
  FileReadStatus status = FileReadStatus::kFailed;
  std::string text;    // when read
  std::string detail;  // when failed: the OS error, or "not UTF-8"
};

// kMissing only for ENOENT; permission, I/O errors, a directory and bytes that are not UTF-8 are
// kFailed.
FileText read_file_text(const std::filesystem::path& path);

}  // namespace zorv::store
