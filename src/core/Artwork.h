// The windows' pictures, as the program's resources name them, with their designed sizes.
#pragma once

#include "platform/Controls.h"

namespace tavrel::artwork {

// Pairs a resource path with the size the picture was drawn at; nothing is decoded here. The
// constants built from it are inline at namespace scope, so the whole program shares one object
// for each. The launcher hands their addresses to its buttons as skins, so they have to stay
// objects that live as long as the program.
inline TBitmap Picture(const char* path, int width, int height) {
  return {path, width, height};
}

// Launcher: background with see-through parts, close button, four link buttons.
inline const TBitmap kEnterBackground = Picture("/tavrel/enter/background.png", 1115, 691);
// The close button takes one picture for each state: at rest, under the pointer and pressed. All
// three are 36 by 36, the bounds the launcher gives both the button and its panel, so a new size
// has to be changed there too.
inline const TBitmap kEnterCloseNormal = Picture("/tavrel/enter/close-normal.png", 36, 36);
inline const TBitmap kEnterCloseOver = Picture("/tavrel/enter/close-over.png", 36, 36);
inline const TBitmap kEnterCloseDown = Picture("/tavrel/enter/close-down.png", 36, 36);
// The link buttons' pictures all measure 130 by 60. The launcher writes that size out for the
// panels and buttons instead of reading it from here, so the two places have to agree.
inline const TBitmap kEnterOfficialNormal = Picture("/tavrel/enter/official-normal.png", 130, 60);
inline const TBitmap kEnterOfficialOver = Picture("/tavrel/enter/official-over.png", 130, 60);
inline const TBitmap kEnterOfficialDown = Picture("/tavrel/enter/official-down.png", 130, 60);
inline const TBitmap kEnterRechargeNormal = Picture("/tavrel/enter/recharge-normal.png", 130, 60);
inline const TBitmap kEnterRechargeOver = Picture("/tavrel/enter/recharge-over.png", 130, 60);
inline const TBitmap kEnterRechargeDown = Picture("/tavrel/enter/recharge-down.png", 130, 60);
inline const TBitmap kEnterServiceNormal = Picture("/tavrel/enter/service-normal.png", 130, 60);
inline const TBitmap kEnterServiceOver = Picture("/tavrel/enter/service-over.png", 130, 60);
inline const TBitmap kEnterServiceDown = Picture("/tavrel/enter/service-down.png", 130, 60);
inline const TBitmap kEnterForumNormal = Picture("/tavrel/enter/forum-normal.png", 130, 60);
inline const TBitmap kEnterForumOver = Picture("/tavrel/enter/forum-over.png", 130, 60);
inline const TBitmap kEnterForumDown = Picture("/tavrel/enter/forum-down.png", 130, 60);

// Game window: title bar, logo, five title-bar buttons, tray icon.
inline const TBitmap kGameTitleBar = Picture("/tavrel/game/titlebar.png", 350, 30);
inline const TBitmap kGameLogo = Picture("/tavrel/game/logo.png", 146, 30);
// The title-bar buttons are 30 pixels high, like the title bar and the logo, so they fill its full
// height.
inline const TBitmap kGameMenuNormal = Picture("/tavrel/game/menu-normal.png", 30, 30);
inline const TBitmap kGameMenuOver = Picture("/tavrel/game/menu-over.png", 30, 30);
inline const TBitmap kGameMenuDown = Picture("/tavrel/game/menu-down.png", 30, 30);
inline const TBitmap kGameMinimizeNormal = Picture("/tavrel/game/minimize-normal.png", 30, 30);
inline const TBitmap kGameMinimizeOver = Picture("/tavrel/game/minimize-over.png", 30, 30);
inline const TBitmap kGameMinimizeDown = Picture("/tavrel/game/minimize-down.png", 30, 30);
inline const TBitmap kGameMaximizeNormal = Picture("/tavrel/game/maximize-normal.png", 30, 30);
inline const TBitmap kGameMaximizeOver = Picture("/tavrel/game/maximize-over.png", 30, 30);
inline const TBitmap kGameMaximizeDown = Picture("/tavrel/game/maximize-down.png", 30, 30);
// Same size as the maximize pictures, so either set fits the same bounds.
inline const TBitmap kGameRestoreNormal = Picture("/tavrel/game/restore-normal.png", 30, 30);
inline const TBitmap kGameRestoreOver = Picture("/tavrel/game/restore-over.png", 30, 30);
inline const TBitmap kGameRestoreDown = Picture("/tavrel/game/restore-down.png", 30, 30);
inline const TBitmap kGameExitNormal = Picture("/tavrel/game/exit-normal.png", 30, 30);
inline const TBitmap kGameExitOver = Picture("/tavrel/game/exit-over.png", 30, 30);
inline const TBitmap kGameExitDown = Picture("/tavrel/game/exit-down.png", 30, 30);
// A picture of its own at 16 by 16, not the 64 by 64 program icon scaled down.
inline const TBitmap kGameTrayIcon = Picture("/tavrel/game/tray.png", 16, 16);

// The program's icon for windows and the desktop entry.
inline const TBitmap kAppIcon = Picture("/tavrel/icon.png", 64, 64);

}  // namespace tavrel::artwork
