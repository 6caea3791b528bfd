// Forms and controls as Win32 windows (under Wine in the test command, on Xvfb): the artwork from
// the program's resources, the shape from its see-through pixels, hit-test answers with the
// system's own move and size loops, skinned buttons and windowless controls taking the mouse, the
// window's icon, and the message loop's filter.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Artwork.h"
#include "core/HitTest.h"
#include "core/MyImage.h"
#include "win32/Win32Artwork.h"
#include "win32/Win32Browser.h"

namespace tavrel::win32 {
namespace {

HWND WindowOf(const TControl& control) {
  return reinterpret_cast<HWND>(control.Handle());
}

TEST(Win32Artwork, EveryPictureIsInTheProgramAtItsDesignedSize) {
  for (const TBitmap* bitmap :
       {&artwork::kEnterBackground, &artwork::kEnterCloseNormal, &artwork::kGameTitleBar,
        &artwork::kGameExitDown, &artwork::kGameTrayIcon, &artwork::kAppIcon}) {
    SCOPED_TRACE(bitmap->Resource);
    const Picture* picture = LoadPicture(*bitmap);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width, bitmap->Width);
    EXPECT_EQ(picture->Height, bitmap->Height);
  }
  EXPECT_EQ(LoadPicture({"/tavrel/absent.png", 1, 1}), nullptr);
}

// The launcher's background comes without its grain and gets it when it is loaded: where the
// layer shows fully, each colour moves toward the layer's (red 196, green 166, blue 129) by the
// noise's alpha at the picture's own alpha, the alpha itself unchanged; under the opaque layers
// (cover 0) nothing changes.
TEST(Win32Artwork, TheBackgroundGetsItsGrainWhenLoaded) {
  const std::optional<DecodedPixels> stored = DecodeResource(artwork::kEnterBackground.Resource);
  const std::optional<DecodedPixels> cover = DecodeResource("/tavrel/enter/background.cover.png");
  // These numbers must match the look the loader applies, since the expected colours below are
  // worked out from them.
  const std::optional<GrainLook> look = ParseGrainLook("grain 0.9 2 0.55 0.38 0.22 -0.6 0.38");
  const Picture* loaded = LoadPicture(artwork::kEnterBackground);
  ASSERT_TRUE(stored && cover && look && loaded);
  ASSERT_EQ(loaded->Pixels.size(), stored->Pixels.size());
  ASSERT_EQ(cover->Width, loaded->Width);
  int grained = 0;
  int moved_under_cover = 0;
  for (int y = 0; y < loaded->Height; ++y) {
    for (int x = 0; x < loaded->Width; ++x) {
      const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(loaded->Width) +
                     static_cast<std::size_t>(x);
      const std::uint32_t before = stored->Pixels[i];
      const std::uint32_t after = loaded->Pixels[i];
      ASSERT_EQ(after >> 24, before >> 24) << "alpha at " << x << "," << y;
      const std::uint32_t shown = cover->Pixels[i] & 0xFF;
      if (shown == 0) {
        moved_under_cover += after == before ? 0 : 1;
        continue;
      }
      // The sum below has no term for partial cover or a see-through pixel, so those are left out.
      if (shown != 0xFF || (before >> 24) != 0xFF) {
        continue;
      }
      const double alpha = GrainAlpha(*look, x, y, 1) / 255.;
      const double layer[] = {129, 166, 196};  // blue, green, red
      for (int c = 0; c < 3; ++c) {
        const double was = static_cast<double>((before >> (8 * c)) & 0xFF);
        const double is = static_cast<double>((after >> (8 * c)) & 0xFF);
        // With a grain alpha of 51 out of 255, or 0.2, a blue of 100 moves to 100 + 0.2 * (129 -
        // 100) = 105.8; the tolerance of 1 lets the loader end at 105 or 106.
        EXPECT_NEAR(is, was + alpha * (layer[c] - was), 1.0) << x << "," << y << " byte " << c;
      }
      grained += after == before ? 0 : 1;
    }
  }
  EXPECT_EQ(moved_under_cover, 0);
  // The tolerance above would also accept an untouched picture wherever the grain is faint, so a
  // minimum of changed pixels is asked for.
  EXPECT_GT(grained, 10000) << "the grain shows on hardly any pixel";
}

// A test sets the form's properties and adds its controls first, then calls Build, which creates
// the windows and waits until the form is visible. Controls declared in a test body are destroyed
// before the form, which belongs to the fixture.
class WindowTest : public testing::Test {
 protected:
  void Build(const TRect& bounds) {
    form.SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    form.Build();
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(WindowOf(form)) != FALSE; }));
  }
  [[nodiscard]] RECT WindowRect() const {
    RECT r;
    GetWindowRect(WindowOf(form), &r);
    return r;
  }

  Win32Platform platform;
  TestForm form{platform.Application};
};

