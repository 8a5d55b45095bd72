/*
 * Turns a page folder into compressed blobs and one generated source that names them. page_files()
 * lists what belongs to the page, then pack_page_dir() reads each file, reuses or makes its blob
 * and collects the script hashes. Once all files are through, it clears out blobs that no file
 * used and writes the source. Blobs and source both go through write_if_changed().
 */
#include "embed/pack_dir.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "embed/brotli_pack.hpp"
#include "embed/table_source.hpp"
#include "fd_io.hpp"
#include "store/atomic_file.hpp"

namespace zorv::embed {
namespace {

namespace fs = std::filesystem;

// One part with a leading dot is enough, so "assets/.cache/a.js" is hidden too. The path must be
// relative to the input folder, or a dot folder above it would hide the whole page.
bool is_hidden(const fs::path& relative) {
  return std::any_of(relative.begin(), relative.end(),
                     [](const fs::path& part) { return part.native().starts_with('.'); });
}

Result<std::vector<fs::path>> page_files(const fs::path& input_dir) {
  std::error_code error;
  std::vector<fs::path> files;
  // A folder that cannot be opened or a step that fails ends the loop through the error code,
  // which is reported after it.
  for (fs::recursive_directory_iterator it{input_dir, error}, end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const fs::path relative = it->path().lexically_relative(input_dir);
    if (!is_hidden(relative)) files.push_back(relative);
  }
  if (error) return Error{EmbedCode::kUnreadable, input_dir.string() + ": " + error.message()};
  // Directory iteration has no fixed order. Sorting gives the same table for the same files, so an
  // unchanged page yields an unchanged source.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

Result<void> write_if_changed(const fs::path& path, const std::string& content) {
  // A file that cannot be read, for example because it does not exist yet, counts as different and
  // is written.
  if (Result<std::string, std::error_code> current = read_file(path); current && *current == content) return {};
  if (auto written = store::write_file_atomically(path, content); !written) {
    return Error{EmbedCode::kUnwritable, path.string() + ": " + written.error().message()};
  }
  return {};
}

Result<PackSummary> pack_page_dir(const fs::path& input_dir, const fs::path& output_dir) {
  Result<std::vector<fs::path>> files = page_files(input_dir);
  if (!files) return files.error();
  const fs::path blob_dir = fs::absolute(output_dir / "blobs");
  std::error_code error;
  // This creates output_dir as well, which the generated source needs further down.
  fs::create_directories(blob_dir, error);
  if (error) return Error{EmbedCode::kUnwritable, blob_dir.string() + ": " + error.message()};

  PackSummary summary;
  std::vector<PackedFile> packed;
  std::vector<std::string> script_hashes;
  std::set<fs::path> kept_blobs;
  for (const fs::path& relative : *files) {
    const std::string url_path = "/" + relative.generic_string();
    const Result<std::string, std::error_code> data = read_file(input_dir / relative);
    if (!data) return Error{EmbedCode::kUnreadable, (input_dir / relative).string() + ": " + data.error().message()};
    const int quality = brotli_quality_for(url_path);
    // Digest and quality together fix the blob's content, so an existing blob is used without
    // compressing again. Two page files with the same bytes and quality share one blob.
    const fs::path blob = blob_dir / (sha256_hex(*data) + "-q" + std::to_string(quality) + ".br");
    if (!fs::exists(blob)) {
      if (Result<void> written = write_if_changed(blob, brotli_compress(*data, quality)); !written) {
        return written.error();
      }
      ++summary.compressed_now;
    }
    // The hash covers the original text, not the compressed blob, because a browser checks a
    // script after decoding it.
    if (url_path.ends_with(".js")) script_hashes.push_back(csp_script_hash(*data));
    packed.push_back({url_path, blob});
    kept_blobs.insert(blob);
    ++summary.files;
    summary.original_bytes += data->size();
    summary.stored_bytes += fs::file_size(blob);
  }
  // Blobs of files that left the page would otherwise pile up build after build.
  for (const fs::directory_entry& entry : fs::directory_iterator{blob_dir, error}) {
    // The iterator yields blob_dir plus a file name, the same form in which the kept paths were
    // built, so comparing paths is enough.
    if (!kept_blobs.contains(entry.path())) fs::remove(entry.path(), error);
  }
  if (Result<void> written =
          write_if_changed(output_dir / "embedded_page.cpp", embedded_page_source(packed, script_hashes));
      !written) {
    return written.error();
  }
  return summary;
}

}  // namespace zorv::embed
