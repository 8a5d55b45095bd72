// The window icon's pixels, painted at build time: a white shield with a cut-out "Z" on a teal to
// indigo gradient. 32 x 32 RGBA, fully opaque.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorv::embed {

inline constexpr int kIconSide = 32;
using IconPixels = std::array<std::uint8_t, kIconSide * kIconSide * 4>;

IconPixels paint_window_icon();

// The source that defines zorv::startup::embedded_window_icon() over these pixels.
std::string window_icon_source(const IconPixels& pixels);

}  // namespace zorv::embed
