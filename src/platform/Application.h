// The application object: owns the forms, holds the message filter, runs the message loop.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Services.h"

namespace tavrel {

// The error type whose message the standard error display shows.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one rule of the standard error display, wherever an exception ends a handler or the start-up:
// the project's Exception shows its message; anything else shows as an error without one, as its
// text (a library's own wording) means nothing to the player.
[[nodiscard]] std::string ErrorDisplayText(const std::exception_ptr& error);

class TApplication {
 public:
  TApplication(Toolkit& toolkit, Services& services) : toolkit_(toolkit), services_(services) {}
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  [[nodiscard]] Toolkit& GetToolkit() const { return toolkit_; }
  [[nodiscard]] Services& GetServices() const { return services_; }

  void Initialize() {}
  bool MainFormOnTaskBar = false;

  // Creates a form owned by the application; the first one is the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>(*this);
    reference = form.get();
    if (!main_form_)
      main_form_ = form.get();
    forms_.push_back(std::move(form));
  }
  [[nodiscard]] TForm* MainForm() const { return main_form_; }

  // Sees every message before it is dispatched; setting the flag drops it.
  std::function<void(TMsg&, bool&)> OnMessage;

  // Shows the main form and runs the message loop until Terminate.
  void Run();
  void Terminate();
  [[nodiscard]] bool Terminated() const { return terminated_; }
  // The application and what it owns are going away.
  void Destroying() { destroying_ = true; }
  [[nodiscard]] bool IsDestroying() const { return destroying_; }
  void ShowException(const std::string& message) { toolkit_.ShowException(message); }
  // A modal question; answers IDYES or IDNO.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags,
                 WindowHandle owner = 0) {
    return toolkit_.MessageBox(owner, text, caption, flags);
  }
  // The hourglass cursor over the program's windows, and back.
  void SetWaitCursor(bool on) { toolkit_.SetWaitCursor(on); }
  // Ends the process at once.
  void Exit(int code) { toolkit_.ExitProcess(code); }

  // Called by the backend for every event before dispatch; true drops the event.
  [[nodiscard]] bool FilterMessage(TMsg& msg);

 private:
  Toolkit& toolkit_;
  Services& services_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool destroying_ = false;
};

}  // namespace tavrel
