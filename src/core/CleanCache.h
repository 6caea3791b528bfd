// The cache-cleaning dialog: asks for "yes" typed out before it removes the browser's cache, and
// lists what it removed. Created hidden at start-up; no command of the program shows it.
#pragma once

#include <string>
#include <string_view>

#include "platform/Application.h"
#include "platform/Controls.h"

namespace tavrel {

// Whether the typed confirmation lets the cleaning run: exactly three characters that read
// "yes" in lower case, with nothing trimmed.
[[nodiscard]] bool ConfirmsCleaning(std::string_view text);

class TForm3 : public TForm {
 public:
  explicit TForm3(TApplication& application);

  TCheckBox CheckBox1{this, "CheckBox1"};
  TCheckBox CheckBox2{this, "CheckBox2"};
  TLabel Label1{this, "Label1"};
  TLabel Label2{this, "Label2"};
  TEdit Edit1{this, "Edit1"};
  TButton Button1{this, "Button1"};
  TListBox ListBox1{this, "ListBox1"};

  void Edit1Change(TControl* sender);
  void Button1Click(TControl* sender);

 private:
  void BuildFormDescription();
};

extern TForm3* Form3;

}  // namespace tavrel