TEST_F(WindowTest, SeeThroughFormIsShapedByItsPicturesAndControls) {
  form.TransparentColor = true;
  form.SetColor(clBlue);
  TImage background(&form, "Image1");
  background.SetPicture(artwork::kEnterBackground);
  background.SetBounds(0, 0, 1115, 691);
  TPanel panel(&form, "Panel1");
  panel.SetBounds(300, 300, 50, 40);
  Build({20, 10, 1115, 691});

  const Picture* picture = LoadPicture(artwork::kEnterBackground);
  ASSERT_NE(picture, nullptr);
  // -1 marks a point not found yet. The search looks at every seventh pixel of every seventh row
  // and keeps the first hit of each kind.
  POINT see_through{-1, -1};
  POINT opaque{-1, -1};
  for (int y = 0; y < picture->Height && (see_through.x < 0 || opaque.x < 0); y += 7) {
    for (int x = 0; x < picture->Width; x += 7) {
      const auto alpha = picture->Pixels[static_cast<std::size_t>(y * picture->Width + x)] >> 24;
      // The panel's own rectangle, 300 to 349 by 300 to 339, belongs to the shape whatever the
      // picture shows there, so a see-through pixel inside it would be a wrong sample.
      const bool inside_panel = x >= 300 && x < 350 && y >= 300 && y < 340;
      if (alpha == 0 && !inside_panel && see_through.x < 0)
        see_through = {x, y};
      if (alpha == 255 && opaque.x < 0)
        opaque = {x, y};
    }
  }
  ASSERT_GE(see_through.x, 0) << "the launcher's picture has no see-through pixel";
  ASSERT_GE(opaque.x, 0);

  // GetWindowRgn copies into a region that must already exist, and answers ERROR while the window
  // has none, so the messages are pumped until the shape is set. The copy is the test's to delete.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return GetWindowRgn(WindowOf(form), shape) != ERROR; }));
  EXPECT_TRUE(PtInRegion(shape, opaque.x, opaque.y));
  EXPECT_FALSE(PtInRegion(shape, see_through.x, see_through.y));
  EXPECT_TRUE(PtInRegion(shape, 310, 310)) << "a control keeps its rectangle";
  // The pointer over a see-through pixel is not the form's.
  POINT screen{20 + see_through.x, 10 + see_through.y};
  EXPECT_NE(WindowFromPoint(screen), WindowOf(form));
  DeleteObject(shape);
}

TEST_F(WindowTest, HitTestAnswersComeFromTheForm) {
  form.HitTestAnswer = [&](int x, int y) {
    return GameWindowHitTest(x, y, form.BoundsRect(), false);
  };
  Build({100, 100, 400, 300});
  struct Case {
    int x, y, answer;
  };
  // The form covers 100 to 499 across and 100 to 399 down, in screen coordinates, so 499,399 is
  // its last pixel and 300,120 lies 20 rows below its top.
  const Case cases[] = {
      {499, 399, HTBOTTOMRIGHT}, {100, 399, HTBOTTOMLEFT}, {100, 100, HTTOPLEFT},
      {499, 100, HTTOPRIGHT},    {499, 250, HTRIGHT},      {300, 399, HTBOTTOM},
      {101, 250, HTLEFT},        {300, 101, HTTOP},        {300, 120, HTCAPTION},
      {300, 250, HTCLIENT},  // not answered by the form: the system's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(SendMessageW(WindowOf(form), WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.answer);
  }
}

