// The program's pictures on Windows: the PNG resources decoded once through the Windows Imaging
// Component into premultiplied 32-bit bitmaps, drawn with their alpha, and their pixels for the
// shape of see-through windows (platform/WindowShape.h). UI thread only; COM must be initialised on
// it.
#pragma once

#include "win32/Win32Compat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::win32 {

struct Picture {
  HBITMAP Bitmap = nullptr;  // 32-bit top-down DIB section, premultiplied alpha
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // the same pixels, BGRA
};

// The resource's name as the build gives it: "/tavrel/icon.png" is TAVREL_ICON_PNG.
[[nodiscard]] std::wstring ResourceName(const std::string& path);

// A PNG resource's pixels as stored, BGRA with premultiplied alpha, before the grain the build
// left out of a picture is laid over them (platform/Grain.h); nothing when the resource is
// missing or not a picture.
struct DecodedPixels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};
[[nodiscard]] std::optional<DecodedPixels> DecodeResource(const std::string& path);

// The decoded picture, with its grain where it has one, kept for the program's life; null when
// the resource is missing or not a picture.
[[nodiscard]] const Picture* LoadPicture(const TBitmap& bitmap);

// Draws the picture at (x, y) at its own size (or stretched to width x height) with its alpha.
void DrawPicture(HDC dc, const Picture& picture, int x, int y, int width, int height);

// The opaque part of the pictures, which shapes see-through windows; kept for the program's life.
[[nodiscard]] PictureShapes& WindowPictureShapes();

// An icon made from the picture, for windows and the notification area. The caller owns it.
[[nodiscard]] HICON MakeIcon(const Picture& picture);

}  // namespace tavrel::win32
