// The GTK peers of the forms and their controls, and what they share: a control's widget placed on
// its parent's canvas, and the form's window shape that follows its children.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "gtk/GLibHandles.h"
#include "platform/Controls.h"

namespace tavrel::gtk {

// A peer whose control holds other controls: they are placed on this canvas.
class CanvasOwner {
 public:
  [[nodiscard]] virtual GtkWidget* ChildCanvas() const = 0;

 protected:
  ~CanvasOwner() = default;
};

// A control's top widget on its parent's canvas, kept in step with the control's bounds and
// visibility. Holds a reference of its own; the widget's signal handlers connected with the owning
// peer as data are disconnected before the widget is destroyed.
class PlacedWidget {
 public:
  PlacedWidget(TControl& control, GtkWidget* widget, void* handler_data);
  ~PlacedWidget();
  PlacedWidget(const PlacedWidget&) = delete;
  PlacedWidget& operator=(const PlacedWidget&) = delete;

  [[nodiscard]] GtkWidget* Widget() const { return widget_.get(); }
  void SyncBounds();
  void SyncVisible();

 private:
  TControl& control_;
  WidgetPtr widget_;
  void* handler_data_;
};

// Every pointer event, before it is dispatched: a form's move that waits for the pointer to go
// far enough starts, or ends unstarted with the press.
void FollowPointerForMove(const GdkEvent* event);

// Tells the control's form that the shape made of its children may have changed.
void ChildShapeChanged(TControl& control);

// While one lives, the forms' windows are shown and hidden only once the last one ends, in the
// order asked. A handler that hands over to the game window holds them: the window's map, and its
// first paint, wait on the X server several times, and the game's navigation, whose answers
// need this thread, should not wait behind them.
class WindowChangesHeld {
 public:
  WindowChangesHeld();
  ~WindowChangesHeld();
  WindowChangesHeld(const WindowChangesHeld&) = delete;
  WindowChangesHeld& operator=(const WindowChangesHeld&) = delete;
};

// Whether a navigation's handler is running, which may hand over to the game window.
[[nodiscard]] bool WindowChangesAreHeld();

// Called as a navigation starts: while window changes are held, they wait on for it as well,
// until NavigationSettled(navigation) or a short while at most. The player sees the switch of
// windows as the page commits, when there is something to show.
void AwaitNavigationBeforeWindowChanges(const void* navigation);
// The navigation committed, failed or will never come.
void NavigationSettled(const void* navigation);

// Whether a top-level window is shown or, held, is to be shown.
[[nodiscard]] bool ShownOrDue(GtkWidget* window);

std::unique_ptr<FormPeer> MakeFormPeer(TForm& form);
std::unique_ptr<ControlPeer> MakePanelPeer(TPanel& panel);
std::unique_ptr<ControlPeer> MakeImagePeer(TImage& image);
std::unique_ptr<ControlPeer> MakeLabelPeer(TLabel& label);
std::unique_ptr<ControlPeer> MakeEditPeer(TEdit& edit);
std::unique_ptr<ControlPeer> MakeButtonPeer(TButton& button);
std::unique_ptr<GraphicPeer> MakeGraphicPeer(TGraphicControl& control);
std::unique_ptr<MenuPeer> MakeMenuPeer(TPopupMenu& menu);
// Check box and list box, in GtkChoiceControls.cpp.
std::unique_ptr<ControlPeer> MakeCheckBoxPeer(TCheckBox& check_box);
std::unique_ptr<ControlPeer> MakeListBoxPeer(TListBox& list_box);
// The menu widget of a menu whose peers exist; null before.
[[nodiscard]] GtkWidget* MenuWidget(const TPopupMenu& menu);
// The tray icon's peer, in GtkTray.cpp.
std::unique_ptr<TrayPeer> MakeTrayPeer(TTrayIcon& tray);

}  // namespace tavrel::gtk
