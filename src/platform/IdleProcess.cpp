#include "platform/IdleProcess.h"

#include "platform/Controls.h"

namespace tavrel {

bool MayEndWebProcess(const IdleBrowser& browser) {
  // A launcher not yet shown is starting, not done with.
  return browser.EverShown && !browser.Shown && !browser.Loading && !browser.Ended &&
         !browser.GameLoading && browser.OtherPages == 0 && browser.Location == kBlankPage;
}

}  // namespace tavrel
