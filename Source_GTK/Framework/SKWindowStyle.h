// Windows built in code: the style word and the window they make. Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <cstdint>
#include <memory>

inline constexpr uint32_t kStyleCaption = 0x00C00000;      // titled
inline constexpr uint32_t kStyleSysMenu = 0x00080000;      // closable
inline constexpr uint32_t kStyleMinimizeBox = 0x20000000;  // can be minimised
inline constexpr uint32_t kStyleThickFrame = 0x00040000;   // resizable
inline constexpr uint32_t kStyleVisible = 0x10000000;      // shown after creation (CreateEx only)

// A dark-look top-level window whose content is a Gtk::Fixed for controls placed
// in code, with the theme's window background. Not shown.
std::unique_ptr<Gtk::Window> SKMakeCodeBuiltWindow(uint32_t style);

// A window that answers the dark-look test (IsProUI) takes that look: the theme's
// window background and its label, check box and field colours. Other windows are
// left alone.
void SKShowProUILook(Gtk::Window& window);