// Drags with the left button from a press the window answers with its hit test, as the user
// does: the system's own move or size loop runs inside the press and follows the pointer, which
// the test moves through the system's input. A watchdog ends a loop that misses the release.
void Drag(POINT from, POINT to) {
  const int sw = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int sh = GetSystemMetrics(SM_CYSCREEN) - 1;
  const auto at = [&](POINT p, DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute input counts the screen from 0 to 65535, whatever its size. Adding half of sw
    // rounds to the nearest step: on a screen 1024 wide, x 300 becomes 19218.
    input.mi.dx = (p.x * 65535 + sw / 2) / sw;
    input.mi.dy = (p.y * 65535 + sh / 2) / sh;
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return input;
  };
  INPUT press[] = {at(from, 0), at(from, MOUSEEVENTF_LEFTDOWN)};
  SendInput(2, press, sizeof(INPUT));
  const DWORD thread = GetCurrentThreadId();
  const auto in_loop = [thread] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE);
  };
  std::atomic<bool> released{false};
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The system's loop runs on this thread inside PumpUntil and does not return before the drag
  // ends, so the rest of the drag has to come from another thread.
  std::thread mover([&] {
    const DWORD start = GetTickCount();
    // Movement sent before the loop runs would not be followed by it, so the mover waits, five
    // seconds at most. The unsigned difference stays right when the tick count wraps to 0.
    while (!in_loop() && GetTickCount() - start < 5000)
      Sleep(10);
    INPUT rest[] = {at({(from.x + to.x) / 2, (from.y + to.y) / 2}, 0), at(to, 0),
                    at(to, MOUSEEVENTF_LEFTUP)};
    SendInput(3, rest, sizeof(INPUT));
    released = true;
    // A loop that missed the release is ended, so that a failure does not stop the run.
    if (WaitForSingleObject(finished, 5000) == WAIT_TIMEOUT)
      PostThreadMessageW(thread, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // released is needed too, because in_loop is also false before the loop has begun.
  PumpUntil([&] { return released && !in_loop(); });
  // Set before the join, so that the mover leaves its wait at once and sends no Escape; the handle
  // is closed after the join because the mover waits on it.
  SetEvent(finished);
  mover.join();
  CloseHandle(finished);
}

TEST_F(WindowTest, CaptionDragMovesAndCornerDragSizesTheForm) {
  form.MinWidth = 200;
  form.MinHeight = 150;
  form.HitTestAnswer = [&](int x, int y) {
    return GameWindowHitTest(x, y, form.BoundsRect(), false);
  };
  Build({100, 100, 400, 300});

  // The press is 15 rows below the top, in the caption, and the pointer goes 60 right and 40 down,
  // so 100,100 becomes 160,140.
  Drag({300, 115}, {360, 155});
  ASSERT_TRUE(PumpUntil([&] { return WindowRect().left == 160 && WindowRect().top == 140; }))
      << "at " << WindowRect().left << "," << WindowRect().top;
  EXPECT_EQ(form.Left(), 160) << "the form learns where the user put it";
  EXPECT_EQ(form.Top(), 140);
  EXPECT_EQ(form.Width(), 400);

  // right and bottom lie one past the last pixel, so the press is at 559,439 and the release at
  // 659,489: 100 wider and 50 higher, from 400 x 300 to 500 x 350.
  const RECT r = WindowRect();
  Drag({r.right - 1, r.bottom - 1}, {r.right + 99, r.bottom + 49});
  ASSERT_TRUE(PumpUntil([&] { return WindowRect().right - WindowRect().left == 500; }))
      << "width " << WindowRect().right - WindowRect().left;
  EXPECT_EQ(form.Width(), 500);
  EXPECT_EQ(form.Height(), 350);
}

// Notes the calls that reach the button and passes them on to the base, whose own handling the
// click count in the test still depends on.
class RecordingButton : public TGraphicControl1 {
 public:
  using TGraphicControl1::TGraphicControl1;
  void MouseEnter() override {
    Events.push_back("enter");
    TGraphicControl1::MouseEnter();
  }
  void MouseDown(TMouseButton button, int x, int y) override {
    Events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl1::MouseDown(button, x, y);
  }
  void MouseUp(TMouseButton button, int x, int y) override {
    Events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl1::MouseUp(button, x, y);
  }
  std::vector<std::string> Events;
};

TEST_F(WindowTest, SkinnedButtonAndWindowlessPictureTakeTheirPresses) {
  RecordingButton button(&form, "GraphicControl11");
  button.SetBounds(10, 10, 30, 30);
  button.SetSkinNormal(&artwork::kGameExitNormal);
  button.SetSkinOver(&artwork::kGameExitOver);
  button.SetSkinDown(&artwork::kGameExitDown);
  int button_clicks = 0;
  button.SetOnClick([&](TControl*) { ++button_clicks; });
  TImage picture(&form, "Image2");
  picture.SetBounds(100, 100, 50, 50);
  int picture_clicks = 0;
  picture.OnClick = [&](TControl*) { ++picture_clicks; };
  Build({50, 50, 300, 200});

  // The button has its own window, so the points below count from the button's corner. The release
  // need not be on the pixel of the press: 7,8 is still inside the 30 x 30 button.
  HWND window = WindowOf(button);
  ASSERT_TRUE(IsWindow(window));
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
  EXPECT_EQ(button.Events, (std::vector<std::string>{"enter", "down 5,6", "up 7,8"}));
  EXPECT_EQ(button_clicks, 1);
  // A release outside the skin is not a click.
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(60, 8));
  EXPECT_EQ(button_clicks, 1);

  // The picture has no window, so its presses go to the form's, in the form's coordinates: 110,120
  // is inside its square from 100 to 149.
  SendMessageW(WindowOf(form), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 120));
  SendMessageW(WindowOf(form), WM_LBUTTONUP, 0, MAKELPARAM(111, 121));
  EXPECT_EQ(picture_clicks, 1);
  SendMessageW(WindowOf(form), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 150));
  SendMessageW(WindowOf(form), WM_LBUTTONUP, 0, MAKELPARAM(20, 150));
  EXPECT_EQ(picture_clicks, 1) << "a press beside the picture is not its click";

  // Windows sends the double click in place of the second press: the picture's double click,
  // and no second click.
  int picture_double_clicks = 0;
  picture.OnDblClick = [&](TControl*) { ++picture_double_clicks; };
  SendMessageW(WindowOf(form), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 120));
  SendMessageW(WindowOf(form), WM_LBUTTONUP, 0, MAKELPARAM(110, 120));
  SendMessageW(WindowOf(form), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(110, 120));
  SendMessageW(WindowOf(form), WM_LBUTTONUP, 0, MAKELPARAM(110, 120));
  // One from before and one from the first press of this pair.
  EXPECT_EQ(picture_clicks, 2);
  EXPECT_EQ(picture_double_clicks, 1);
}

