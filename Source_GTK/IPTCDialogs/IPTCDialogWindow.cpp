/*
 * Builds the window of an IPTC dialog from the field table and keeps its widgets in step with the
 * dialog's field objects. The constructor creates the widgets in clusters, records which widget
 * shows which field, and then lets the saved layout place the clusters. Input goes from a widget's
 * signal straight into the bound field; actions of the dialog go through RunAction, which
 * afterwards fills the widgets from the fields. While widgets are being filled m_filling is set,
 * and the change handlers then do nothing. RunModal blocks with a 100 ms tick until EndDialog
 * stores the end code and stops the loop.
 */
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"

#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"

#include <glibmm/main.h>
#include <gspell/gspell.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/IPTCAutocomplete.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/IPTCFieldsBox.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CHeaderStatic.h"
#include "Source_GTK/Framework/CMultiColumnTextTable.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"

namespace {

constexpr int32_t kColumnWidth = 450;
constexpr int32_t kMenuButtonWidth = 24;
constexpr int32_t kLineHeight = 22;
constexpr int32_t kFramedHeight = 58;
constexpr int32_t kPadWidth = 963;

// Multi-line editors in a frame; every other text field is a single line.
bool IsFramed(const std::string& identifier) {
  // The strings are compared with the row identifiers exactly, so a spelling that differs from the
  // field table's silently gives a one-line field.
  static const std::set<std::string> framed = {
      "Description/Caption", "Headline",         "Keywords",        "Copyright",          "Rights Usage Terms",
      "Special Instructions", "Additional Model Info", "Contact Address", "Contact Emails", "Contact Phones",
      "Contact Web URLs",     "Routing Destinations",  "Routing Exclusions"};
  return framed.count(identifier) > 0;
}

// Rows with a merge control keep the right end of their title line for it.
int32_t MergeTitleWidth(const std::string& identifier) {
  // A caption row leaves 450 - 210 = 240 for its title, another row with a merge control 450 - 80
  // = 370. This is a first estimate; AddMergeControl measures the real control and shortens the
  // title further if needed.
  for (const IPTCPadRow& row : IPTCStationeryPadRows())
    if (identifier == row.identifier && row.merge != IPTCPadMerge::None)
      return kColumnWidth - (row.merge == IPTCPadMerge::CaptionPopup ? 210 : 80);
  return kColumnWidth;
}

// The numbers are those of the field table's rows. Null is a normal answer: BuildFields then tries
// the row as a table and as one of the two rows it builds by hand.
CIPTCComboField* ComboOfRow(CIPTCBaseDialog& d, int number) {
  switch (number) {
    case 24: return &d.m_urgencyCombobox;
    case 43: return &d.m_modelAgeDisclosureCombobox;
    case 44: return &d.m_modelReleaseStatusCombobox;
    case 48: return &d.m_propertyReleaseStatusCombobox;
    case 55: return &d.m_digitalSourceTypeCombobox;
    case 60: return &d.m_gettyCompositionCombobox;
    case 61: return &d.m_gettyImageRankCombobox;
    case 62: return &d.m_gettyCallForImageCombobox;
    case 63: return &d.m_gettyExclusiveCoverageCombobox;
    default: return nullptr;
  }
}

struct TableRowActions {
  CIPTCTableField CIPTCBaseDialog::*table;
  void (CIPTCBaseDialog::*add)();
  void (CIPTCBaseDialog::*del)();
};

// Null means that the row is not a table. The entries hold member pointers, not objects, so one
// static map serves whichever dialog is open, and a returned pointer stays valid because the map
// is not changed after its creation.
const TableRowActions* TableActionsOfRow(int number) {
  using D = CIPTCBaseDialog;
  static const std::map<int, TableRowActions> actions = {
      {46, {&D::m_imageCreatorsTable, &D::OnBnClickedAddImageCreator, &D::OnBnClickedDelImageCreator}},
      {47, {&D::m_copyrightOwnersTable, &D::OnBnClickedAddCopyrightOwner, &D::OnBnClickedDelCopyrightOwner}},
      {53, {&D::m_imageRegistryTable, &D::OnBnClickedAddImageRegistry, &D::OnBnClickedDelImageRegistry}},
      {57, {&D::m_locationShownTable, &D::OnBnClickedAddLocationShown, &D::OnBnClickedDelLocationShown}},
      {58, {&D::m_artObjectTable, &D::OnBnClickedAddArtOrObject, &D::OnBnClickedDelArtOrObject}},
  };
  auto it = actions.find(number);
  return it == actions.end() ? nullptr : &it->second;
}

// GTK takes only valid UTF-8 for its texts. The repair is made on a copy, so showing a value with
// broken bytes does not alter the field it came from.
std::string Shown(const std::string& text) {
  std::string shown = text;
  if (!IsValidUTF8(shown)) SanitizeUTF8(shown);
  return shown;
}

// A frame that cannot be read is logged and gives an empty pointer; the exception must not leave
// this function, as it is called while the base class is being constructed.
Glib::RefPtr<Gtk::Builder> LoadFrame() {
  const std::string path = SKUIFolder() + "IPTCDialogWindow.ui";
  Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create();
  try {
    builder->add_from_file(path);
  } catch (const Glib::Error& error) {
    SKLog("IPTC dialog window: cannot load %s: %s", path.c_str(), error.what().c_str());
    return {};
  }
  return builder;
}

}  // namespace

// One widget in the field box, as the layout code sees it.
class IPTCDialogWindow::Control : public IPTCClusterControl {
 public:
  // How the control follows a column made wider than the layout's: it keeps its
  // place, grows with the column, or keeps its distance from the column's right end.
  enum class Anchor { kFixed, kStretch, kRight };
  // `widget` is what gets placed, sized and hidden, `focusWidget` what takes the keyboard. They
  // differ for a framed text field, where the scroller is placed and the text view inside it is
  // focused. Both are plain references to widgets owned by their GTK containers, so a Control must
  // not be used once they are destroyed.
  Control(Gtk::Fixed& fixed, Gtk::Widget& widget, Gtk::Widget& focusWidget, bool textView, bool editable,
          IPTCFieldsBox* box)
      : m_fixed(fixed), m_widget(widget), m_focus(focusWidget), m_textView(textView), m_editable(editable),
        m_box(box) {}
  void SetAnchor(Anchor anchor) { m_anchor = anchor; }
  Anchor GetAnchor() const { return m_anchor; }
  // The place and width the layout gave; Widen() then adds `extra` to them.
  void KeepLaidOutFrame() {
    // This has to run after the layout and before any widening, as the present frame becomes the
    // base that Widen() measures from; taken from a widened control, the extra width would be
    // counted twice.
    const IPTCClusterRect rect = GetWindowRect();
    m_baseX = rect.left;
    m_baseWidth = rect.Width() + 1;
    m_widened = 0;
  }
  void Widen(int32_t extra) {
    // `extra` is the total over the base, not a step: going from 100 to 150 sets base + 150.
    // Repeated calls therefore cannot add up, and 0 brings the laid-out frame back.
    if (extra == m_widened || m_anchor == Anchor::kFixed) return;
    m_widened = extra;
    if (m_anchor == Anchor::kRight) {
      int x = 0, y = 0;
      // Gtk::Fixed keeps a child's place as child properties. Only x is to change, but move()
      // takes both, so y is read back first.
      gtk_container_child_get(GTK_CONTAINER(m_fixed.gobj()), m_widget.gobj(), "x", &x, "y", &y, nullptr);
      m_fixed.move(m_widget, m_baseX + extra, y);
      return;
    }
    int width = 0, height = 0;
    m_widget.get_size_request(width, height);
    if (auto* frame = dynamic_cast<SKTextViewFrame*>(&m_widget))
      frame->SetFrameSize(m_baseWidth + extra, height);
    else
      m_widget.set_size_request(m_baseWidth + extra, height);
  }
  // The rectangle comes from the requested size, not the allocation, so it is usable before the
  // window is shown. Right and bottom are inclusive: a control 100 wide at x 12 ends at 111, and
  // callers add 1 to Width() to get 100 again. An unset size (-1) counts as one pixel.
  IPTCClusterRect GetWindowRect() const override {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_container_child_get(GTK_CONTAINER(m_fixed.gobj()), m_widget.gobj(), "x", &x, "y", &y, nullptr);
    m_widget.get_size_request(width, height);
    return {x, y, x + std::max(width, 1) - 1, y + std::max(height, 1) - 1};
  }
  void MoveAndShow(int32_t x, int32_t y) override {
    m_fixed.move(m_widget, x, y);
    m_widget.show();
  }
  // Width and height are the differences of inclusive edges, as in GetWindowRect, so 1 is added to
  // each: 449 makes a control 450 wide.
  void ResizeAndShow(int32_t width, int32_t height) override {
    if (auto* frame = dynamic_cast<SKTextViewFrame*>(&m_widget))
      frame->SetFrameSize(width + 1, height + 1);
    else
      m_widget.set_size_request(width + 1, height + 1);
    m_widget.show();
  }
  void Show(bool shown) override { m_widget.set_visible(shown); }
  void Enable(bool enabled) override { m_widget.set_sensitive(enabled); }
  // A heading is set through its attached CHeaderStatic, and one without it stays as it is.
  // Widgets that are no heading, label or check box ignore the call, so the layout code may send a
  // text to any control.
  void SetText(const std::string& text) override {
    if (auto* header = dynamic_cast<HeaderStatic*>(&m_widget)) {
      if (CHeaderStatic* control = header->staticWnd()) control->SetWindowText(Shown(text).c_str());
    } else if (auto* label = dynamic_cast<Gtk::Label*>(&m_widget))
      label->set_text(Shown(text));
    else if (auto* box = dynamic_cast<Gtk::CheckButton*>(&m_widget))
      box->set_label(Shown(text));
  }
  bool IsTextView() const override { return m_textView; }
  bool IsEditableTextField() const override { return m_editable; }
  bool SetFieldsBoxHeight(int32_t height) override {
    if (!m_box) return false;
    // The width is read back and kept, since it belongs to the constructor and WidenColumn; only
    // the height comes from the layout. A control without a box answers false.
    int width = 0, old = 0;
    m_box->get_size_request(width, old);
    m_box->set_size_request(width, height);
    return true;
  }
  Gtk::Widget& Widget() const { return m_widget; }
  Gtk::Widget& FocusWidget() const { return m_focus; }

