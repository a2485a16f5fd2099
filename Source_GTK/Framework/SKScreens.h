// Screens and their work areas in one y-down coordinate space (the X11 root
// window's), and the rule that keeps a restored window reachable. Main thread only.
#pragma once

#include <memory>
#include <vector>

struct SKFrame {
  double x = 0;
  double y = 0;  // top edge; y grows downwards
  double width = 0;
  double height = 0;
  bool operator==(const SKFrame&) const = default;
};

struct SKScreen {
  SKFrame frame;
  SKFrame visible;  // the work area: the frame without panels and docks
};

// Where the framework learns the screens; tests install a fake.
class SKScreenProvider {
 public:
  virtual ~SKScreenProvider() = default;
  // In the display's order; the first is the one GDK lists first.
  virtual std::vector<SKScreen> Screens() const = 0;
  // Index of the primary screen; -1 when there are no screens.
  virtual int MainScreenIndex() const = 0;
};

// The provider in use (the GDK monitors unless one was installed).
const SKScreenProvider& SKGetScreenProvider();
// Installs a provider; null goes back to the GDK monitors.
void SKSetScreenProvider(std::shared_ptr<SKScreenProvider> provider);

// Height of the first screen's work area, truncated; 0 without screens.
int VisibleScreenHeight();
// Height of the title bar the window manager adds above a window's content.
double TitleBarHeight();

// Puts `wanted` (a window frame) where it stays reachable: on the screen it
// overlaps most, or inside the main screen when it overlaps none; the size is
// capped at the work area, the title bar is kept inside it vertically and at least
// 72 points of width stay visible.
SKFrame SKPlaceWindowFrame(SKFrame wanted, const std::vector<SKScreen>& screens, int mainIndex,
                           double titleBarHeight);
