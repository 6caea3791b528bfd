// The web context every browser view of the program shares, so the login's cookies reach the game
// page, and the web processes its views run in: one for the launcher's pages, one for the game
// page, one for the windows the game page opens, so that no other page can stop the game's.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace tavrel::gtk {

// The context every view of the program uses; its data and cache live in the user's data and
// cache folders, in a folder of the client's own, and its cookies persist there. Made on first
// use, kept for the run.
[[nodiscard]] WebKitWebContext* SharedWebContext();

// The views that share a web process. A page blocks every page of its process while it runs a
// script dialog or a loop, so the game page shares its process with no other page.
enum class WebProcessGroup { Launcher, Game, GameWindows };

// Starts the check of whether the web processes can be confined, before GTK starts, so that the
// check runs while GTK and the engine come up instead of after them.
void StartSandboxCheck();

// Starts the launcher's web process before any window exists, so that it comes up while the
// windows are being built. The view that starts it is the launcher's own, made as the launcher's
// browser makes its views, with its first blank page on the way: a second page made in the
// process, and loaded, would stand between the process coming up and the login page.
void WarmUpWebProcess();

// The view WarmUpWebProcess made, with its reference, for the launcher's browser; nothing once
// taken, or when its process ended first. blank_untold tells whether none of the events of its
// blank page has been told yet, so that the browser can take that page for its own first one.
[[nodiscard]] GtkWidget* TakeLauncherView(bool& blank_untold);

// What a view of the group needs before its first page: its settings and the launch script.
void PrepareView(GtkWidget* view, bool launchers);

// A new view (floating reference) on the group's web process: on the launcher's warm-up view's
// while its process lives, else on the group's anchor, the view made when the group had none and
// still alive; without one, the new view starts a process of its own and becomes the anchor.
[[nodiscard]] GtkWidget* NewViewInProcessGroup(WebProcessGroup group);
// How the game's browser starts its web process ahead of the game (empty: it cannot now), and
// the player's key press or click in the launcher's page, which starts it the first time.
void SetGameProcessStarter(std::function<void()> start);
void GameProcessStarted();
void PlayerInputAtLogin();
// Draws a small page of the program's own, unseen, on the game's web process as it starts ahead
// of the game, and lets it go once drawn. The game page is drawn by the engine's GL compositor,
// whose first picture in a process waits for the driver to compile its shaders; this way the
// player waits for that while typing the login, not in front of the game window.
void WarmUpGameDrawing();
// Whether the game's page is on its way, as its browser tells; the launcher's browser hears when
// it no longer is (empty: no one listens).
void SetGameLoading(bool loading);
[[nodiscard]] bool GameLoading();
void SetGameLoadedHandler(std::function<void()> loaded);
// The game's page has committed, as its browser tells; the launcher's browser hears it (empty: no
// one listens).
void GamePageArrived();
void SetGamePageArrivedHandler(std::function<void()> arrived);
// A web process of the program ended other than by the program's own hand (the launcher's when
// launchers): the game's process then waits for the hand-off. Said on the error output.
void WebProcessKilled(bool launchers, WebKitWebProcessTerminationReason reason);

// Marks a view as one on the launcher's web process, and tells whether a view is, so that the
// windows its pages open are known to be there too.
void MarkLauncherProcessView(GtkWidget* view);
[[nodiscard]] bool OnLauncherProcess(GtkWidget* view);

// The view is going away: later views no longer start from its process.
void ForgetProcessView(GtkWidget* view);
// The view is going away and the other, on the same process, takes its place for later views.
void HandOverProcessView(GtkWidget* view, GtkWidget* successor);

}  // namespace tavrel::gtk