 private:
  Gtk::Fixed& m_fixed;
  Gtk::Widget& m_widget;
  Gtk::Widget& m_focus;
  bool m_textView;
  bool m_editable;
  IPTCFieldsBox* m_box;
  Anchor m_anchor = Anchor::kFixed;
  int32_t m_baseX = 0;
  int32_t m_baseWidth = 0;
  int32_t m_widened = 0;
};

// Joins one edit field with its view. The last three members stay null for a field that is not
// tracked in military mode, and the helper also for a field without an autocomplete key, so test
// them before use. The tracker is declared last and so destroyed first, before the focus edit it
// was given.
struct IPTCDialogWindow::TextBinding {
  CIPTCEditField* field = nullptr;
  SKTextView* view = nullptr;
  Gtk::Widget* outer = nullptr;  // what the window places and hides
  std::unique_ptr<CFocusEdit> focusEdit;
  std::unique_ptr<IPTCFieldAutocompleteHelper> helper;
  std::unique_ptr<SKEditChangeTracker> tracker;
};

// Like the text bindings, it lives behind a unique_ptr: the signal handlers keep its raw address,
// which must stay the same while the vector of bindings grows.
struct IPTCDialogWindow::TableBinding {
  CIPTCTableField* table = nullptr;
  MultiColumnTextTable* view = nullptr;
  CMultiColumnTextTable control;
};

namespace {
// Called by RunIPTCDialogWindow after a window has been built and before it runs; null means that
// there is nothing to add.
IPTCDialogWindowSetUp gWindowSetUp = nullptr;
// The window whose RunModal is running, the innermost one when they are nested, and null outside
// any run.
IPTCDialogWindow* gCurrentWindow = nullptr;
}  // namespace

IPTCDialogWindow* IPTCDialogWindow::Current() { return gCurrentWindow; }

// Hands the window and a storage name to the shared code for window positions. It exists only
// after SetPositionName, which is why EndDialog tests for it before saving the size.
class IPTCDialogWindow::Position : public CWindowPositionSize {
 public:
  Position(Gtk::Window& window, std::string name) : m_name(std::move(name)) {
    m_wnd.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&window)));
  }
  CWnd* GetPositionedWindow() override { return &m_wnd; }
  const std::string& GetPositionName() override { return m_name; }

 private:
  CWnd m_wnd;
  std::string m_name;
};

void IPTCDialogWindow::SetPositionName(const std::string& name) {
  Gtk::Window* window = GetWindow();
  // An empty name or a frame that did not load leaves the window without a stored size. Otherwise
  // the size is restored at once, and EndDialog saves it under the same name.
  if (!window || name.empty()) return;
  m_position = std::make_unique<Position>(*window, name);
  m_position->RestoreWindowSize();
}

void SetIPTCDialogWindowSetUp(IPTCDialogWindowSetUp setUp) { gWindowSetUp = setUp; }

// The order of the steps matters: the fixed box must exist before BuildFields puts widgets into
// it, the clusters must be complete before LayOut moves them, and the caption's view must be there
// for SetUpSpellChecking. If the window or its scroller is absent the constructor returns early,
// and no field widgets or handlers exist.
IPTCDialogWindow::IPTCDialogWindow(CIPTCBaseDialog& dialog, bool stationeryPad)
    : SKWindowController(LoadFrame(), stationeryPad ? "IPTCStationeryPadDialog" : "IPTCInfoDialog"),
      m_dialog(dialog),
      m_stationeryPad(stationeryPad),
      m_popups(dialog) {
  m_dialog.m_clearChooser = &RunCustomClearIPTCFieldsChooser;
  Gtk::Window* window = GetWindow();
  if (!window) return;
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(GetOutlet("fieldsScroller"));
  if (!scroller) {
    SKLog("IPTC dialog window: the frame has no field scroller");
    return;
  }
  window->set_title(stationeryPad ? "IPTC Stationery Pad" : "IPTC Info");
  // The smallest window still shows some fields.
  scroller->set_min_content_height(200);
  if (stationeryPad) {
    Gdk::Geometry limits{};
    // Equal limits pin the pad's width, so the user can change only its height. The field box asks
    // for 2 * 450 + 24 = 924 of the 963.
    limits.min_width = limits.max_width = kPadWidth;
    limits.min_height = 400;
    limits.max_height = 10000;
    window->set_geometry_hints(*window, limits, Gdk::HINT_MIN_SIZE | Gdk::HINT_MAX_SIZE);
    window->set_default_size(kPadWidth, 720);
  }
  if (!RestoreFrame()) window->move(0, 0);
  m_fieldsBox = Gtk::manage(new IPTCFieldsBox);
  m_fixed = Gtk::manage(new Gtk::Fixed);
  m_fieldsBox->add(*m_fixed);
  scroller->add(*m_fieldsBox);
  m_fieldsBox->show_all();
  m_fieldsBox->set_size_request(stationeryPad ? 2 * kColumnWidth + 24 : kColumnWidth + 24, -1);

  // The menus change the dialog's fields and know no widgets. Through these callbacks they show a
  // changed value, ask which text field has the focus and replace the selection in its view; false
  // from the last one says that the field has no view in this window.
  m_popups.valueChanged = [this](CIPTCControl& control) { ShowValue(control); };
  m_popups.focusedField = [this] { return FocusedField(); };
  m_popups.replaceSelection = [this](CIPTCEditField& field, const std::string& text) {
    for (auto& binding : m_texts)
      if (binding->field == &field) {
        binding->view->ReplaceSelectedTextWithString(text);
        return true;
      }
    return false;
  };
  BuildFields();
  LayOut();
  SetUpSpellChecking();

  if (auto* load = dynamic_cast<Gtk::Button*>(GetOutlet("loadButton")))
    load->signal_clicked().connect([this] { RunAction([this] { m_dialog.LoadMetadataFile(); }); });
  if (auto* save = dynamic_cast<Gtk::Button*>(GetOutlet("saveButton")))
    save->signal_clicked().connect([this] { RunAction([this] { m_dialog.SaveMetadataFile(); }); });
  if (auto* clear = dynamic_cast<Gtk::Button*>(GetOutlet("clearButton"))) {
    clear->signal_clicked().connect([this] { RunAction([this] { m_dialog.ClearFields(); }); });
    // The final false connects this ahead of the button's own handler. Returning true for button 3
    // ends the press here, so a right click opens the chooser; other presses go on and become the
    // click that clears.
    clear->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          if (event->button != 3) return false;
          m_dialog.RunClearFieldsChooser();
          return true;
        },
        false);
  }
  if (auto* row = dynamic_cast<Gtk::Box*>(GetOutlet("buttonRow"))) {
    m_frameButtons = std::make_unique<IPTCDialogFrameButtons>(
        m_dialog, *window, [this](const std::function<void()>& action) { RunAction(action); });
    m_frameButtons->AddTo(*row, GetOutlet("extraButtons"));
  }
  // Connected ahead of the window's default handler, which would otherwise move the focus on Tab
  // along GTK's own chain before OnKeyPress could follow the order of the layout.
  window->signal_key_press_event().connect([this](GdkEventKey* event) { return OnKeyPress(event); }, false);
  SKTheme::skinWindow(*window);
}

