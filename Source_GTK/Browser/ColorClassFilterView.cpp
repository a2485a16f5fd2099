#include "Source_GTK/Browser/ColorClassFilterView.h"

#include <atkmm/object.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cstdio>

#include "Foundation/ColorClasses.h"
#include "Settings/SKNotificationCenter.h"

namespace {
constexpr int kToggleWidth = 22;
constexpr int kToggleHeight = 15;

std::string CssColor(uint32_t packed) {
  char text[16];
  snprintf(text, sizeof text, "#%02x%02x%02x", (packed >> 24) & 0xFF, (packed >> 16) & 0xFF, packed & 0xFF);
  return text;
}
}  // namespace

ColorClassFilterView::ColorClassFilterView() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 1) {
  set_name("ColorClassFilterView");
  activeButton.set_active(true);
  activeButton.set_tooltip_text("Show/hide color classes");
  // The swatches carry no text: screen readers (and GUI tests) read these names.
  activeButton.get_accessible()->set_name("Color class filter");
  pack_start(activeButton, Gtk::PACK_SHRINK);
  for (int n = 0; n < 9; ++n) {
    auto toggle = std::make_unique<Gtk::ToggleButton>();
    toggle->set_active(true);
    toggle->set_size_request(kToggleWidth, kToggleHeight);
    toggle->set_relief(Gtk::RELIEF_NONE);
    toggle->set_name("ColorClassToggle" + std::to_string(n));
    toggle->set_tooltip_text(n == 0 ? std::string("No color class") : GetColorClassName(n));
    toggle->signal_toggled().connect(sigc::mem_fun(*this, &ColorClassFilterView::onToggled));
    pack_start(*toggle, Gtk::PACK_SHRINK);
    m_toggles[n] = std::move(toggle);
  }
  activeButton.signal_toggled().connect(sigc::mem_fun(*this, &ColorClassFilterView::onToggled));
  refreshColors();
}

ColorClassFilterView::~ColorClassFilterView() = default;

Gtk::ToggleButton* ColorClassFilterView::toggleForClass(int colorClass) {
  if (colorClass < 0 || colorClass > 8) return nullptr;
  return m_toggles[colorClass].get();
}

void ColorClassFilterView::refreshColors() {
  for (int n = 0; n < 9; ++n) {
    // A shown class is a full swatch, a hidden one a dim outline.
    const std::string colour = n == 0 ? std::string("#808080") : CssColor(GetColorClassColor(n));
    const std::string css = "button { min-width: 18px; min-height: 11px; padding: 0; border: 1px solid black;"
                            " border-radius: 0; background-image: none; background-color: " + colour +
                            "; opacity: 0.3; } button:checked { opacity: 1.0; }";
    auto provider = Gtk::CssProvider::create();
    try {
      provider->load_from_data(css);
    } catch (const Glib::Error&) {
      continue;
    }
    m_toggles[n]->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    const std::string name = n == 0 ? std::string("No color class") : GetColorClassName(n);
    m_toggles[n]->set_tooltip_text(name);
    m_toggles[n]->get_accessible()->set_name(name);
  }
}

void ColorClassFilterView::getCurrentSettings(ContactSheetColorClassFilter* settings) const {
  if (!settings) return;
  settings->filterActive = activeButton.get_active();
  for (int n = 0; n < 9; ++n) settings->classValues[n] = m_toggles[n]->get_active();
}

void ColorClassFilterView::restoreSettings(const ContactSheetColorClassFilter* settings) {
  if (!settings) return;
  m_filling = true;
  activeButton.set_active(settings->filterActive);
  for (int n = 0; n < 9; ++n) m_toggles[n]->set_active(settings->classValues[n]);
  m_filling = false;
}

void ColorClassFilterView::onToggled() {
  if (!m_filling) setFilterActivity();
}

void ColorClassFilterView::setFilterActivity() {
  SKNotificationCenter::PostNotification(VTColorClassFilterDataChanged, contactSheetWindow);
}

int ColorClassFilterView::AddDataChangedObserver(const void* window, std::function<void()> observer) {
  return SKNotificationCenter::AddObserver(VTColorClassFilterDataChanged, window,
                                           [observer](const std::string&, const void*) { observer(); });
}
