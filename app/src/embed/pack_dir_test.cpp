/*
 * Checks compression, script hashes, folder packing and the painted window icon. The folder test
 * runs pack_page_dir() three times into the same output folder: a first build, a repeat with
 * nothing changed and one after a script changed. Each run depends on the blobs and the source
 * that the run before it left behind, so their order matters.
 */
#include "embed/pack_dir.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "embed/brotli_pack.hpp"
#include "embed/window_icon_art.hpp"
#include "fd_io.hpp"
#include "startup/brotli_stream.hpp"
#include "testing/temp_root.hpp"

namespace zorv::embed {
namespace {

std::string read_all(const std::filesystem::path& path) { return read_file(path).value(); }

TEST(BrotliPack, RoundTripAndTextShrinks) {
  std::string script;
  // The same 50 lines come round 40 times, so the text is repetitive enough to shrink well past
  // the fourfold bound below.
  for (int i = 0; i < 2000; ++i) script += "export const value" + std::to_string(i % 50) + " = () => null;\n";
  const std::string packed = brotli_compress(script, brotli_quality_for("/assets/index.js"));
  EXPECT_LT(packed.size() * 4, script.size());
  const Result<std::string> unpacked =
      startup::brotli_decode({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()});
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(*unpacked, script);

  // Half a stream has to come back as an error; a decoder that returned the part it could read
  // would serve a cut-off script as if it were whole.
  const std::string truncated = packed.substr(0, packed.size() / 2);
  EXPECT_FALSE(startup::brotli_decode({reinterpret_cast<const std::uint8_t*>(truncated.data()), truncated.size()}));
}

TEST(BrotliPack, ScriptHashIsQuotedBase64OfSha256) {
  // SHA-256("") in base64, the well-known value.
  EXPECT_EQ(csp_script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(csp_script_hash("console.log(1)").size(), 53u);
}

TEST(PackPageDir, TableSourceAndBlobsFollowTheFiles) {
  testing::TempRoot root;
  const auto page = root / "dist";
  std::filesystem::create_directories(page / "assets");
  std::filesystem::create_directories(page / ".vite");
  std::ofstream{page / "index.html"} << "<!doctype html>";
  std::ofstream{page / "assets" / "index-AbC_12-x.js"} << "console.log(1)";
  // This file lies in a dot folder, so the count below is 2 of 3 files and its name must not show
  // up in the source.
  std::ofstream{page / ".vite" / "manifest.json"} << "{}";
  const auto out = root / "out";

  const Result<PackSummary> first = pack_page_dir(page, out);
  ASSERT_TRUE(first) << first.error().detail;
  EXPECT_EQ(first->files, 2u);
  EXPECT_EQ(first->compressed_now, 2u);
  const std::string source = read_all(out / "embedded_page.cpp");
  EXPECT_NE(source.find("\"/index.html\""), std::string::npos);
  EXPECT_NE(source.find("\"/assets/index-AbC_12-x.js\""), std::string::npos);
  EXPECT_EQ(source.find("manifest"), std::string::npos);
  EXPECT_NE(source.find(csp_script_hash("console.log(1)")), std::string::npos);
  EXPECT_NE(source.find(".incbin"), std::string::npos);

  // Nothing changed: nothing compressed, the source untouched.
  const auto written_at = std::filesystem::last_write_time(out / "embedded_page.cpp");
  const Result<PackSummary> again = pack_page_dir(page, out);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->compressed_now, 0u);
  // The time stamp shows that the file was not written again; comparing the content could not tell
  // a rewrite with the same bytes from no write.
  EXPECT_EQ(std::filesystem::last_write_time(out / "embedded_page.cpp"), written_at);

  // A changed script: a new blob name in the source, the old blob gone.
  std::ofstream{page / "assets" / "index-AbC_12-x.js"} << "console.log(2)";
  ASSERT_TRUE(pack_page_dir(page, out));
  const std::string changed = read_all(out / "embedded_page.cpp");
  EXPECT_NE(changed, source);
  EXPECT_NE(changed.find(csp_script_hash("console.log(2)")), std::string::npos);
  // One blob for index.html and one for the new script; without the clean-up there would be three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{out / "blobs"}, std::filesystem::directory_iterator{}),
            2);
}

TEST(WindowIcon, OpaqueAndDrawn) {
  const IconPixels pixels = paint_window_icon();
  // 32 x 32 pixels with 4 bytes each.
  ASSERT_EQ(pixels.size(), 4096u);
  // The two counts are out of 1024 pixels. The bounds are loose, so small changes to the drawing
  // pass, while an icon of a single colour fails one of them.
  int light = 0;
  int dark = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
    const int sum = pixels[i] + pixels[i + 1] + pixels[i + 2];
    // Red, green and blue add up to between 0 for black and 765 for white, so a sum over 600 is
    // close to white. The bytes are added as int and cannot wrap at 255.
    if (sum > 600) ++light;
    if (sum < 300) ++dark;
  }
  EXPECT_GT(light, 100);  // the shield
  EXPECT_GT(dark, 200);   // the background
}

}  // namespace
}  // namespace zorv::embed