IPTCDialogWindow::~IPTCDialogWindow() {
  // A pending idle call holds `this`, so it is dropped first; the trackers were given `this` too
  // and are stopped before the members are destroyed.
  m_widen.disconnect();
  for (auto& binding : m_texts)
    if (binding->tracker) binding->tracker->stopTracking();
}

// Puts the widget into the fixed box and registers a Control for it, which m_controls owns; the
// returned pointer stays valid as long as the window object. A widget that already has a parent is
// not put in again, so its place is then its caller's affair.
IPTCDialogWindow::Control* IPTCDialogWindow::AddControl(Gtk::Widget* widget, int32_t x, int32_t y, int32_t width,
                                                        int32_t height, bool textView, bool editable,
                                                        Gtk::Widget* focus) {
  widget->set_size_request(width, height);
  if (!widget->get_parent()) m_fixed->put(*widget, x, y);
  // Shown before it is measured, because GTK containers leave hidden children out of the size they
  // report.
  widget->show_all();
  // The fixed box gives a widget no less than its theme's minimum: the layout
  // counts with that size, so that nothing it places lies over another control.
  Gtk::Requisition minimum, natural;
  widget->get_preferred_size(minimum, natural);
  // For example a field asked to be 22 high under a theme that needs 26 gets a request of 26, and
  // GetWindowRect, which reads the request, then reports 26 to the layout.
  if (minimum.width > width || minimum.height > height)
    widget->set_size_request(std::max(width, minimum.width), std::max(height, minimum.height));
  if (!focus) focus = widget;
  // Focus on a scroller is of no use for typing, so its child takes that role, even over a `focus`
  // argument.
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(widget))
    if (Gtk::Widget* child = scroller->get_child()) focus = child;
  m_controls.push_back(std::make_unique<Control>(*m_fixed, *widget, *focus, textView, editable, m_fieldsBox));
  return m_controls.back().get();
}

IPTCDialogWindow::Control* IPTCDialogWindow::AddLabel(const std::string& text, int32_t x, int32_t y, int32_t width,
                                                      bool heading) {
  auto* label = Gtk::manage(new Gtk::Label(Shown(text)));
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  if (heading) {
    Pango::AttrList attributes;
    Pango::Attribute bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attributes.insert(bold);
    label->set_attributes(attributes);
  }
  Control* control = AddControl(label, x, y, width, heading ? 18 : 16);
  // Labels of at least half a column (225) grow with the column. Shorter ones, such as the 106
  // wide names of the location parts, keep their width, as a field stands to their right.
  if (width >= kColumnWidth / 2) control->SetAnchor(Control::Anchor::kStretch);
  return control;
}

// Creates the text view, places it framed or as a single line, and binds it to the field. The
// placed widget and the view are kept apart in the binding: text and focus go to the view, hiding
// to the outer widget.
IPTCDialogWindow::Control* IPTCDialogWindow::AddTextField(CIPTCEditField& field, int32_t x, int32_t y,
                                                          int32_t width, bool framed) {
  auto* view = Gtk::manage(new SKTextView);
  Control* control = nullptr;
  if (framed) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow);
    scroller->add(*view);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view->set_left_margin(3);
    view->set_top_margin(2);
    control = AddControl(scroller, x, y, width, kFramedHeight, true);
  } else {
    // A themed one-line field (Return types no line break in it).
    view->set_size_request(width, kLineHeight);
    // The view needs its place in the box before it is made into a field. It is also named as the
    // focus widget, so that the tab order leads to the view whatever widget the conversion
    // returns.
    m_fixed->put(*view, x, y);
    control = AddControl(SKMakeTextViewIntoTextField(*view), x, y, width, kLineHeight, true, false, view);
  }

  auto binding = std::make_unique<TextBinding>();
  binding->field = &field;
  binding->view = view;
  binding->outer = &control->Widget();
  const bool military = GetGeneralSettings().militaryMode;
  bool tracked = true;
  // The flag is in the table row and not in the field, so the row is found by the field's address.
  // An untracked field still shows its value, but no change handler is connected and what is typed
  // there does not reach the field.
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
    if (row.edit && &m_dialog.Edit(row) == &field && row.absentInMilitary && military) tracked = false;
  if (tracked) {
    binding->focusEdit = std::make_unique<CFocusEdit>();
    binding->focusEdit->Attach(SKNativeObject(static_cast<Gtk::Widget*>(view)));
    if (!field.autocompleteKey.empty()) {
      binding->helper = std::make_unique<IPTCFieldAutocompleteHelper>(field.autocompleteKey);
      binding->focusEdit->EnableAutocomplete(nullptr, binding->helper.get(), field.autocompleteKey.c_str());
    }
    binding->tracker = std::make_unique<SKEditChangeTracker>(*view, binding->focusEdit.get(), this);
    // The handler keeps this address. It survives the move into m_texts below, since moving a
    // unique_ptr does not move what it points to.
    TextBinding* raw = binding.get();
    view->signal_text_changed().connect([this, raw] { TextChanged(*raw); });
    // A field that loses the focus shows its beginning; when only the window is
    // deactivated (another program's window came to the front) the field keeps its
    // cursor and selection, as it keeps the focus.
    view->signal_focus_out_event().connect(
        [view](GdkEventFocus*) {
          auto* window = dynamic_cast<Gtk::Window*>(view->get_toplevel());
          if (window && !window->has_toplevel_focus()) return false;
          // Returning false here and above lets the view's own focus handling run as well; it must
          // not be cut off.
          Glib::RefPtr<Gtk::TextBuffer> buffer = view->get_buffer();
          buffer->place_cursor(buffer->begin());
          view->scroll_to(buffer->get_insert());
          return false;
        },
        false);
    const bool caption = &field == &m_dialog.m_captionEdit;
    view->signal_focus_in_event().connect(
        [this, view, caption](GdkEventFocus*) {
          IPTCFieldsBox::MakeViewVisible(view);
          if (caption) FocusInCaption();
          return false;
        },
        false);
  }
  m_texts.push_back(std::move(binding));
  // The first value goes in as a fill, not as an edit, so the field is not marked as edited and
  // the text is not an undo step.
  ShowText(*m_texts.back(), false);
  if (width >= kColumnWidth / 2) control->SetAnchor(Control::Anchor::kStretch);
  return control;
}

