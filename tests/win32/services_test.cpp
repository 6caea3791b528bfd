// The Win32 services against the real Windows calls (under Wine in the test command): the shell
// link written and read back, NetBIOS answers, the URL cache walk keeping cookies.
// The platform layer's headers before the Windows ones, which GoogleTest also includes.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <iphlpapi.h>

#include <optional>
#include <string>

#include "core/EnterForm.h"
#include "win32/Win32Services.h"

namespace tavrel::win32 {
namespace {

// A folder of the test's own, removed with its files.
class TempFolder {
 public:
  // The process id keeps two running test programs apart, and the counter two folders of one
  // program: process 312 makes "tavrel-test-312-1", then "tavrel-test-312-2". GetTempPathW ends
  // its answer with a backslash, so the name follows it directly.
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    path_ = Utf8(base) + "tavrel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++count_);
    CreateDirectoryW(Wide(path_).c_str(), nullptr);
  }
  ~TempFolder() {
    std::wstring from = Wide(path_);
    // SHFileOperationW reads pFrom up to two nulls in a row. This one and the terminator behind
    // c_str() make the pair; with one alone it would read past the string.
    from.push_back(L'\0');  // a list of one path
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
  }
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

std::string FileText(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return text;
  char chunk[256];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop. A 600-byte file
  // arrives as 256, 256 and 88.
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    text.append(chunk, got);
  CloseHandle(file);
  return text;
}

TEST(Win32Shortcut, WrittenLinkReadsBackWithTargetDescriptionAndShowCommand) {
  TempFolder folder;
  Win32Services services;
  const std::string program = folder.Path() + "\\Spiele\\tavrel.exe";
  const std::string link = folder.Path() + "\\tavrel.lnk";
  ASSERT_TRUE(services.SaveShortcut({"tavrel", program, "C:\\Users\\p\\Desktop", {}, {}}, link));
  EXPECT_TRUE(services.FileExists(link));
  LinkRead read;
  ASSERT_TRUE(ReadLink(link, read));
  EXPECT_EQ(read.Target, program);
  EXPECT_EQ(read.Description, "C:\\Users\\p\\Desktop");
  // The link format keeps normal, maximised and minimised; Wine reads SW_SHOW back as normal.
  EXPECT_TRUE(read.ShowCmd == SW_SHOW || read.ShowCmd == SW_SHOWNORMAL) << read.ShowCmd;
}

TEST(Win32Shortcut, ExistingFileIsNeverReplaced) {
  TempFolder folder;
  Win32Services services;
  const std::string link = folder.Path() + "\\tavrel.lnk";
  HANDLE file = CreateFileW(Wide(link).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "mine", 4, &written, nullptr);
  // The file was opened with share mode 0. Left open, it would turn the save away for that reason,
  // and FileText could not read it.
  CloseHandle(file);
  EXPECT_FALSE(services.SaveShortcut({"tavrel", "C:\\x\\tavrel.exe", "d", {}, {}}, link));
  EXPECT_EQ(FileText(link), "mine");
}

TEST(Win32Shortcut, MissingFolderWritesNothing) {
  TempFolder folder;
  Win32Services services;
  const std::string link = folder.Path() + "\\absent\\tavrel.lnk";
  EXPECT_FALSE(services.SaveShortcut({"tavrel", "C:\\x\\tavrel.exe", "d", {}, {}}, link));
  EXPECT_FALSE(services.FileExists(link));
}

TEST(Win32Shortcut, ProgramPathAndDesktopAreWindowsPaths) {
  Win32Services services;
  const std::string program = services.ProgramPath();
  // The lines below take the last four characters and the second one, so a shorter path has to
  // stop the test here.
  ASSERT_GT(program.size(), 4u);
  EXPECT_EQ(program.substr(program.size() - 4), ".exe");
  EXPECT_EQ(program[1], ':');
  EXPECT_EQ(ShortcutNameFromPath(program, services.PathSeparator()), "win32_tests");
  const auto desktop = services.SpecialFolderPath(TSpecialFolder::DesktopDirectory);
  ASSERT_TRUE(desktop.has_value());
  EXPECT_NE(desktop->find('\\'), std::string::npos);
}

// The hardware addresses of the machine's adapters, as the IP helper lists them.
std::vector<std::string> AdapterAddresses() {
  std::vector<std::string> found;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, list, &size) != NO_ERROR)
    return found;
  // The entries are linked inside buffer, which therefore has to outlive the walk. Adapters whose
  // address is not six bytes long, such as the loopback with none, are left out.
  for (auto* a = list; a; a = a->Next)
    if (a->PhysicalAddressLength == 6)
      found.push_back(FormatAdapterAddress(a->PhysicalAddress));
  return found;
}

