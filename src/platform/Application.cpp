/*
 * Starts the main form and its message loop, ends the loop on request, and turns exceptions into
 * display text.
 */
#include "platform/Application.h"

namespace tavrel {

std::string ErrorDisplayText(const std::exception_ptr& error) {
  try {
    if (error)
      std::rethrow_exception(error);
  } catch (const Exception& shown) {
    // Any other exception, like a null pointer, gives an empty text.
    return shown.what();
  } catch (...) {
  }
  return {};
}

TApplication::~TApplication() {
  // Later forms may refer to earlier ones; destroy in reverse order of creation.
  while (!forms_.empty())
    forms_.pop_back();
}

void TApplication::Run() {
  // A Terminate before Run holds: no window is shown.
  if (!main_form_ || terminated_)
    return;
  main_form_->Show();
  toolkit_.RunMessageLoop(*this);
}

void TApplication::Terminate() {
  if (terminated_)
    return;
  terminated_ = true;
  toolkit_.QuitMessageLoop();
}

bool TApplication::FilterMessage(TMsg& msg) {
  bool handled = false;
  if (OnMessage)
    OnMessage(msg, handled);
  return handled;
}

}  // namespace tavrel