// The control ID joins everything: it tells the popups which field or table is meant, is the key
// in m_popupButtons, and comes back as `commandID` when the menu asks for its items or one is
// chosen.
IPTCDialogWindow::Control* IPTCDialogWindow::AddPopupButton(uint32_t controlID, int32_t x, int32_t y) {
  auto* button = Gtk::manage(new Gtk::MenuButton);
  button->set_focus_on_click(false);
  button->set_relief(Gtk::RELIEF_NONE);
  // As high as the one-line field beside it, whatever the theme's button padding.
  static const Glib::RefPtr<Gtk::CssProvider> compact = [] {
    Glib::RefPtr<Gtk::CssProvider> css = Gtk::CssProvider::create();
    css->load_from_data("button { padding: 0 2px; min-height: 0; min-width: 0; }");
    return css;
  }();
  // One priority step above the application level, so that the compact padding wins over style
  // sheets installed there.
  button->get_style_context()->add_provider(compact, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  Control* control = AddControl(button, x, y, kMenuButtonWidth, kLineHeight);
  control->SetAnchor(Control::Anchor::kRight);
  // In military mode three fields keep their buttons but get no menus.
  if (m_popups.FieldOf(controlID) || m_popups.TableOf(controlID)) {
    auto popup = std::make_unique<CPopupMenuButton>();
    popup->Attach(SKNativeObject(static_cast<Gtk::Widget*>(button)));
    popup->m_handler = this;
    popup->m_commandID = controlID;
    m_popupButtons[controlID] = std::move(popup);
  } else {
    // The button stays as an insensitive placeholder: the row keeps its arrangement, and
    // PopupButton returns null for its ID.
    button->set_sensitive(false);
  }
  return control;
}

IPTCDialogWindow::Control* IPTCDialogWindow::AddCombo(CIPTCComboField& combo, int32_t x, int32_t y, int32_t width) {
  auto* box = Gtk::manage(new Gtk::ComboBoxText);
  Control* control = AddControl(box, x, y, width, 26);
  BindCombo(*box, combo);
  return control;
}

void IPTCDialogWindow::BindCombo(Gtk::ComboBoxText& box, CIPTCComboField& combo) {
  m_combos[&combo] = &box;
  // Filled before the signal is connected, so the initial selection starts no action.
  ShowValue(combo);
  box.signal_changed().connect([this, &box, &combo] {
    if (m_filling) return;
    // GTK gives -1 when no row is active. It is stored as it is, and set_active takes the same -1
    // back as no selection.
    combo.selection = box.get_active_row_number();
    // The change of date style runs first, so that onComboChanged already finds its effect on the
    // dialog.
    if (&combo == &m_dialog.m_dateCombo) RunAction([this] { m_dialog.OnSelchangeDateStyle(); });
    if (onComboChanged) RunAction([this, &combo] { onComboChanged(combo); });
  });
}

void IPTCDialogWindow::BindCheck(Gtk::CheckButton& box, CIPTCCheckField& check) {
  m_checks[&check] = &box;
  box.signal_toggled().connect([this, &box, &check] {
    if (m_filling) return;
    // The field is updated whether or not a hook is set, but the refresh of the whole window
    // happens only with one.
    check.checked = box.get_active();
    if (onCheckToggled) RunAction([this, &check] { onCheckToggled(check); });
  });
  // The first state comes from here. The toggle handler is already connected, but m_filling is set
  // during the sync, so it ignores the change.
  SyncBoundControls();
}

void IPTCDialogWindow::BindButton(Gtk::Button& widget, CIPTCButton& button) {
  // The binding carries title, enabled and shown state from the dialog to the widget. No click is
  // connected, so that remains with the caller.
  m_buttons.emplace_back(&widget, &button);
  SyncBoundControls();
}

Gtk::Box* IPTCDialogWindow::FrameBox(const std::string& id) const { return dynamic_cast<Gtk::Box*>(GetOutlet(id)); }

Gtk::CheckButton* IPTCDialogWindow::CheckOf(const CIPTCCheckField& check) const {
  auto it = m_checks.find(&check);
  return it == m_checks.end() ? nullptr : it->second;
}

SKDatePicker* IPTCDialogWindow::DateOf(const CIPTCDateField& date) const {
  auto it = m_dates.find(&date);
  return it == m_dates.end() ? nullptr : it->second;
}

IPTCDialogWindow::Control* IPTCDialogWindow::AddCheck(CIPTCCheckField& check, const std::string& title, int32_t x,
                                                      int32_t y, int32_t width) {
  auto* box = Gtk::manage(new Gtk::CheckButton(Shown(title)));
  box->set_focus_on_click(false);
  Control* control = AddControl(box, x, y, width, 18);
  BindCheck(*box, check);
  return control;
}

// In the pad the title of a row is its apply box, if it has one; otherwise, and in IPTC Info, it
// is a label over the whole column. The label does not use `width`, so AddMergeControl has to
// shorten it where a merge control shares the line.
IPTCDialogWindow::Control* IPTCDialogWindow::AddRowTitle(const std::string& identifier, const std::string& title,
                                                         int32_t width) {
  if (auto* pad = dynamic_cast<CIPTCStationeryPad*>(&m_dialog)) {
    // In military mode three rows keep their boxes, which the pad neither reads nor sets.
    const bool military = GetGeneralSettings().militaryMode &&
                          (identifier == "Edit Status" || identifier == "Copyright" || identifier == "Copyright URL");
    // The box is created without BindCheck, so it is not in m_checks and SyncBoundControls leaves
    // it alone.
    if (military) return AddControl(Gtk::manage(new Gtk::CheckButton(Shown(title))), 0, 0, width, 18);
    if (CIPTCCheckField* apply = pad->ApplyBox(identifier)) return AddCheck(*apply, title, 0, 0, width);
  }
  return AddLabel(title, 0, 0, kColumnWidth);
}

// Does nothing in IPTC Info and for pad rows without a merge control. It needs the row's title in
// the cluster, so call it after SetControls.
void IPTCDialogWindow::AddMergeControl(CIPTCFieldCluster& cluster, const std::string& identifier) {
  auto* pad = dynamic_cast<CIPTCStationeryPad*>(&m_dialog);
  if (!pad) return;
  // On the title line, ending where the column ends.
  Control* control = nullptr;
  if (identifier == "Description/Caption")
    control = AddCombo(pad->m_captionMergeCombo, kColumnWidth - 206, 0, 206);
  else if (CIPTCCheckField* merge = pad->MergeBox(identifier))
    control = AddCheck(*merge, "Add to existing", kColumnWidth - 136, 0, 136);
  if (!control) return;
  const IPTCClusterRect rect = control->GetWindowRect();
  // Placed again from its measured width: a box asked to be 136 wide starts at 314, but if the
  // theme makes it 150 wide it moves to 300 and still ends at 450.
  const int32_t x = kColumnWidth - (rect.Width() + 1);
  control->MoveAndShow(x, rect.top);
  control->SetAnchor(Control::Anchor::kRight);
  cluster.AddControl(control, 0);
  // The row's title ends before it.
  if (auto* title = static_cast<Control*>(cluster.labelControl)) {
    int width = 0, height = 0;
    title->Widget().get_size_request(width, height);
    const IPTCClusterRect at = title->GetWindowRect();
    // With the control at 314 a title at 0 and 370 wide is cut to 310, which leaves a gap of 4.
    // The lower bound of 1 keeps the width from becoming zero or negative, as GTK reads -1 as no
    // request at all.
    if (at.left + width > x - 4) title->Widget().set_size_request(std::max(1, x - 4 - at.left), height);
  }
}

// Adds the rows that BuildFields does not take from the field table: the date for both dialogs,
// then color class, rating and tag for the pad. The date row has a different identifier in each
// dialog, and the saved layout has to use the same one to find it.
void IPTCDialogWindow::BuildDialogRows() {
  auto* pad = dynamic_cast<CIPTCStationeryPad*>(&m_dialog);
  auto* info = dynamic_cast<CIPTCInfo*>(&m_dialog);
  if (!pad && !info) return;
  {
    const std::string id = pad ? "Date" : "Time and Date";
    CIPTCFieldCluster cluster;
    Control* label = AddRowTitle(id, id + ":", kColumnWidth);
    Control* style = AddCombo(m_dialog.m_dateCombo, 0, 20, 160);
    auto* datePicker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kYearMonthDay));
    // The pickers (about 400 wide with their steppers) go under the style, inside the column.
    const int32_t pickerX = 0, pickerY = 50;
    Control* date = AddControl(datePicker, pickerX, pickerY, 150, 26);
    BindDate(*datePicker, m_dialog.m_dateControl);
    cluster.SetControls(id, label, style, label);
    cluster.AddControl(label, 0);
    cluster.AddControl(style, 0);
    // Below the style: the next field starts after them.
    cluster.AddControl(date, 1);
    if (info) {
      auto* timePicker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kHourMinuteSecond));
      cluster.AddControl(AddControl(timePicker, pickerX, pickerY + 30, 150, 26), 1);
      BindDate(*timePicker, info->m_timeControl);
    }
    SeparateControls(cluster);
    m_clusters.push_back(cluster);
  }
  if (!pad) return;
  struct ImageRow {
    const char* identifier;
    CIPTCComboField* combo;
    CIPTCEditField* eval;
  };
  const ImageRow rows[] = {{"Color Class", &pad->m_colorClassCombo, &pad->m_colorClassEval},
                           {"Rating", &pad->m_ratingCombo, &pad->m_ratingEval},
                           {"Tag", &pad->m_tagCombo, &pad->m_tagEval}};
  for (const ImageRow& row : rows) {
    CIPTCFieldCluster cluster;
    Control* label = AddRowTitle(row.identifier, row.identifier + std::string(":"), kColumnWidth);
    Control* combo = AddCombo(*row.combo, 0, 20, 220);
    Control* eval = AddTextField(*row.eval, 226, 20, 200, false);
    cluster.SetControls(row.identifier, label, combo, label);
    cluster.AddControl(label, 0);
    cluster.AddControl(combo, 0);
    cluster.AddControl(eval, 0);
    SeparateControls(cluster);
    m_clusters.push_back(cluster);
  }
}

