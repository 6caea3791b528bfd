// Pictures and labels: they have no window. Their container (a form or panel, Win32Surfaces.cpp)
// paints them and takes their presses; their peers only ask it to paint again, and a see-through
// form to reshape.
#include "win32/Win32Peers.h"

#include <string>

#include "win32/Win32Artwork.h"

namespace tavrel::win32 {

namespace {

// Turns changes to a picture or label into repaints of its container, and draws both kinds into a
// device context they are given. The peer draws nothing itself: its calls invalidate the
// container, and those for bounds, visibility and look also report a possible change of shape.
// PaintImage and PaintLabel then read the control's current state, with its bounds taken as
// coordinates in that context.
class WindowlessPeer : public ControlPeer {
 public:
  explicit WindowlessPeer(TControl& control) : control_(control) {}
  void SyncBounds() override {
    InvalidateContainer();
    NotifyShapeChanged(control_);
  }
  void SyncVisible() override {
    InvalidateContainer();
    NotifyShapeChanged(control_);
  }
  void SyncText() override { InvalidateContainer(); }
  void SyncLook() override {
    InvalidateContainer();
    NotifyShapeChanged(control_);
  }
  void Invalidate() override { InvalidateContainer(); }
  // UpdateWindow paints before it returns, where Invalidate leaves that to a later WM_PAINT.
  void Refresh() override {
    InvalidateContainer();
    if (HWND container = ContainerWindow(control_))
      UpdateWindow(container);
  }

 private:
  // The whole client area is invalidated, so a moved or hidden control's old place is repainted
  // without being remembered.
  void InvalidateContainer() {
    if (HWND container = ContainerWindow(control_))
      InvalidateRect(container, nullptr, FALSE);
  }
  TControl& control_;
};

}  // namespace

void PaintImage(HDC dc, const TImage& image) {
  const Picture* picture = LoadPicture(image.Picture());
  if (!picture)
    return;
  const TRect& b = image.BoundsRect();
  // IntersectClipRect can only narrow the clipping; unless it is restored, whatever is painted
  // next would be cut to this image too. The clip matters without Stretch: a picture 200 wide in a
  // control 120 wide loses its right 80.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, b.Left, b.Top, b.Left + b.Width, b.Top + b.Height);
  if (image.Stretch)
    DrawPicture(dc, *picture, b.Left, b.Top, b.Width, b.Height);
  else
    DrawPicture(dc, *picture, b.Left, b.Top, picture->Width, picture->Height);
  RestoreDC(dc, saved);
}

void PaintLabel(HDC dc, const TLabel& label) {
  const TRect& b = label.BoundsRect();
  RECT rect{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
  if (!label.Transparent) {
    const GdiObject<HBRUSH> brush(CreateSolidBrush(ToColorRef(label.Color())));
    FillRect(dc, &rect, brush.Get());
  }
  HGDIOBJ old = SelectObject(dc, FontOfHeight(label.FontHeight));
  // This concerns the gaps around the letters, not the label's own Transparent, whose background
  // is already filled by now.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(label.FontColor));
  const std::wstring text = Wide(label.Caption());
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            (label.WordWrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
  SelectObject(dc, old);
}

std::unique_ptr<ControlPeer> MakeImagePeer(TImage& image) {
  return std::make_unique<WindowlessPeer>(image);
}
std::unique_ptr<ControlPeer> MakeLabelPeer(TLabel& label) {
  return std::make_unique<WindowlessPeer>(label);
}

}  // namespace tavrel::win32
