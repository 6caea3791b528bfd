#include "core/CleanCache.h"

#include "core/Artwork.h"
#include "core/GameForm.h"

namespace tavrel {

TForm3* Form3 = nullptr;

namespace {
constexpr int kFontHeight = 16;
}  // namespace

bool ConfirmsCleaning(std::string_view text) {
  if (text.size() != 3)
    return false;
  std::string lower;
  for (const char c : text)
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "yes";
}

TForm3::TForm3(TApplication& application) : TForm(application, "Form3") {
  BuildFormDescription();
  Realize();
}

void TForm3::BuildFormDescription() {
  SetCaption("清理缓存");
  Icon = artwork::kAppIcon;
  DialogFrame = true;
  Position = TPosition::poScreenCenter;
  SetColor(clCream);
  SetBounds(0, 0, 330, 337);

  CheckBox1.SetBounds(16, 14, 298, 24);
  CheckBox1.SetCaption("清理浏览器缓存");
  CheckBox1.SetChecked(false);
  CheckBox2.SetBounds(16, 42, 298, 24);
  CheckBox2.SetCaption("清理Flash缓存");
  CheckBox2.SetChecked(true);
  Label1.SetBounds(16, 76, 298, 44);
  Label1.SetCaption("该操作会删除缓存中所有的文件和状态，是否继续清理缓存？");
  Label1.WordWrap = true;
  Label2.SetBounds(16, 124, 298, 20);
  Label2.SetCaption("若继续，在输入框中输入\"YES\":");
  Edit1.SetBounds(16, 150, 190, 28);
  Button1.SetBounds(214, 150, 100, 28);
  Button1.SetCaption("清理缓存");
  Button1.SetEnabled(false);
  ListBox1.SetBounds(16, 190, 298, 131);
  for (TLabel* label : {&Label1, &Label2}) {
    label->FontHeight = kFontHeight;
    label->FontColor = clBlack;
  }
  CheckBox1.FontHeight = kFontHeight;
  CheckBox2.FontHeight = kFontHeight;
  Edit1.FontHeight = kFontHeight;
  Button1.FontHeight = kFontHeight;
  ListBox1.FontHeight = kFontHeight;

  Edit1.OnChange = [this](TControl* s) { Edit1Change(s); };
  Button1.OnClick = [this](TControl* s) { Button1Click(s); };
}

void TForm3::Edit1Change(TControl*) {
  Button1.SetEnabled(ConfirmsCleaning(Edit1.Text()));
}

// Flash keeps no data this client could reach, so its box removes nothing and reports nothing.
// The game window shows the busy cursor while the removal runs; success is reported once it is
// over, and only if all of it went.
void TForm3::Button1Click(TControl*) {
  if (!ConfirmsCleaning(Edit1.Text()) || !CheckBox1.Checked() || !Form2)
    return;
  Form2->DeleteIECache([this](bool removed) {
    if (removed)
      ListBox1.AddItem("浏览器缓存清理成功！");
  });
}

}  // namespace tavrel