// Builds the table with its title, the menu buttons of its pick lists and the Add and Del buttons.
// With y = 0 the table covers 20 to 119 and the buttons below it start at 124.
void IPTCDialogWindow::AddTable(CIPTCFieldCluster& cluster, const IPTCDialogFieldRow& row, CIPTCTableField& table,
                                int32_t y) {
  auto binding = std::make_unique<TableBinding>();
  binding->table = &table;
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  // The framework's table: cells edited in place, rows dragged into another order
  // or into another table of the same kind.
  auto* view = Gtk::manage(new MultiColumnTextTable(static_cast<int>(table.ColumnCount())));
  binding->view = view;
  scroller->add(*view);
  binding->control.Attach(SKNativeObject(static_cast<Gtk::Widget*>(view)));
  binding->control.m_headers.clear();
  for (const std::string& title : table.columnTitles) binding->control.m_headers.push_back(Shown(title));
  binding->control.SetColumnCount(static_cast<uint32_t>(table.ColumnCount()));
  TableBinding* raw = binding.get();
  // Whatever changed the rows (an edit, a drop, a drag out), the field takes them.
  auto rowsChanged = [this, raw] {
    // ShowTable fills the view from the field row by row. Without this test the first signal of
    // the refill would copy a half-filled list back over the rows that are being shown.
    if (m_filling) return;
    raw->table->rows = raw->view->items();
  };
  Glib::RefPtr<Gtk::TreeModel> model = view->get_model();
  // An edit raises a row change, while a drag inserts and deletes rows. The whole list is copied
  // at each signal, so after the last one the field equals the view, whatever came in between.
  model->signal_row_changed().connect([rowsChanged](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&) {
    rowsChanged();
  });
  model->signal_row_inserted().connect(
      [rowsChanged](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&) { rowsChanged(); });
  model->signal_row_deleted().connect([rowsChanged](const Gtk::TreeModel::Path&) { rowsChanged(); });
  view->get_selection()->signal_changed().connect([this, raw] {
    if (m_filling) return;
    // The dialog's row actions see the field and not the view, so the selection has to be kept
    // there for them.
    raw->table->selectedRows.clear();
    for (size_t r : raw->view->SelectedRows()) raw->table->selectedRows.insert(r);
  });
  Control* field = AddControl(scroller, 0, y + 20, kColumnWidth, 100);
  field->SetAnchor(Control::Anchor::kStretch);
  Control* label = AddRowTitle(row.identifier, row.identifier + std::string(":"), MergeTitleWidth(row.identifier));
  cluster.SetControls(row.identifier, label, field, label);
  cluster.AddControl(label, 0);
  cluster.AddControl(field, 0);
  const std::vector<std::string> keys = IPTCDialogMenuPickListKeys(m_dialog.Settings().general, row);
  for (size_t c = 0; c < keys.size(); ++c)
  {
    Control* popup = AddPopupButton(IPTCPopupControlID(row.number, static_cast<int>(c)),
                                    static_cast<int32_t>(c) * (kMenuButtonWidth + 4), y + 124);
    // AddPopupButton anchors its button to the right end. These stand under the left end of the
    // table, at 0, 28, 56 and so on, and must stay there when the column grows.
    popup->SetAnchor(Control::Anchor::kFixed);
    cluster.AddControl(popup, 1);
  }
  if (const TableRowActions* actions = TableActionsOfRow(row.number)) {
    const char* titles[] = {"Del", "Add"};
    void (CIPTCBaseDialog::*handlers[])() = {actions->del, actions->add};
    // Right-aligned at their own widths, Add before Del.
    int32_t right = kColumnWidth;
    Control* buttons[2] = {};
    // The loop works from the right: Del, 46 wide, starts at 404, then `right` becomes 400 and Add
    // starts at 354. A theme that needs wider buttons pushes them further left, since the measured
    // width is subtracted.
    for (int i = 0; i < 2; ++i) {
      auto* button = Gtk::manage(new Gtk::Button(titles[i]));
      auto handler = handlers[i];
      button->signal_clicked().connect([this, handler, raw] {
        RunAction([this, handler] { (m_dialog.*handler)(); });
        ShowTable(*raw);
      });
      Control* control = AddControl(button, right - 46, y + 124, 46, 24);
      const int32_t width = control->GetWindowRect().Width() + 1;
      right -= width;
      control->MoveAndShow(right, y + 124);
      control->SetAnchor(Control::Anchor::kRight);
      right -= 4;
      buttons[i] = control;
    }
    // Built from right to left, but added to the cluster from left to right.
    cluster.AddControl(buttons[1], 1);
    cluster.AddControl(buttons[0], 1);
  }
  m_tables.push_back(std::move(binding));
  ShowTable(*m_tables.back());
}

// Makes one cluster for each heading and for each table row of a known kind, in the table's order,
// and then the dialog's own rows. The kinds are tested in turn: edit field, combo, table, then
// rows 54 and 56 by number. A row that matches none is skipped and gets no cluster, so a new kind
// of row needs a branch here.
void IPTCDialogWindow::BuildFields() {
  // Headings first, then the table's fields, each built at the top of the box:
  // the layout moves them.
  for (int n = 1; n <= 20; ++n) {
    const std::string key = "Group Label " + std::to_string(n);
    auto* view = Gtk::manage(new HeaderStatic);
    // The view gets a pointer to this object, so m_headers keeps it alive with the window.
    m_headers.push_back(std::make_unique<CHeaderStatic>());
    m_headers.back()->Attach(SKNativeObject(static_cast<Gtk::Widget*>(view)));
    view->setStaticWnd(m_headers.back().get());
    // The key is both the identifier by which the layout finds the heading and its first text.
    m_headers.back()->SetWindowText(key.c_str());
    Control* heading = AddControl(view, 0, 0, kColumnWidth, 18);
    heading->SetAnchor(Control::Anchor::kStretch);
    CIPTCFieldCluster cluster;
    cluster.SetControls(key, heading, heading, heading);
    cluster.AddControl(heading, 0);
    m_clusters.push_back(cluster);
  }
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable()) {
    CIPTCFieldCluster cluster;
    const std::string title = row.identifier + std::string(":");
    const std::vector<std::string> keys = IPTCDialogMenuPickListKeys(m_dialog.Settings().general, row);
    if (row.edit) {
      const int menus = static_cast<int>(keys.size());
      // Each menu takes 24 and a gap of 4. With two menus the field is 450 - 56 = 394 wide, the
      // buttons start at 398 and 426, and the second ends at 450, in line with fields that have no
      // menu.
      const int32_t width = kColumnWidth - menus * (kMenuButtonWidth + 4);
      Control* label = AddRowTitle(row.identifier, title, MergeTitleWidth(row.identifier));
      Control* field = AddTextField(m_dialog.Edit(row), 0, 20, width, IsFramed(row.identifier));
      cluster.SetControls(row.identifier, label, field, label);
      cluster.AddControl(label, 0);
      cluster.AddControl(field, 0);
      for (int m = 0; m < menus; ++m)
        cluster.AddControl(AddPopupButton(IPTCPopupControlID(row.number, m), width + 4 + m * (kMenuButtonWidth + 4), 20),
                           0);
    } else if (CIPTCComboField* combo = ComboOfRow(m_dialog, row.number)) {
      Control* label = AddRowTitle(row.identifier, title, kColumnWidth);
      Control* field = AddCombo(*combo, 0, 20, row.number == 60 ? 200 : 260);
      cluster.SetControls(row.identifier, label, field, label);
      cluster.AddControl(label, 0);
      cluster.AddControl(field, 0);
      // The main combo of this row is 200 wide instead of 260 to leave room: the other two start
      // at 206 and 322, and the last ends at 432.
      if (row.number == 60) {
        cluster.AddControl(AddCombo(m_dialog.m_gettyPosedCombobox, 206, 20, 110), 0);
        cluster.AddControl(AddCombo(m_dialog.m_gettyEyeContactCombobox, 322, 20, 110), 0);
      }
    } else if (TableActionsOfRow(row.number)) {
      AddTable(cluster, row, m_dialog.*(TableActionsOfRow(row.number)->table), 0);
    } else if (row.number == 54) {
      Control* label = AddRowTitle(row.identifier, title, kColumnWidth);
      Control* width = AddTextField(m_dialog.m_maxImageWidthEdit, 0, 20, 100, false);
      cluster.SetControls(row.identifier, label, width, label);
      cluster.AddControl(label, 0);
      cluster.AddControl(width, 0);
      cluster.AddControl(AddLabel("x", 108, 23, 12), 0);
      cluster.AddControl(AddTextField(m_dialog.m_maxImageHeightEdit, 124, 20, 100, false), 0);
    } else if (row.number == 56) {
      const char* parts[] = {"Sublocation:", "City:", "State:", "Country:", "Country Code:", "World Region:"};
      CIPTCEditField* edits[] = {&m_dialog.m_sublocationEdit,     &m_dialog.m_locationCityEdit,
                                 &m_dialog.m_locationStateEdit,   &m_dialog.m_locationCountryEdit,
                                 &m_dialog.m_locationCountryCodeEdit, &m_dialog.m_locationWorldRegionEdit};
      Control* label = AddRowTitle(row.identifier, title, kColumnWidth);
      // This gives 450 - 110 - 24 - 8 = 308. The field starts at 110 behind its name, the menu
      // button at 422, and it ends at 446.
      const int32_t editWidth = kColumnWidth - 110 - kMenuButtonWidth - 8;
      for (int i = 0; i < 6; ++i) {
        // The lines are 26 apart, from 20 for the first to 150 for the sixth, and the copy button
        // follows at 176.
        const int32_t y = 20 + i * (kLineHeight + 4);
        Control* part = AddLabel(parts[i], 0, y + 3, 106);
        Control* edit = AddTextField(*edits[i], 110, y, editWidth, false);
        Control* menu = AddPopupButton(IPTCPopupControlID(56, i), 110 + editWidth + 4, y);
        // The first part's field stands for the whole row; SetControls is called once and the
        // other parts are just added.
        if (i == 0) {
          cluster.SetControls(row.identifier, label, edit, label);
          cluster.AddControl(label, 0);
        }
        const int kind = i == 0 ? 0 : 1;
        cluster.AddControl(part, kind);
        cluster.AddControl(edit, kind);
        cluster.AddControl(menu, kind);
      }
      auto* copy = Gtk::manage(new Gtk::Button("Copy to Location Shown"));
      copy->signal_clicked().connect([this] { RunAction([this] { m_dialog.OnBnClickedCopyToLocation(); }); });
      cluster.AddControl(AddControl(copy, 110, 20 + 6 * (kLineHeight + 4), 200, 24), 1);
    } else {
      continue;
    }
    // The merge control has to join the cluster before the separation, so that it is checked for
    // overlaps and its offset is recorded with the others.
    AddMergeControl(cluster, row.identifier);
    SeparateControls(cluster);
    m_clusters.push_back(cluster);
  }
  BuildDialogRows();
}

