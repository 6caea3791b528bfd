// The WebBrowser control hosted by the backend (under Wine in the test command): created and in
// place, BeforeNavigate2 raised with Cancel honoured, and a request's POST data and headers handed
// unchanged to another control's Navigate. No page is loaded: the navigations are cancelled.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <exdisp.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win32/Win32Browser.h"

namespace tavrel::win32 {
namespace {

struct Seen {
  std::string Url;
  std::string PostData;
  std::string Headers;
};

Seen SeenOf(const std::string& url, const NavigationRequestPtr& request) {
  return {url, RequestPostData(request), RequestHeaders(request)};
}

// Navigates as a page's form post does: a body of bytes and extra headers.
void NavigateWithPost(IWebBrowser2* web, const std::string& url, const std::string& body,
                      const std::string& headers) {
  VARIANT empty;
  VariantInit(&empty);
  VARIANT post;
  VariantInit(&post);
  post.vt = VT_ARRAY | VT_UI1;
  SAFEARRAYBOUND bound{static_cast<ULONG>(body.size()), 0};
  post.parray = SafeArrayCreate(VT_UI1, 1, &bound);
  void* data = nullptr;
  SafeArrayAccessData(post.parray, &data);
  std::memcpy(data, body.data(), body.size());
  SafeArrayUnaccessData(post.parray);
  VARIANT extra;
  VariantInit(&extra);
  extra.vt = VT_BSTR;
  extra.bstrVal = SysAllocString(Wide(headers).c_str());
  BSTR address = SysAllocString(Wide(url).c_str());
  web->Navigate(address, &empty, &empty, &post, &extra);
  SysFreeString(address);
  VariantClear(&post);
  VariantClear(&extra);
}

class BrowserTest : public testing::Test {
 protected:
  BrowserTest() {
    form.SetBounds(100, 100, 400, 300);
    browser = new TWebBrowser(&form, "WebBrowser1");
    browser->SetBounds(10, 40, 380, 250);
    form.Build();
    form.Show();
  }
  ~BrowserTest() override { delete browser; }

  Win32Platform platform;
  TestForm form{platform.Application};
  TWebBrowser* browser = nullptr;
};

HWND FirstChild(HWND parent) {
  return GetWindow(parent, GW_CHILD);
}

TEST_F(BrowserTest, ControlIsCreatedInPlaceInsideItsWindow) {
  IWebBrowser2* web = WebBrowserOf(*browser);
  ASSERT_NE(web, nullptr);
  const HWND host = reinterpret_cast<HWND>(browser->Handle());
  ASSERT_TRUE(IsWindow(host));
  EXPECT_EQ(GetParent(host), reinterpret_cast<HWND>(form.Handle()));
  // In-place activation gives the control a window of its own inside the host.
  ASSERT_TRUE(PumpUntil([&] { return FirstChild(host) != nullptr; }));
  RECT area;
  GetWindowRect(host, &area);
  EXPECT_EQ(area.right - area.left, 380);
  EXPECT_EQ(area.bottom - area.top, 250);
  EXPECT_FALSE(browser->Busy());
}

TEST_F(BrowserTest, CancelledNavigationIsReportedAndNotFollowed) {
  std::vector<std::string> before;
  std::vector<std::string> completed;
  browser->OnBeforeNavigate2 = [&](TWebBrowser*, const std::string& url,
                                   const NavigationRequestPtr& request, bool& cancel) {
    before.push_back(url);
    EXPECT_NE(request, nullptr);
    cancel = true;
  };
  browser->OnNavigateComplete2 = [&](TWebBrowser*, const std::string& url) {
    completed.push_back(url);
  };
  const std::string launch = "client://loadgame|http://127.0.0.1:9/game?x=1";
  browser->Navigate(launch);
  ASSERT_TRUE(PumpUntil([&] { return !before.empty(); })) << "no BeforeNavigate2";
  EXPECT_EQ(before[0], launch);
  // Give a followed navigation time to show itself: it would complete or change the address.
  PumpUntil([] { return false; }, 1000);
  EXPECT_TRUE(completed.empty());
  EXPECT_NE(browser->LocationURL(), launch);
}

TEST_F(BrowserTest, PostDataAndHeadersAreHandedOnUnchanged) {
  TWebBrowser* game = new TWebBrowser(&form, "GameBrowser");
  game->SetBounds(0, 0, 10, 10);
  game->CreatePeers(platform.Toolkit);

  std::optional<Seen> first;
  std::optional<Seen> handed;
  NavigationRequestPtr kept;
  browser->OnBeforeNavigate2 = [&](TWebBrowser*, const std::string& url,
                                   const NavigationRequestPtr& request, bool& cancel) {
    cancel = true;
    if (first)
      return;
    first = SeenOf(url, request);
    kept = request;
  };
  game->OnBeforeNavigate2 = [&](TWebBrowser*, const std::string& url,
                                const NavigationRequestPtr& request, bool& cancel) {
    cancel = true;
    if (!handed)
      handed = SeenOf(url, request);
  };

  // The page's form post: a body with a zero byte and non-ASCII bytes, and a header of its own.
  const std::string body("user=p%C3%A4&x=\0\xff", 17);
  const std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nX-Tavrel: 1\r\n";
  IWebBrowser2* web = WebBrowserOf(*browser);
  ASSERT_NE(web, nullptr);
  NavigateWithPost(web, "client://loadgame|http://127.0.0.1:9/game", body, headers);
  ASSERT_TRUE(PumpUntil([&] { return first.has_value(); })) << "no BeforeNavigate2";
  EXPECT_EQ(first->Url, "client://loadgame|http://127.0.0.1:9/game");
  EXPECT_EQ(first->Headers, headers);
  // Wine's control, while it has no document (no Gecko here), reports the body's length right but
  // copies the array's descriptor in place of its bytes; the system's control reports the bytes.
  const bool bytes_reported = first->PostData == body;
  EXPECT_EQ(first->PostData.size(), body.size());

  game->Navigate("http://127.0.0.1:9/game", kept);
  ASSERT_TRUE(PumpUntil([&] { return handed.has_value(); })) << "no BeforeNavigate2 in the game";
  EXPECT_EQ(handed->Url, "http://127.0.0.1:9/game");
  EXPECT_EQ(handed->Headers, headers);
  if (bytes_reported)
    EXPECT_EQ(handed->PostData, body);
  else
    EXPECT_EQ(handed->PostData.size(), body.size());
  delete game;
}

}  // namespace
}  // namespace tavrel::win32
