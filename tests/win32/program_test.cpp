// The program itself, tavrel.exe of this build, started under Wine as a player starts it: the
// launcher shows, shaped by its picture, the desktop shortcut is made, and a close request ends
// the program with exit code 0. No page is shown here (no Gecko in Wine).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::win32 {
namespace {

std::wstring ProgramBesideTests() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  return std::wstring(path) + L"\\tavrel.exe";
}

struct Launcher {
  DWORD Process = 0;
  HWND Found = nullptr;
};

BOOL CALLBACK FindLauncher(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Launcher*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  if (process == search->Process && IsWindowVisible(window) && wcscmp(title, L"Tavrel") == 0) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

TEST(Win32Program, StartsShapedMakesItsShortcutAndEndsOnAClose) {
  const std::wstring program = ProgramBesideTests();
  ASSERT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
  wchar_t desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
  const std::string link = Utf8(desktop) + "\\tavrel.lnk";
  DeleteFileW(Wide(link).c_str());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::wstring command = L"\"" + program + L"\"";
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started));
  Launcher launcher{started.dwProcessId};
  const bool shown = PumpUntil(
      [&] {
        EnumWindows(FindLauncher, reinterpret_cast<LPARAM>(&launcher));
        return launcher.Found != nullptr;
      },
      30000);
  EXPECT_TRUE(shown) << "the launcher did not show";
  if (shown) {
    RECT r;
    GetWindowRect(launcher.Found, &r);
    EXPECT_EQ(r.left, 360);
    EXPECT_EQ(r.top, 125);
    EXPECT_EQ(r.right - r.left, 1134);
    EXPECT_EQ(r.bottom - r.top, 691);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return GetWindowRgn(launcher.Found, shape) == COMPLEXREGION; }))
        << "the launcher is not shaped by its picture";
    DeleteObject(shape);

    LinkRead read;
    EXPECT_TRUE(PumpUntil([&] { return ReadLink(link, read); })) << "no desktop shortcut";
    EXPECT_EQ(Wide(read.Target), program);
    EXPECT_EQ(Wide(read.Description), std::wstring(desktop));

    PostMessageW(launcher.Found, WM_CLOSE, 0, 0);
  }
  const bool ended = WaitForSingleObject(started.hProcess, 30000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended) << "the close request did not end the program";
  if (!ended)
    TerminateProcess(started.hProcess, 1);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  if (ended) {
    EXPECT_EQ(code, 0u);
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

// Explorer, the desktop shortcut and a pinned taskbar entry show the program file's own icon:
// one icon with the small and the large sizes, not the system's blank program picture.
TEST(Win32Program, CarriesItsIconInSmallAndLargeSizes) {
  const std::wstring program = ProgramBesideTests();
  EXPECT_EQ(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u);
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  for (const int size : {16, 32, 48, 256}) {
    auto* icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr) << "no icon of " << size << " pixels";
    if (!icon)
      continue;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  FreeLibrary(module);
}

// Windows starts a program only when its manifest, and the common controls' assembly it asks for,
// name the processor the program was built for.
TEST(Win32Program, ManifestNamesTheProcessorItWasBuiltFor) {
#ifdef _WIN64
  const std::string expected = "amd64";
#else
  const std::string expected = "x86";
#endif
  HMODULE module = LoadLibraryExW(ProgramBesideTests().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const char*>(loaded ? LockResource(loaded) : nullptr);
  ASSERT_NE(data, nullptr);
  const std::string manifest(data, SizeofResource(module, found));
  FreeLibrary(module);

  const std::string attribute = "processorArchitecture=\"";
  std::vector<std::string> named;
  for (auto at = manifest.find(attribute); at != std::string::npos;
       at = manifest.find(attribute, at + 1)) {
    const auto start = at + attribute.size();
    named.push_back(manifest.substr(start, manifest.find('"', start) - start));
  }
  EXPECT_EQ(named, (std::vector<std::string>{expected, expected}));
}

}  // namespace
}  // namespace tavrel::win32