// The rows above are built with fixed steps, but AddControl may have enlarged widgets to the
// theme's minimum. Here they are moved apart by their measured frames, and the cluster's positions
// are then taken anew.
void IPTCDialogWindow::SeparateControls(CIPTCFieldCluster& cluster) {
  constexpr int32_t kGap = 2;
  auto overlap = [](const IPTCClusterRect& a, const IPTCClusterRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
  };
  // A control that lies over one above it moves down below it, and with it every
  // control from its line down; a few rounds settle any cluster.
  const size_t count = cluster.controls.size();
  // A round makes at most one move and then starts over, because the move can cause a new overlap
  // further down. The bound ends the loop in any case.
  for (size_t round = 0; round < 2 * count + 2; ++round) {
    bool moved = false;
    for (size_t i = 0; i < count && !moved; ++i)
      for (size_t j = 0; j < count && !moved; ++j) {
        if (i == j) continue;
        const IPTCClusterRect upper = cluster.controls[i]->GetWindowRect();
        const IPTCClusterRect lower = cluster.controls[j]->GetWindowRect();
        // Controls with the same top stand beside each other on one line and are not separated;
        // only a control that starts lower can be pushed down.
        if (lower.top <= upper.top || !overlap(upper, lower)) continue;
        // If the upper one covers 20 to 49 and the lower starts at 46, delta is 49 + 1 + 2 - 46 =
        // 6: the lower moves to 52, with two free pixels between them. Everything from 46 down
        // moves by the same 6, so lines that belong together stay level.
        const int32_t delta = upper.bottom + 1 + kGap - lower.top;
        for (IPTCClusterControl* control : cluster.controls) {
          const IPTCClusterRect rect = control->GetWindowRect();
          if (rect.top >= lower.top) control->MoveAndShow(rect.left, rect.top + delta);
        }
        moved = true;
      }
    if (!moved) break;
  }
  // The moves above went to the controls alone, so the anchor's place and the distances from it
  // are measured again. offsets[i] belongs to controls[i]; the two lists must keep the same order.
  const IPTCClusterRect anchor = cluster.anchor->GetWindowRect();
  cluster.anchorOrigin = {anchor.left, anchor.top};
  for (size_t i = 0; i < count; ++i) {
    const IPTCClusterRect rect = cluster.controls[i]->GetWindowRect();
    cluster.offsets[i] = {rect.left - anchor.left, rect.top - anchor.top};
  }
}

void IPTCDialogWindow::WidenColumn(int32_t available) {
  // One column (IPTC Info) grows with the window; the pad keeps its two.
  const int32_t extra = m_stationeryPad ? 0 : std::max(0, available - (kColumnWidth + 24));
  if (extra == m_extraWidth) return;
  m_extraWidth = extra;
  for (auto& control : m_controls) control->Widen(extra);
  int width = 0, height = 0;
  // The height was set by the layout through SetFieldsBoxHeight and must survive the change of
  // width.
  m_fieldsBox->get_size_request(width, height);
  m_fieldsBox->set_size_request(kColumnWidth + 24 + extra, height);
}

// The saved layout is applied to the clusters first, then they are placed, and then the tab order
// is linked. What the dialog hides comes after that, as placing a control also shows it, and the
// base frames for widening are kept last. Each call connects a further size handler, so the
// constructor calls it once.
void IPTCDialogWindow::LayOut() {
  IPTCFieldLayout layout;
  LoadCustomizedIPTCLayout(layout, m_stationeryPad ? kCustomizedIPTCStationerySettings : kCustomizedIPTCInfoSettings);
  ApplyLayoutToFieldClusters(m_clusters, layout);
  // The pad's second column starts at 482, which is 12 + 450 and a gap of 20. IPTC Info passes the
  // same point for both columns.
  m_firstField = LayOutFieldClusters(m_clusters, {12, 16}, m_stationeryPad ? IPTCClusterPoint{482, 16} : IPTCClusterPoint{12, 16});
  SetupFieldClusterKeyViewLoop(this, m_clusters);
  // What the dialog itself hides or disables stays so.
  for (auto& binding : m_texts) {
    Gtk::Widget* outer = binding->outer;
    // The state is changed in one direction only: a row hidden by the layout is not brought back
    // because its field is marked as shown.
    if (!binding->field->shown && outer) outer->hide();
    if (!binding->field->enabled) binding->view->set_sensitive(false);
  }
  for (auto& [combo, box] : m_combos) {
    if (!combo->shown) box->hide();
    if (!combo->enabled) box->set_sensitive(false);
  }
  m_fieldsBox->Bind();
  for (auto& control : m_controls) control->KeepLaidOutFrame();
  // The column takes the width the window gives the fields, after each change of it.
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(GetOutlet("fieldsScroller")))
    scroller->signal_size_allocate().connect([this, scroller](Gtk::Allocation& allocation) {
      int available = allocation.get_width() - 4;
      if (Gtk::Scrollbar* bar = scroller->get_vscrollbar(); bar && bar->get_visible())
        available -= bar->get_allocated_width();
      // Widening the column causes another allocation. It has the same width as before, so it ends
      // here and the two do not call each other without end.
      if (available == m_availableWidth) return;
      m_availableWidth = available;
      // While the window is dragged larger, a newer width replaces the waiting call. The callback
      // reads the member and so works with the latest width.
      m_widen.disconnect();
      // Sizes change after the allocation, never inside it.
      m_widen = Glib::signal_idle().connect([this] {
        WidenColumn(m_availableWidth);
        return false;
      });
    });
}

// Called back while LayOut links the clusters. The key is the focus widget because that is what
// the window reports as focused when Tab is pressed. A second link for the same widget is logged
// and replaces the first.
void IPTCDialogWindow::SetupNextResponder(IPTCClusterControl* next, IPTCClusterControl* responder) {
  Gtk::Widget* key = &static_cast<Control*>(responder)->FocusWidget();
  Gtk::Widget*& slot = m_nextResponders[key];
  if (slot) SKLog("responder already has a next responder");
  slot = &static_cast<Control*>(next)->FocusWidget();
}