TEST(Win32Netbios, EnumerationResetAndStatusGiveAnAdapterAddress) {
  Win32Services services;
  // NCBENUM writes the number of adapters into the first byte and their numbers after it: 2, 0, 3
  // means two adapters, 0 and 3. Starting from zeros, an array the call does not fill reads as no
  // adapters.
  std::array<std::uint8_t, kLanaEnumSize> lanas{};
  TNcb enumerate;
  enumerate.ncb_command = NCBENUM;
  enumerate.ncb_buffer = lanas.data();
  enumerate.ncb_length = static_cast<std::uint16_t>(lanas.size());
  services.Netbios(enumerate);
  const std::vector<std::string> adapters = AdapterAddresses();
  if (lanas[0] == 0) {
    // Nothing listed: the machine has no adapter with a hardware address.
    EXPECT_TRUE(adapters.empty());
    return;
  }
  // NetBIOS wants an adapter reset before other commands are sent to it, so this comes before the
  // status query.
  TNcb reset;
  reset.ncb_command = NCBRESET;
  reset.ncb_lana_num = lanas[1];
  services.Netbios(reset);
  std::array<std::uint8_t, kAdapterStatusSize> status{};
  TNcb query;
  query.ncb_command = NCBASTAT;
  query.ncb_lana_num = lanas[1];
  query.ncb_callname[0] = '*';
  query.ncb_buffer = status.data();
  query.ncb_length = static_cast<std::uint16_t>(status.size());
  ASSERT_EQ(services.Netbios(query), NRC_GOODRET);
  // The status block begins with the six bytes of the hardware address. The two interfaces need
  // not list the adapters in the same order, so the address may match at any place in the list.
  const std::string address = FormatAdapterAddress(status.data());
  EXPECT_NE(std::find(adapters.begin(), adapters.end(), address), adapters.end()) << address;
}

TEST(Win32Netbios, UnknownAdapterDoesNotAnswerItsStatus) {
  Win32Services services;
  std::array<std::uint8_t, kAdapterStatusSize> status{};
  TNcb query;
  query.ncb_command = NCBASTAT;
  query.ncb_lana_num = 250;
  query.ncb_callname[0] = '*';
  query.ncb_buffer = status.data();
  query.ncb_length = static_cast<std::uint16_t>(status.size());
  EXPECT_NE(services.Netbios(query), NRC_GOODRET);
}

// A cache entry for an address, with header text of the given length (the record grows with it).
bool AddCacheEntry(const std::string& url, std::size_t header_length) {
  char file[MAX_PATH] = {};
  // This call just picks a local file and puts its name into file; the address is in the cache
  // once the commit below has succeeded. The 4 is the length of "body".
  if (!CreateUrlCacheEntryA(url.c_str(), 4, "txt", file, 0))
    return false;
  HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  WriteFile(h, "body", 4, &written, nullptr);
  CloseHandle(h);
  // The fixed text makes 28 characters, so lengths of 10 and 6000 give headers of 38 and 6028
  // bytes.
  std::string header = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(header_length, 'p') + "\r\n\r\n";
  FILETIME zero{};
  return CommitUrlCacheEntryA(url.c_str(), file, zero, zero, NORMAL_CACHE_ENTRY,
                              reinterpret_cast<BYTE*>(header.data()),
                              static_cast<DWORD>(header.size()), nullptr, nullptr) != FALSE;
}

// With no buffer to fill, the call fails either way and the reason tells: too small a buffer means
// the entry exists, while an absent one gives another error. GetLastError has to follow directly,
// before another call changes it.
bool InCache(const std::string& url) {
  DWORD size = 0;
  GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size);
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(Win32Cache, WalkDeletesEveryEntryButCookiesAndRunsTwiceHarmlessly) {
  Win32Services services;
  const std::string small = "http://cache.example.com/small.js";
  const std::string large = "http://cache.example.com/large.png";
  ASSERT_TRUE(AddCacheEntry(small, 10));
  // Its record is larger than the walk's first buffer: it is read again into a larger one.
  ASSERT_TRUE(AddCacheEntry(large, 6000));
  // The expiry date makes this a persistent cookie, kept on disk; without one it would live in the
  // process's memory, where the walk could not meet it.
  ASSERT_TRUE(InternetSetCookieA("http://cache.example.com/", "session",
                                 "kept; expires=Fri, 01 Jan 2038 00:00:00 GMT"));
  ASSERT_TRUE(InCache(small));
  ASSERT_TRUE(InCache(large));

  // Empty until the callback runs, so a walk that never reports differs from one that reports
  // false; both fail the comparison with true.
  std::optional<bool> removed;
  services.DeleteBrowserCache([&](bool whole) { removed = whole; });
  EXPECT_EQ(removed, true) << "the walk did not end at its last entry, or did not say";
  EXPECT_FALSE(InCache(small));
  EXPECT_FALSE(InCache(large));
  char cookie[256] = {};
  DWORD size = sizeof cookie;
  ASSERT_TRUE(InternetGetCookieA("http://cache.example.com/", "session", cookie, &size));
  EXPECT_NE(std::string(cookie).find("kept"), std::string::npos) << cookie;

  // Cleared, or the first walk's true would pass for an answer from the second.
  removed.reset();
  services.DeleteBrowserCache([&](bool whole) { removed = whole; });
  EXPECT_EQ(removed, true);
  // The call above replaced the buffer's size with the cookie's length, so the full size is set
  // again.
  size = sizeof cookie;
  EXPECT_TRUE(InternetGetCookieA("http://cache.example.com/", "session", cookie, &size));
}

}  // namespace
}  // namespace tavrel::win32
