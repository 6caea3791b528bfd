/*
 * Draws a button from three pictures and turns a left release over it into a click. The mouse
 * handlers draw straight to the canvas and record no state, so Paint goes back to the normal
 * picture. Button1MouseUp makes the checks, then Button1Click runs the handler.
 */
#include "core/MyImage.h"

namespace tavrel {

TGraphicControl1::TGraphicControl1(TWinControl* parent, std::string name)
    : TGraphicControl(parent, std::move(name)) {
  SetBounds(0, 0, 50, 50);
}

void TGraphicControl1::SetSkinNormal(const TBitmap* bitmap) {
  if (!bitmap)
    return;
  skin_normal_ = *bitmap;
  // Paint draws this picture alone, so the other two setters ask for no repaint.
  GlyphChanged();
}

void TGraphicControl1::SetSkinOver(const TBitmap* bitmap) {
  if (bitmap)
    skin_over_ = *bitmap;
}

void TGraphicControl1::SetSkinDown(const TBitmap* bitmap) {
  if (bitmap)
    skin_down_ = *bitmap;
}

void TGraphicControl1::SetOnClick(std::function<void(TControl*)> handler) {
  OnClick = std::move(handler);
}

void TGraphicControl1::drawBmp(const TBitmap& bitmap) {
  if (Canvas())
    Canvas()->DrawBitmap(bitmap);
}

void TGraphicControl1::GlyphChanged() {
  Invalidate();
}

void TGraphicControl1::Paint() {
  drawBmp(skin_normal_);
}

void TGraphicControl1::Button1MouseEnter(TControl*) {
  drawBmp(skin_over_);
}

void TGraphicControl1::Button1MouseLeave(TControl*) {
  drawBmp(skin_normal_);
}

void TGraphicControl1::Button1MouseDown(TControl*, TMouseButton button, int, int) {
  if (button == TMouseButton::mbLeft)
    drawBmp(skin_down_);
}

void TGraphicControl1::Button1MouseUp(TControl*, TMouseButton button, int x, int y) {
  drawBmp(skin_over_);
  if (button != TMouseButton::mbLeft)
    return;
  if (!OnClick)
    return;
  // The normal skin's size decides, both ends inclusive: the capture delivers releases that
  // happen outside the button.
  if (x < 0 || x > skin_normal_.Width)
    return;
  // With a skin 30 high, a release at y 30 clicks and one at 31 does not.
  if (y < 0 || y > skin_normal_.Height)
    return;
  Button1Click(this);
}

void TGraphicControl1::Button1Click(TControl*) {
  // Tested again because Button1Click is public and can be called directly.
  if (OnClick)
    OnClick(this);
}

}  // namespace tavrel