void IPTCDialogWindow::SetupPreviousResponder(IPTCClusterControl* previous, IPTCClusterControl* responder) {
  Gtk::Widget* key = &static_cast<Control*>(responder)->FocusWidget();
  Gtk::Widget*& slot = m_prevResponders[key];
  if (slot) SKLog("responder already has a previous responder");
  slot = &static_cast<Control*>(previous)->FocusWidget();
}

// Null means that the widget has no link in this direction, for example because nothing or a
// button outside the clusters has the focus; OnKeyPress then leaves Tab to GTK.
Gtk::Widget* IPTCDialogWindow::TabTarget(Gtk::Widget* from, bool backwards) const {
  const auto& map = backwards ? m_prevResponders : m_nextResponders;
  auto it = map.find(from);
  return it == map.end() ? nullptr : it->second;
}

bool IPTCDialogWindow::OnKeyPress(GdkEventKey* event) {
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab) {
    // Shift+Tab can arrive as its own key value or as Tab with the Shift bit, so both are tested.
    // With Control or Alt held the key is passed on.
    const bool backwards = event->keyval == GDK_KEY_ISO_Left_Tab || (mods & GDK_SHIFT_MASK);
    if (mods & ~GDK_SHIFT_MASK) return false;
    Gtk::Widget* target = TabTarget(GetWindow()->get_focus(), backwards);
    if (!target) return false;
    target->grab_focus();
    // The whole text is selected, so typing replaces the value.
    if (auto* view = dynamic_cast<SKTextView*>(target)) view->SelectText();
    IPTCFieldsBox::MakeViewVisible(target);
    return true;
  }
  // Without Control the key belongs to the focused widget and has to go on to it, or typing in the
  // fields would stop.
  if (!(mods & GDK_CONTROL_MASK)) return false;
  // With Shift held the key value of S is the capital letter. It is compared in lower case, and
  // Shift separately, which is why AddKey stores the key in lower case too.
  const guint key = gdk_keyval_to_lower(event->keyval);
  const bool shift = (mods & GDK_SHIFT_MASK) != 0;
  for (const KeyAction& action : m_keys)
    if (action.keyval == key && action.shift == shift) {
      RunAction(action.action);
      return true;
    }
  return false;
}

// The shortcut works with Control held, which is not stored. If the same combination is added
// twice, the earlier entry is used, as the search stops at the first match.
void IPTCDialogWindow::AddKey(unsigned keyval, bool shift, std::function<void()> action) {
  m_keys.push_back({gdk_keyval_to_lower(keyval), shift, std::move(action)});
}

Gtk::Button* IPTCDialogWindow::AddButton(const std::string& label, std::function<void()> action) {
  auto* row = dynamic_cast<Gtk::Box*>(GetOutlet("extraButtons"));
  // A frame without this row gives null and the action is not connected, so callers have to test
  // the result.
  if (!row) return nullptr;
  auto* button = Gtk::manage(new Gtk::Button(label));
  button->signal_clicked().connect([this, action = std::move(action)] { RunAction(action); });
  row->pack_start(*button, false, false);
  button->show();
  return button;
}

// The common path for actions that change the dialog. The widgets need not be read first, since
// the change handlers have already stored each edit in its field. An empty action still refreshes
// the window, and afterAction runs last, when the widgets show the new values.
void IPTCDialogWindow::RunAction(const std::function<void()>& action) {
  if (action) action();
  ShowDialogValues();
  if (afterAction) afterAction();
}

// Also runs when ShowText writes a value as a user edit. The text is stored before OnFieldEdited
// so that the dialog sees the new value, and the sync follows so that a box it ticks appears at
// once.
void IPTCDialogWindow::TextChanged(TextBinding& binding) {
  if (m_filling) return;
  binding.field->text = binding.view->StringValue();
  m_userEdited.insert(binding.field);
  // The pad ticks the row's apply box.
  m_dialog.OnFieldEdited(binding.field);
  SyncBoundControls();
}

void IPTCDialogWindow::ShowText(TextBinding& binding, bool asUserEdit) {
  const std::string shown = Shown(binding.field->text);
  // Equal text is left alone, which keeps cursor and selection. The comparison uses the repaired
  // text: compared with its raw bytes, a field that is not valid UTF-8 would differ from its view
  // at every refresh and be written again.
  if (binding.view->StringValue() == shown) return;
  if (asUserEdit) {
    // m_filling stays clear here on purpose: the change signal then runs TextChanged, and a value
    // chosen from a menu counts as edited just like a typed one.
    binding.view->SetStringValue(shown);
    return;
  }
  m_filling = true;
  binding.view->SetStringValueNoUndo(shown);
  m_filling = false;
}

void IPTCDialogWindow::ShowTable(TableBinding& binding) {
  // The flag is a plain bool that is cleared at the end, so one filling function must not be
  // called inside another; the outer one would go on with the handlers active.
  m_filling = true;
  // Rows go in before the selection, as the selected indexes refer to the new rows.
  if (binding.view->items() != binding.table->rows) binding.view->setItems(binding.table->rows);
  std::vector<size_t> selected;
  // Indexes past the end are left out: with three rows and 1 and 3 selected, only 1 is passed to
  // the view. The field's own set is not changed.
  for (size_t r : binding.table->selectedRows)
    if (r < binding.table->rows.size()) selected.push_back(r);
  if (binding.view->SelectedRows() != selected) binding.view->SelectRows(selected);
  m_filling = false;
}

// Shows one control after a menu changed it. Text goes in as a user edit, unlike in
// ShowDialogValues, which shows what the dialog itself has set.
void IPTCDialogWindow::ShowValue(CIPTCControl& control) {
  for (auto& binding : m_texts)
    if (binding->field == &control) ShowText(*binding, true);
  for (auto& binding : m_tables)
    if (binding->table == &control) ShowTable(*binding);
  for (auto& [combo, box] : m_combos) {
    if (combo != &control) continue;
    // remove_all can raise the changed signal with no active row. Without the flag the handler
    // would store -1 as the selection before set_active reads it.
    m_filling = true;
    box->remove_all();
    for (const std::string& item : combo->items) box->append(Shown(item));
    box->set_active(combo->selection);
    m_filling = false;
  }
}

// Brings checks, buttons and dates in line with the dialog. It runs on every tick, so checks,
// titles and dates are written only where they differ. Texts, tables and combos are left to
// ShowDialogValues.
void IPTCDialogWindow::SyncBoundControls() {
  m_filling = true;
  for (auto& [check, box] : m_checks) {
    if (box->get_active() != check->checked) box->set_active(check->checked);
    box->set_sensitive(check->enabled);
  }
  for (auto& [widget, button] : m_buttons) {
    // An empty title means that the widget keeps the label it has.
    if (!button->title.empty() && widget->get_label() != button->title) widget->set_label(button->title);
    widget->set_sensitive(button->enabled);
    widget->set_visible(button->shown);
  }
  for (auto& [date, picker] : m_dates) {
    const VTDateTime& v = date->value;
    // A photo with a date but no time shows an empty time picker instead of midnight, while a date
    // picker bound to the same kind of value shows the date as usual. Without hasDate neither
    // branch runs and the picker keeps what it shows.
    const bool noTime = v.dateOnly && picker->GetElements() == SKDatePicker::Elements::kHourMinuteSecond;
    if (date->hasDate && noTime) {
      if (!picker->IsBlank()) picker->ShowBlank();
    } else if (date->hasDate) {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
      picker->GetDateValue(y, mo, d, h, mi, se);
      // A blank picker is set even if its numbers happen to match, as otherwise it would stay
      // blank.
      if (picker->IsBlank() || y != v.year || mo != v.month || d != v.day || h != v.hour || mi != v.minute ||
          se != v.second)
        picker->SetDateValue(v.year, v.month, v.day, v.hour, v.minute, v.second);
    }
    picker->set_sensitive(date->enabled);
  }
  m_filling = false;
}

void IPTCDialogWindow::BindDate(SKDatePicker& picker, CIPTCDateField& date) {
  m_dates[&date] = &picker;
  picker.signal_value_changed().connect([this, &picker, &date] {
    if (m_filling) return;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    picker.GetDateValue(y, mo, d, h, mi, se);
    // All six parts are stored, whichever the picker shows. For a time picker dateOnly is cleared
    // as well, or the next sync would blank the time just entered.
    date.value.year = y;
    date.value.month = mo;
    date.value.day = d;
    date.value.hour = h;
    date.value.minute = mi;
    date.value.second = se;
    // A time typed is the photo's time from now on.
    if (picker.GetElements() == SKDatePicker::Elements::kHourMinuteSecond) date.value.dateOnly = false;
    date.hasDate = true;
    // The hook is called directly and not through RunAction, so a step in a picker does not refill
    // the whole window.
    if (afterAction) afterAction();
  });
  SyncBoundControls();
}

