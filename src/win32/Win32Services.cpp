// The machine's services on Windows. The shell link is written through IShellLinkW and
// IPersistFile; the cache walk is the WinInet one, cookies kept.
#include "win32/Win32Services.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "win32/Win32Compat.h"

namespace tavrel::win32 {

std::uint32_t Win32Services::GetTickCount() {
  return ::GetTickCount();
}

TRect Win32Services::WorkArea() {
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
    return ScreenRect();
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

TRect Win32Services::ScreenRect() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::int16_t Win32Services::GetKeyState(int virtual_key) {
  return static_cast<std::int16_t>(::GetKeyState(virtual_key));
}

bool Win32Services::IsChild(WindowHandle parent, WindowHandle child) {
  return ::IsChild(reinterpret_cast<HWND>(parent), reinterpret_cast<HWND>(child)) != FALSE;
}

void Win32Services::ShellExecute(WindowHandle owner, const std::string& verb,
                                 const std::string& file) {
  (void)ShellExecuteW(reinterpret_cast<HWND>(owner), Wide(verb).c_str(), Wide(file).c_str(),
                      nullptr, nullptr, SW_SHOWNORMAL);
}

std::uint8_t Win32Services::Netbios(TNcb& ncb) {
  NCB block;
  std::memset(&block, 0, sizeof block);
  block.ncb_command = ncb.ncb_command;
  block.ncb_lana_num = ncb.ncb_lana_num;
  std::memcpy(block.ncb_callname, ncb.ncb_callname.data(), sizeof block.ncb_callname);
  block.ncb_buffer = ncb.ncb_buffer;
  block.ncb_length = ncb.ncb_length;
  return ::Netbios(&block);
}

std::string Win32Services::ProgramPath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0)
      return {};
    if (size < path.size())
      return Utf8({path.data(), size});
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> Win32Services::SpecialFolderPath(TSpecialFolder folder) {
  int csidl = CSIDL_DESKTOP;
  switch (folder) {
    case TSpecialFolder::Desktop:
      csidl = CSIDL_DESKTOP;
      break;
    case TSpecialFolder::DesktopDirectory:
      csidl = CSIDL_DESKTOPDIRECTORY;
      break;
    case TSpecialFolder::Programs:
      csidl = CSIDL_PROGRAMS;
      break;
    case TSpecialFolder::Startup:
      csidl = CSIDL_STARTUP;
      break;
  }
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) || path[0] == L'\0')
    return std::nullopt;
  return Utf8(path);
}

bool Win32Services::FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32Services::SaveShortcut(const TShortcut& shortcut, const std::string& path) {
  const std::wstring file = Wide(path);
  if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
    return false;
  // Balanced on this thread; the browser control has usually initialised COM already.
  const HRESULT init = CoInitialize(nullptr);
  bool saved = false;
  {
    ComPtr<IShellLinkW> link;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   link.OutVoid()))) {
      link->SetPath(Wide(shortcut.Target).c_str());
      link->SetDescription(Wide(shortcut.Description).c_str());
      link->SetShowCmd(SW_SHOW);
      ComPtr<IPersistFile> persist;
      if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, persist.OutVoid())))
        saved = SUCCEEDED(persist->Save(file.c_str(), TRUE));
    }
  }
  if (SUCCEEDED(init))
    CoUninitialize();
  return saved;
}

// The URL cache walk: one record buffer, grown when an entry does not fit and the entry read
// again; every entry but cookies deleted; any other error ends the walk. The walk is over when
// the call returns; it went whole when it ended at the last entry.
void Win32Services::DeleteBrowserCache(std::function<void(bool removed)> done) {
  DWORD error = ERROR_INSUFFICIENT_BUFFER;
  DWORD size = 4096;
  std::vector<unsigned char> buffer;
  HANDLE walk = nullptr;
  const auto entry = [&buffer] {
    return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
  };
  const auto read = [&](bool first) {
    BOOL ok = FALSE;
    if (first) {
      walk = FindFirstUrlCacheEntryA(nullptr, entry(), &size);
      ok = walk != nullptr;
    } else {
      ok = FindNextUrlCacheEntryA(walk, entry(), &size);
    }
    error = ok ? 0 : GetLastError();
  };
  for (;;) {
    if (error == ERROR_INSUFFICIENT_BUFFER) {
      // The record's own size field is the buffer's; at least its header must fit.
      size = std::max<DWORD>(size, sizeof(INTERNET_CACHE_ENTRY_INFOA));
      buffer.assign(size, 0);
      entry()->dwStructSize = size;
      read(walk == nullptr);
    } else if (error == 0) {
      if ((entry()->CacheEntryType & COOKIE_CACHE_ENTRY) == 0 &&
          entry()->lpszSourceUrlName != nullptr)
        (void)DeleteUrlCacheEntryA(entry()->lpszSourceUrlName);
      size = static_cast<DWORD>(buffer.size());
      read(false);
    } else {
      break;
    }
  }
  if (walk != nullptr)
    FindCloseUrlCache(walk);
  if (done)
    done(error == ERROR_NO_MORE_ITEMS);
}

}  // namespace tavrel::win32
