// The skinned three-state button: drawn from three pictures, no caption, no focus.
#pragma once

#include <functional>

#include "platform/Controls.h"

namespace tavrel {

// Forwards the toolkit's virtual mouse calls to the public Button1 handlers with itself as sender,
// so calling a handler directly has the same effect as the event.
class TGraphicControl1 : public TGraphicControl {
 public:
  TGraphicControl1(TWinControl* parent, std::string name);

  // The reference is to the button's own copy, so a later SetSkinNormal changes what its holder
  // sees.
  [[nodiscard]] const TBitmap& SkinNormal() const { return skin_normal_; }
  [[nodiscard]] const TBitmap& SkinOver() const { return skin_over_; }
  [[nodiscard]] const TBitmap& SkinDown() const { return skin_down_; }
  // Each setter copies the picture; a null picture is ignored.
  void SetSkinNormal(const TBitmap* bitmap);
  void SetSkinOver(const TBitmap* bitmap);
  void SetSkinDown(const TBitmap* bitmap);
  // Replaces the earlier handler; with an empty one, clicks do nothing.
  void SetOnClick(std::function<void(TControl*)> handler);

  void Paint() override;

  void MouseEnter() override { Button1MouseEnter(this); }
  void MouseLeave() override { Button1MouseLeave(this); }
  void MouseDown(TMouseButton button, int x, int y) override {
    Button1MouseDown(this, button, x, y);
  }
  void MouseUp(TMouseButton button, int x, int y) override { Button1MouseUp(this, button, x, y); }

  void Button1MouseEnter(TControl* sender);
  void Button1MouseLeave(TControl* sender);
  void Button1MouseDown(TControl* sender, TMouseButton button, int x, int y);
  void Button1MouseUp(TControl* sender, TMouseButton button, int x, int y);
  void Button1Click(TControl* sender);

 private:
  void drawBmp(const TBitmap& bitmap);
  void GlyphChanged();

  // Its Width and Height also bound where a release counts as a click, so a picture of another
  // size moves that limit.
  TBitmap skin_normal_;
  TBitmap skin_over_;
  TBitmap skin_down_;
};

}  // namespace tavrel