void IPTCDialogWindow::ShowDialogValues() {
  SyncBoundControls();
  for (auto& binding : m_texts) ShowText(*binding, false);
  for (auto& binding : m_tables) ShowTable(*binding);
  for (auto& [combo, box] : m_combos) {
    m_filling = true;
    // A different number of items is taken as the sign of a new list. With the same number the
    // entries stay and just the selection is set; ShowValue is the one that rebuilds them in any
    // case.
    if (box->get_model()->children().size() != combo->items.size()) {
      box->remove_all();
      for (const std::string& item : combo->items) box->append(Shown(item));
    }
    box->set_active(combo->selection);
    m_filling = false;
  }
}

// Compares with the view and not the outer widget, since the view holds the keyboard focus. Null
// when a combo, a table or a button has it.
CIPTCEditField* IPTCDialogWindow::FocusedField() const {
  Gtk::Widget* focus = GetWindow() ? GetWindow()->get_focus() : nullptr;
  for (const auto& binding : m_texts)
    if (binding->view == focus) return binding->field;
  return nullptr;
}

SKTextView* IPTCDialogWindow::TextViewOf(const CIPTCEditField& field) const {
  for (const auto& binding : m_texts)
    if (binding->field == &field) return binding->view;
  return nullptr;
}

Gtk::Widget* IPTCDialogWindow::OuterOf(const CIPTCEditField& field) const {
  for (const auto& binding : m_texts)
    if (binding->field == &field) return binding->outer;
  return nullptr;
}

Gtk::ComboBoxText* IPTCDialogWindow::ComboOf(const CIPTCComboField& combo) const {
  auto it = m_combos.find(&combo);
  return it == m_combos.end() ? nullptr : it->second;
}

Gtk::TreeView* IPTCDialogWindow::TableViewOf(const CIPTCTableField& table) const {
  for (const auto& binding : m_tables)
    if (binding->table == &table) return binding->view;
  return nullptr;
}

PopupMenuButton* IPTCDialogWindow::PopupButton(uint32_t controlID) const {
  auto it = m_popupButtons.find(controlID);
  return it == m_popupButtons.end() ? nullptr : it->second->Native();
}

std::vector<PopupMenuItem>* IPTCDialogWindow::GetPopupMenuItems(uint32_t commandID) {
  return m_popups.GetPopupMenuItems(commandID);
}

void IPTCDialogWindow::OnPopupMenuCommand(uint32_t commandID, int index) {
  m_popups.OnPopupMenuCommand(commandID, index);
  // The popups report changed values through valueChanged, so only the checks, buttons and dates,
  // for instance an apply box ticked by the change, remain to be brought up to date.
  SyncBoundControls();
  if (afterAction) afterAction();
}

// Asks for the same two dictionaries as SetUpSpellChecking; the order differs, but only whether
// one exists counts here.
bool IPTCDialogWindow::CaptionSpellCheckingAvailable() {
  return gspell_language_lookup("en_US") || gspell_language_get_default();
}

void IPTCDialogWindow::SetUpSpellChecking() {
  SKTextView* caption = TextViewOf(m_dialog.m_captionEdit);
  if (!caption) return;
  const GspellLanguage* language = gspell_language_get_default();
  if (!language) language = gspell_language_lookup("en_US");
  if (!language) {
    SKLog("No spelling dictionary is installed; the caption is not spell-checked");
    return;
  }
  GspellChecker* checker = gspell_checker_new(language);
  GspellTextBuffer* buffer = gspell_text_buffer_get_from_gtk_text_buffer(caption->get_buffer()->gobj());
  gspell_text_buffer_set_spell_checker(buffer, checker);
  // The buffer holds its own reference to the checker, so the one from its creation is given back.
  g_object_unref(checker);
}

// The setting is read each time the caption gets the focus, so a change in the preferences takes
// effect without opening the window again. A caption without a checker, as when no dictionary is
// installed, is left alone.
void IPTCDialogWindow::FocusInCaption() {
  SKTextView* caption = TextViewOf(m_dialog.m_captionEdit);
  if (!caption) return;
  GspellTextBuffer* buffer = gspell_text_buffer_get_from_gtk_text_buffer(caption->get_buffer()->gobj());
  if (!gspell_text_buffer_get_spell_checker(buffer)) return;
  GspellTextView* view = gspell_text_view_get_from_gtk_text_view(caption->gobj());
  gspell_text_view_set_inline_spell_checking(view, GetIPTCXMPGroupSettings().spellCheckCaption);
}

int IPTCDialogWindow::RunModal() {
  Gtk::Window* window = GetWindow();
  if (!window) return 2;
  // The code for cancel is the default, so a loop that ends without EndDialog counts as cancelled.
  m_endCode = 2;
  // IPTC Info opens with the caption ready for typing, the pad at its first field:
  // set before the window shows, so that keys typed at once reach it, and again
  // once shown, as GTK may give a window that maps the first widget of its chain.
  auto focusFirst = [this] {
    Gtk::Widget* first = nullptr;
    SKTextView* caption = TextViewOf(m_dialog.m_captionEdit);
    if (caption && !m_stationeryPad && caption->get_visible())
      first = caption;
    else if (m_firstField)
      first = &static_cast<Control*>(m_firstField)->FocusWidget();
    if (!first) return;
    // On the second run the focus is normally already there. Then nothing is selected, so
    // characters typed in the meantime are not replaced by the next key.
    if (GetWindow()->get_focus() != first) {
      first->grab_focus();
      if (auto* view = dynamic_cast<SKTextView*>(first)) view->SelectText();
    }
    if (first == caption) FocusInCaption();
  };
  focusFirst();
  sigc::connection focus = Glib::signal_idle().connect([focusFirst] {
    focusFirst();
    return false;
  });
  // The dialog's timer: its first tick sets the control states once the window is
  // up; the later ones follow the keys held (titles) and the dialog's state.
  bool first = true;
  // The callback refers to the local `first`, so it has to be disconnected before this function
  // returns.
  sigc::connection tick = Glib::signal_timeout().connect(
      [this, &first] {
        m_dialog.OnTimer(1);
        if (first) ShowDialogValues();
        first = false;
        SyncBoundControls();
        if (onTick) onTick();
        return true;
      },
      100);
  // The window that was current is put back after the loop, so a window run from within another
  // one leaves the outer one current.
  m_outer = gCurrentWindow;
  gCurrentWindow = this;
  SKModal::RunForWindow(*window);
  gCurrentWindow = m_outer;
  // A window that ends at once must not be focused after it has gone.
  focus.disconnect();
  tick.disconnect();
  return m_endCode;
}

// The code is stored before the loop is stopped, as RunModal returns it from there. Frame and size
// are saved while the window is still shown, and hiding comes last.
void IPTCDialogWindow::EndDialog(int code) {
  m_endCode = code;
  SaveFrame();
  if (m_position) m_position->SaveWindowSize();
  if (Gtk::Window* window = GetWindow()) {
    SKModal::Abort(window);
    window->hide();
  }
}

// With a hook set, the window does not close by itself: the hook decides, and has to call
// EndDialog to close it. Without one, OK ends with 1 and Cancel below with 2.
void IPTCDialogWindow::OnBnClickedOk() {
  if (onOK)
    RunAction(onOK);
  else
    EndDialog(1);
}

void IPTCDialogWindow::OnBnClickedCancel() {
  if (onCancel)
    RunAction(onCancel);
  else
    EndDialog(2);
}

// A window that cannot be loaded gives 2, the same as Cancel, after a message to the user. The
// set-up hook runs on the finished window, so the buttons, keys and callbacks it adds are in place
// before the first event of the modal loop.
int RunIPTCDialogWindow(CIPTCBaseDialog& dialog, bool stationeryPad) {
  auto window = std::make_unique<IPTCDialogWindow>(dialog, stationeryPad);
  if (!window->Loaded()) {
    SKLog("IPTC dialog window: the window could not be loaded");
    AppUtils::MessageBox(kIPTCWindowOpenError, MB_OK, 0);
    return 2;
  }
  if (gWindowSetUp) gWindowSetUp(*window);
  return window->RunModal();
}
