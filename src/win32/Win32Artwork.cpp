// The program's pictures on Windows, decoded with the Windows Imaging Component (present from
// Windows 7 on, and in Wine).
#include "win32/Win32Artwork.h"
// After the platform layer's headers and the Windows ones (see Win32Compat.h).
#include <wincodec.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace tavrel::win32 {

// Turns a resource path into pixels that can be drawn, shaped or made into an icon. A path becomes
// a resource name, the name finds bytes in the program's own module, and those bytes are decoded
// to premultiplied BGRA. LoadPicture adds the grain, copies the result into a GDI bitmap and
// caches it, so drawing and window shapes work from the same pixels. Failure at a decoding step
// comes back as an empty optional or null pointer. COM has to be initialised before the first
// decode.
std::wstring ResourceName(const std::string& path) {
  std::wstring name;
  // At most one leading slash is dropped. Distinct paths can share a name: "/a-b.png" and
  // "/a_b.png" both give A_B_PNG.
  for (char c : path.substr(path.starts_with('/') ? 1 : 0)) {
    if (c >= 'a' && c <= 'z')
      name.push_back(static_cast<wchar_t>(c - 'a' + 'A'));
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      name.push_back(static_cast<wchar_t>(c));
    else
      name.push_back(L'_');
  }
  return name;
}

namespace {

// The bytes of an RCDATA resource, which stay mapped for the program's life.
std::optional<std::string_view> ResourceBytes(const std::string& path) {
  // Type 10 is RT_RCDATA, and the null module means the running program's own file.
  HRSRC found = FindResourceW(nullptr, ResourceName(path).c_str(), MAKEINTRESOURCEW(10));
  if (!found)
    return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const DWORD size = SizeofResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0)
    return std::nullopt;
  // The view points into the mapped module and copies nothing, so there is nothing to free.
  return std::string_view(static_cast<const char*>(data), size);
}

}  // namespace

std::optional<DecodedPixels> DecodeResource(const std::string& path) {
  const std::optional<std::string_view> bytes = ResourceBytes(path);
  if (!bytes)
    return std::nullopt;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.OutVoid())))
    return std::nullopt;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  // Each step needs the object made by the one before, and || stops at the first failure. The
  // stream reads the resource's memory in place, which works because that memory stays mapped. The
  // target format is premultiplied because AlphaBlend expects it.
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes->data())),
                                          static_cast<DWORD>(bytes->size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Out())) ||
      FAILED(decoder->GetFrame(0, frame.Out())) ||
      FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return std::nullopt;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0)
    return std::nullopt;
  DecodedPixels decoded;
  decoded.Width = static_cast<int>(width);
  decoded.Height = static_cast<int>(height);
  // One element holds one pixel, with no padding between rows: a 3 x 2 picture takes 6 elements, a
  // stride of 12 bytes and a buffer of 24.
  decoded.Pixels.resize(static_cast<std::size_t>(width) * height);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(decoded.Pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(decoded.Pixels.data()))))
    return std::nullopt;
  return decoded;
}

namespace {

// The grain the build left out of a picture, laid over it again where the resources hold one.
void LayGrainOf(const std::string& path, DecodedPixels& picture) {
  const std::optional<GrainResources> names = GrainResourcesOf(path);
  if (!names)
    return;
  const std::optional<std::string_view> text = ResourceBytes(names->Look);
  const std::optional<GrainLook> look = text ? ParseGrainLook(*text) : std::nullopt;
  // DecodeResource rather than LoadPicture, so the cover is neither cached nor given grain of its
  // own. If the names, the look or the cover can't be had, the picture stays as decoded.
  const std::optional<DecodedPixels> cover = look ? DecodeResource(names->Cover) : std::nullopt;
  if (!cover)
    return;
  // The cover is grey, so its first byte (blue here) holds it.
  LayGrain(*look,
           {reinterpret_cast<const std::uint8_t*>(cover->Pixels.data()), cover->Width,
            cover->Height, cover->Width * 4},
           names->Scale,
           {reinterpret_cast<std::uint8_t*>(picture.Pixels.data()), picture.Width, picture.Height,
            picture.Width * 4, kBgraPremultiplied});
}

std::unique_ptr<Picture> Decode(const std::string& path) {
  std::optional<DecodedPixels> decoded = DecodeResource(path);
  if (!decoded)
    return nullptr;
  // Must come before the pixels are copied into the bitmap, or the screen would lack the grain
  // that Pixels has.
  LayGrainOf(path, *decoded);
  auto picture = std::make_unique<Picture>();
  picture->Width = decoded->Width;
  picture->Height = decoded->Height;
  picture->Pixels = std::move(decoded->Pixels);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture->Width;
  info.bmiHeader.biHeight = -picture->Height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  picture->Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!picture->Bitmap || !bits)
    return nullptr;
  // One copy is enough: 32-bit rows need no padding and the bitmap is top-down, so both layouts
  // match.
  std::memcpy(bits, picture->Pixels.data(), picture->Pixels.size() * 4);
  return picture;
}

}  // namespace

// Failures are cached too, as null, so a missing resource is looked up once. Pictures sit behind
// unique_ptr, so returned pointers stay valid as the map grows.
const Picture* LoadPicture(const TBitmap& bitmap) {
  static std::map<std::string, std::unique_ptr<Picture>> cache;
  if (bitmap.Resource.empty())
    return nullptr;
  auto it = cache.find(bitmap.Resource);
  if (it == cache.end())
    it = cache.emplace(bitmap.Resource, Decode(bitmap.Resource)).first;
  return it->second.get();
}

void DrawPicture(HDC dc, const Picture& picture, int x, int y, int width, int height) {
  const MemoryDc source(dc);
  HGDIOBJ old = SelectObject(source.Get(), picture.Bitmap);
  // The constant alpha of 255 leaves the blending to each pixel's own alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, source.Get(), 0, 0, picture.Width, picture.Height, blend);
  // The bitmap is cached and shared, and GDI lets it be selected into one device context at a
  // time, so it is taken out before the memory context goes.
  SelectObject(source.Get(), old);
}

namespace {

// The pictures as drawn: the designed ones, as the program does not scale with the screen.
class DrawnPictures final : public ShapePictures {
 public:
  // The scale is ignored, and the zeros are placeholders, as LoadPicture looks at Resource alone.
  // The returned pointer refers to the cached picture's pixels.
  std::optional<Drawn> PictureAt(const std::string& resource, int) override {
    const Picture* picture = LoadPicture({resource, 0, 0});
    if (!picture)
      return std::nullopt;
    // BGRA, the alpha in the last byte.
    return Drawn{{reinterpret_cast<const std::uint8_t*>(picture->Pixels.data()), picture->Width,
                  picture->Height, picture->Width * 4, true},
                 picture->Width,
                 picture->Height};
  }
};

}  // namespace

PictureShapes& WindowPictureShapes() {
  // Declared before shapes, which keeps a reference to it: statics are destroyed in reverse order,
  // so the reference never dangles.
  static DrawnPictures pictures;
  static PictureShapes shapes(pictures);
  return shapes;
}

HICON MakeIcon(const Picture& picture) {
  const GdiObject<HBITMAP> mask(CreateBitmap(picture.Width, picture.Height, 1, 1, nullptr));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = picture.Bitmap;
  info.hbmMask = mask.Get();
  // Windows copies both bitmaps into the icon, so the mask can be freed on return and the cached
  // picture keeps its own.
  return CreateIconIndirect(&info);
}

}  // namespace tavrel::win32
