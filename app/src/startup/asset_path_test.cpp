/*
 * Runs resolve_asset_path against a real folder tree in a temporary root, since links and file
 * kinds can only be judged on disk. The tree is built first, then a table of URL paths is resolved
 * against the one folder. Most of the refused rows aim at something that exists, so a refusal
 * there cannot come from a missing file.
 */
#include "startup/asset_path.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_root.hpp"

namespace zorv::startup {
namespace {

// Encodes slashes only and puts the URL's own slash in front: "/a" becomes "/%2Fa". A '%' passes
// unchanged, which is how the broken-escape row keeps its "%2-".
std::string encode_path(const std::string& path) {
  std::string out = "/";
  for (char c : path) {
    if (c == '/') {
      out += "%2F";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(ResolveAssetPath, OnlyPhotosDirectlyInTheFolder) {
  testing::TempRoot root;
  const std::filesystem::path dir = root / "cache" / "zorv-vpn" / "backgrounds";
  std::filesystem::create_directories(dir / "sub");
  const std::string d = dir.string();
  // "../secret.png" is written next to the folder, so the dot-dot rows name a file that is really
  // there.
  for (const auto* name : {"tokyo-day.webp", "sub/inner.webp", "../secret.png"}) std::ofstream{dir / name} << "x";
  std::ofstream{root / "outside.png"} << "secret";
  // This link has a photo ending and sits in the folder; only its resolved parent gives it away.
  std::filesystem::create_symlink(root / "outside.png", dir / "link-out.png");
  std::filesystem::create_symlink(dir / "tokyo-day.webp", dir / "link-in.webp");
  std::filesystem::create_directory(dir / "folder.png");

  struct Case {
    std::string name, url_path;
    bool served;
  };
  // In the double-encoded row "%252e" decodes to the literal text "%2e"; a second decoding would
  // turn it into a dot. The NUL row, cut at the NUL, would name the existing photo.
  const Case cases[] = {
      {"photo, encoded slashes", encode_path(d + "/tokyo-day.webp"), true},
      {"photo, plain slashes", "/" + d + "/tokyo-day.webp", true},
      {"link inside the folder", encode_path(d + "/link-in.webp"), true},
      {"link out of the folder", encode_path(d + "/link-out.png"), false},
      {"dot-dot segment", encode_path(d + "/../secret.png"), false},
      {"encoded dot-dot", "/" + d + "/%2e%2e/secret.png", false},
      {"double-encoded dot-dot decoded once only", "/" + d + "/%252e%252e/secret.png", false},
      {"dot segment", encode_path(d + "/./tokyo-day.webp"), false},
      {"empty segment", encode_path(d + "//tokyo-day.webp"), false},
      {"sub-folder", encode_path(d + "/sub/inner.webp"), false},
      {"NUL", encode_path(d + "/tokyo-day.webp") + "%00.png", false},
      {"broken escape", encode_path(d + "/tokyo%2-day.webp"), false},
      {"other file of the user", encode_path((root / "outside.png").string()), false},
      {"passwd", encode_path("/etc/passwd"), false},
      {"relative", "/tokyo-day.webp", false},
      {"missing photo", encode_path(d + "/paris-day.webp"), false},
      {"directory with a photo name", encode_path(d + "/folder.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::filesystem::path> got = resolve_asset_path(c.url_path, dir);
    EXPECT_EQ(got.ok(), c.served) << (got ? got->string() : got.error().detail);
    if (got) {
      // The result is canonical, so the folder must be too: the temporary root may itself be
      // reached through a link.
      EXPECT_EQ(got->parent_path(), std::filesystem::canonical(dir));
    }
  }
}

}  // namespace
}  // namespace zorv::startup
