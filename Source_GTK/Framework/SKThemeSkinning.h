// The kinds the window skinning tells apart and the style class each gets. The
// colours of the classes are in the theme's CSS (SKTheme::BuildCSS). Main thread.
#pragma once

#include <string>
#include <vector>

namespace Gtk {
class Widget;
}  // namespace Gtk

// What a text field other than an SKTextField becomes, by its flags.
enum class SKTextFieldSkin {
  kUnchanged,
  kLabel,                 // "LabelText"
  kTextView,              // "TextViewBackground" under "TextViewText"
  kPanel,                 // "PanelBackground" under "LabelText"
  kPanelDrawsBackground,  // the same, the field now drawing its background
};
SKTextFieldSkin SKTextFieldSkinForFlags(bool bezeled, bool bordered, bool editable, bool drawsBackground,
                                        bool selectable);

// The style class a text-field treatment gives; null for none.
const char* SKTextFieldSkinClass(SKTextFieldSkin skin);

// The "sk-skin-..." classes the skinning gave the widget, in the order GTK lists them.
std::vector<std::string> SKSkinClassesOf(Gtk::Widget& widget);
