/*
 * Creates the three windows, runs the message loop and shows an exception that escapes either step
 * as an error text; the exit code is 0 in both cases.
 */
#include "core/App.h"

#include "core/CleanCache.h"
#include "core/EnterForm.h"
#include "core/GameForm.h"
#include "platform/Application.h"

namespace tavrel {

namespace {

void RunForms(Toolkit& toolkit, Services& services) {
  TApplication application(toolkit, services);
  try {
    application.Initialize();
    application.MainFormOnTaskBar = true;
    // Form1 starts loading its page while it is being constructed, before Form2 is created, so its
    // handlers test Form2 for null.
    application.CreateForm(Form1);
    application.CreateForm(Form3);
    application.CreateForm(Form2);
    application.Run();
  } catch (...) {
    application.ShowException(ErrorDisplayText(std::current_exception()));
  }
}

}  // namespace

int RunApplication(Toolkit& toolkit, Services& services) {
  RunForms(toolkit, services);
  // The application has freed its windows.
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  return 0;
}

}  // namespace tavrel