// The window's icon is the form's; a form without one keeps the desktop's default.
TEST_F(WindowTest, FormShowsItsIcon) {
  form.Icon = artwork::kAppIcon;
  Build({60, 40, 200, 100});
  EXPECT_NE(SendMessageW(WindowOf(form), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(WindowOf(form), WM_GETICON, ICON_SMALL, 0), 0);

  TestForm plain(platform.Application);
  plain.SetBounds(80, 60, 200, 100);
  plain.Build();
  EXPECT_EQ(SendMessageW(WindowOf(plain), WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(WindowTest, FilterSeesMessagesFirstAndDropsThoseItHandles) {
  TEdit edit(&form, "Edit1");
  edit.SetBounds(10, 10, 100, 20);
  Build({40, 30, 300, 200});
  std::vector<TMsg> seen;
  // handled is set for F5 alone: for the right press wParam is MK_RBUTTON, so that message is
  // recorded and still passed on. Other messages go by unrecorded.
  platform.Application.OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_RBUTTONDOWN) {
      seen.push_back(msg);
      handled = msg.wParam == VK_F5;
    }
  };
  HWND field = WindowOf(edit);
  SetFocus(field);
  // Posted, not sent: a sent message goes straight to the window procedure and would not pass the
  // filter.
  PostMessageW(field, WM_KEYDOWN, VK_F5, 0);
  PostMessageW(field, WM_CHAR, 'a', 0);
  // The form is at 40,30, so the client point 50,60 is 90,90 on the screen, which the filter
  // should see.
  PostMessageW(WindowOf(form), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 60));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    Win32Toolkit::ProcessMessage(platform.Application, msg);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].hwnd, reinterpret_cast<WindowHandle>(field));
  EXPECT_EQ(seen[0].wParam, static_cast<std::uintptr_t>(VK_F5));
  // Pointer messages carry the screen point.
  EXPECT_EQ(seen[1].lParam, PointParam(40 + 50, 30 + 60));
  EXPECT_EQ(edit.Text(), "a") << "messages the filter leaves reach their window";
}

TEST(Win32DocumentMode, ProgramAsksForTheCurrentModePerUser) {
  SetDocumentMode();
  DWORD mode = 0;
  DWORD size = sizeof mode;
  // The value is named after the running program's file, as the browser control looks it up, so
  // this name changes with the test program's. A value of another type than DWORD fails the read.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kBrowserEmulationKey, L"win32_tests.exe",
                         RRF_RT_REG_DWORD, nullptr, &mode, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(mode, kBrowserEmulationMode);
}

}  // namespace
}  // namespace tavrel::win32
