// The X server the tests run on: one Xvfb per test binary, on a display number it picks itself;
// a test that needs a screen of another size starts one of its own.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavrel::e2e {

class VirtualScreen {
 public:
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;

  // The one screen of this test binary.
  [[nodiscard]] static VirtualScreen& Shared();

  // A screen of another size, started by Start.
  VirtualScreen(int width, int height) : width_(width), height_(height) {}
  ~VirtualScreen() { Stop(); }
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Starts Xvfb unless it runs; false, with Error() saying why, when it cannot.
  bool Start();
  void Stop() noexcept;

  [[nodiscard]] bool Running() const { return pid_ > 0; }
  [[nodiscard]] const std::string& Display() const { return display_; }
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  int width_;
  int height_;
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace tavrel::e2e
