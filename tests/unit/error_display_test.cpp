/*
 * Tests which errors ErrorDisplayText turns into text for the player: the message of the project's
 * own Exception comes through, while a standard error, a thrown int and a null pointer each give
 * an empty string.
 */
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/Application.h"

namespace tavrel {
namespace {

// Stays null when raise returns normally; the pointer keeps the exception alive after the handler
// ends.
std::exception_ptr Raised(const std::function<void()>& raise) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(ErrorDisplay, ShowsTheProjectsOwnMessagesOnly) {
  struct Case {
    const char* Name;
    std::exception_ptr Error;
    std::string Shown;
  };
  const Case cases[] = {
      {"the project's error", Raised([] { throw Exception("no display"); }), "no display"},
      {"a standard error", Raised([] { throw std::runtime_error("vector::_M_range_check"); }), ""},
      {"anything else", Raised([] { throw 42; }), ""},
      {"nothing", nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorDisplayText(c.Error), c.Shown) << c.Name;
  }
}

}  // namespace
}  // namespace tavrel
