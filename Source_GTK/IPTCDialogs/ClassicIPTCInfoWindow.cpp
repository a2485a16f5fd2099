/*
 * Runs the modal classic IPTC Info form by copying values back and forth between its GTK widgets
 * and a CIPTCClassicInfo that holds the actual state. The constructor ties each layout field to an
 * editor of the dialog; after that, button actions and a 100 ms timer follow one cycle: read the
 * widgets, let the dialog act, show its values again, and end if the dialog has ended. Urgency and
 * date changes go to the dialog from their own signals instead. Two flags, m_filling and
 * m_filteringCode, keep signals raised by the code's own writes from being taken for user input.
 */
#include "Source_GTK/IPTCDialogs/ClassicIPTCInfoWindow.h"

#include <glibmm/main.h>
#include <gspell/gspell.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// The window whose modal loop is innermost. RunModal saves the previous value in m_outer and puts
// it back, so nested windows unwind in order.
ClassicIPTCInfoWindow* gCurrent = nullptr;

// Uses the default language, then en_US; with neither installed the caption simply stays
// unchecked. The preference is read once here, so a later change does not reach a window that is
// already built.
void SetUpCaptionSpelling(Gtk::TextView& caption) {
  const GspellLanguage* language = gspell_language_get_default();
  if (!language) language = gspell_language_lookup("en_US");
  if (!language) {
    SKLog("No spelling dictionary is installed; the caption is not spell-checked");
    return;
  }
  GspellChecker* checker = gspell_checker_new(language);
  gspell_text_buffer_set_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(caption.get_buffer()->gobj()),
                                       checker);
  // The text buffer holds its own reference to the checker, so the one from gspell_checker_new is
  // dropped here; keeping it would leak a checker per window.
  g_object_unref(checker);
  gspell_text_view_set_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(caption.gobj()),
                                             GetIPTCXMPGroupSettings().spellCheckCaption);
}

void SelectAll(Gtk::Widget* widget) {
  if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) {
    auto buffer = view->get_buffer();
    buffer->select_range(buffer->begin(), buffer->end());
  } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
    // An end of -1 stands for the end of the text, whatever its length.
    entry->select_region(0, -1);
  }
}

}  // namespace

// One field: its editor in the dialog and its widget (an entry, a text view, or the
// country code's combo with its entry).
struct ClassicIPTCInfoWindow::Binding {
  // Points into the dialog object, which therefore has to outlive the window. In a stored binding
  // exactly one of entry and view is set, and Text and Show rely on that: with no entry they use
  // the view unchecked.
  CIPTCEditField* field = nullptr;
  Gtk::Entry* entry = nullptr;
  Gtk::TextView* view = nullptr;
  Gtk::Widget* widget = nullptr;  // what Tab moves to
  std::string Text() const { return entry ? std::string(entry->get_text()) : std::string(view->get_buffer()->get_text()); }
  void Show(const std::string& text) {
    // Equal text is left alone, because setting it would disturb the cursor and selection, and the
    // timer calls this ten times a second while the user types.
    if (Text() == text) return;
    if (entry)
      entry->set_text(text);
    else
      view->get_buffer()->set_text(text);
  }
};

class ClassicIPTCInfoWindow::Position : public CWindowPosition {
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

// Returns early when the layout gave no window, leaving m_fields empty; RunModal and
// RunClassicIPTCInfoWindow test for that window again before using it.
ClassicIPTCInfoWindow::ClassicIPTCInfoWindow(CIPTCClassicInfo& dialog)
    : SKWindowController("classicIPTCInfo"), m_dialog(dialog) {
  Gtk::Window* window = GetWindow();
  if (!window) return;
  const bool military = dialog.IsMilitary();
  for (const ClassicIPTCField& field : ClassicIPTCFields()) {
    Gtk::Widget* widget = GetOutlet(field.widgetID);
    if (military && field.absentInMilitary) {
      // The military form has no such field.
      if (widget) (field.multiLine ? GetOutlet(std::string(field.widgetID) + "Frame") : widget)->hide();
      if (Gtk::Widget* label = GetOutlet(std::string(field.widgetID) + "Label")) label->hide();
      continue;
    }
    auto binding = std::make_unique<Binding>();
    binding->field = &(dialog.*field.edit);
    if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      m_countryCode = combo;
      binding->entry = combo->get_entry();
      // The combo's inner entry is bound, not the combo, since the entry is what takes the
      // keyboard focus and receives the Tab key.
      binding->widget = combo->get_entry();
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      binding->entry = entry;
      binding->widget = entry;
    } else if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) {
      binding->view = view;
      binding->widget = view;
    }
    if (!binding->widget) {
      SKLog("classic IPTC Info: the layout lacks %s", field.widgetID);
      continue;
    }
    Gtk::Widget* target = binding->widget;
    // Connected to run before the widget's own handler; otherwise a text view would insert a tab
    // character before OnFieldKey saw the key.
    target->signal_key_press_event().connect(
        [this, target](GdkEventKey* event) { return OnFieldKey(event, target); }, false);
    m_widgetIDs[target] = field.widgetID;
    m_fields[field.widgetID] = std::move(binding);
  }
  if (m_countryCode) {
    for (const std::string& code : ClassicIPTCCountryCodes()) m_countryCode->append(code);
    m_countryCode->get_entry()->signal_changed().connect([this] { CountryCodeChanged(); });
  }
  if (auto* caption = dynamic_cast<Gtk::TextView*>(GetOutlet("m_captionEdit"))) SetUpCaptionSpelling(*caption);
  m_urgency = dynamic_cast<Gtk::ComboBoxText*>(GetOutlet("m_urgencyCombobox"));
  if (m_urgency) {
    for (const std::string& item : dialog.m_urgencyCombobox.items) m_urgency->append(item);
    // set_active in ShowValues raises this signal too; the m_filling test keeps that from being
    // written back as a user's choice.
    m_urgency->signal_changed().connect([this] {
      if (!m_filling) m_dialog.m_urgencyCombobox.SetCurSel(m_urgency->get_active_row_number());
    });
  }
  if (auto* box = dynamic_cast<Gtk::Box*>(GetOutlet("dateBox"))) {
    m_datePicker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kYearMonthDay));
    m_timePicker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kHourMinuteSecond));
    box->pack_start(*m_datePicker, false, false);
    box->pack_start(*m_timePicker, false, false);
    box->show_all();
    // Each picker writes all six parts of its own CIPTCDateField, including those it does not
    // display. Any user change also sets hasDate, so a field that had no date gains one.
    auto bind = [this](SKDatePicker* picker, CIPTCDateField& date) {
      picker->signal_value_changed().connect([this, picker, &date] {
        if (m_filling) return;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
        picker->GetDateValue(y, mo, d, h, mi, se);
        date.value.year = y;
        date.value.month = mo;
        date.value.day = d;
        date.value.hour = h;
        date.value.minute = mi;
        date.value.second = se;
        date.hasDate = true;
      });
    };
    bind(m_datePicker, dialog.m_dateControl);
    bind(m_timePicker, dialog.m_timeControl);
  }
  ConnectButton("m_prevButton", [this] { m_dialog.OnBnClickedIptcPrevButton(); });
  ConnectButton("m_saveAndPrevButton", [this] { m_dialog.OnBnClickedIptcSavePrevButton(); });
  ConnectButton("m_saveAndNextButton", [this] { m_dialog.OnBnClickedIptcSaveNextButton(); });
  ConnectButton("m_nextButton", [this] { m_dialog.OnBnClickedIptcNextButton(); });
  ConnectButton("m_loadButton", [this] { m_dialog.LoadMetadataFile(); });
  ConnectButton("m_saveButton", [this] { m_dialog.SaveMetadataFile(); });
  // The clock is read once and the result copied to the time field, so the two cannot fall on
  // different sides of midnight. The pickers follow when RunAction shows the values.
  ConnectButton("m_dateTodayButton", [this] {
    m_dialog.m_dateControl.value.SetToNow();
    m_dialog.m_dateControl.hasDate = true;
    m_dialog.m_timeControl.value = m_dialog.m_dateControl.value;
    m_dialog.m_timeControl.hasDate = true;
  });
  ConnectButton("m_copyButton", [this] { m_dialog.OnBnClickedIptcCopyButton(); });
  ConnectButton("m_pasteButton", [this] { m_dialog.OnBnClickedIptcPasteButton(); });
  ConnectButton("m_copyFromStationeryButton", [this] { m_dialog.OnBnClickedCopyFromStationery(); });
  ConnectButton("m_clearButton", [this] {
    if (AppUtils::IsOptionKeyDown())
      RunClassicClearChooser(false, m_dialog.IsMilitary());
    else
      m_dialog.ClearFields();
  });
  // A GTK button emits clicked for the primary button only, so the right button (3) is caught at
  // the press. Returning true ends the handling there; other buttons return false and go on to the
  // normal click. This path does not pass through RunAction.
  if (auto* clear = GetOutlet("m_clearButton"))
    clear->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          if (event->button != 3) return false;
          RunClassicClearChooser(false, m_dialog.IsMilitary());
          return true;
        },
        false);
  // With colour class and urgency kept in step by the preference, the urgency controls are hidden
  // but stay bound, so ShowValues still updates them.
  if (GetGeneralSettings().synchColorClassAndUrgency) {
    if (Gtk::Widget* label = GetOutlet("m_urgencyStatic")) label->hide();
    if (m_urgency) m_urgency->hide();
  }
  SKTheme::skinWindow(*window);
}

ClassicIPTCInfoWindow::~ClassicIPTCInfoWindow() = default;

ClassicIPTCInfoWindow* ClassicIPTCInfoWindow::Current() { return gCurrent; }

Gtk::Widget* ClassicIPTCInfoWindow::FieldWidget(const std::string& id) const {
  auto it = m_fields.find(id);
  return it == m_fields.end() ? nullptr : it->second->widget;
}

// The order is a ring. With 5 fields, forward from index 4 gives (4 + 1) % 5 = 0 and backwards
// from 0 gives (0 + 4) % 5 = 4; adding size - 1 avoids a negative step on an unsigned index. Null
// comes back for an unknown widget or a neighbour without a binding.
Gtk::Widget* ClassicIPTCInfoWindow::TabTarget(Gtk::Widget* from, bool backwards) const {
  auto it = m_widgetIDs.find(from);
  if (it == m_widgetIDs.end()) return nullptr;
  const std::vector<std::string> order = ClassicIPTCTabOrder(m_dialog.IsMilitary());
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == it->second) return FieldWidget(order[(i + (backwards ? order.size() - 1 : 1)) % order.size()]);
  return nullptr;
}

// An id the layout lacks, or one that is not a button, is passed over silently. Actions connected
// here run inside RunAction, so they see the text as typed and their results are shown.
void ClassicIPTCInfoWindow::ConnectButton(const char* id, std::function<void()> action) {
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet(id)))
    button->signal_clicked().connect([this, action = std::move(action)] { RunAction(action); });
}

// Shift-Tab usually arrives as ISO_Left_Tab, but may come as Tab with the Shift bit, so both count
// as backwards. Without a target the key is returned unhandled and GTK's own focus movement
// applies.
bool ClassicIPTCInfoWindow::OnFieldKey(GdkEventKey* event, Gtk::Widget* from) {
  const bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab;
  const bool backTab = event->keyval == GDK_KEY_ISO_Left_Tab || (tab && (event->state & GDK_SHIFT_MASK));
  if (!tab && !backTab) return false;
  Gtk::Widget* target = TabTarget(from, backTab);
  if (!target) return false;
  target->grab_focus();
  SelectAll(target);
  return true;
}

// Runs on every edit of the code, typed, pasted or picked from the list. Writing the filtered text
// back emits changed again, and m_filteringCode stops that inner call; the cursor then goes to the
// end because set_text resets it.
void ClassicIPTCInfoWindow::CountryCodeChanged() {
  if (m_filteringCode || !m_countryCode) return;
  Gtk::Entry* entry = m_countryCode->get_entry();
  const std::string text = entry->get_text();
  bool beep = false;
  const std::string kept = FilterCountryCodeText(text, &beep);
  if (kept != text) {
    m_filteringCode = true;
    entry->set_text(kept);
    entry->set_position(-1);
    m_filteringCode = false;
  }
  if (beep) SKBeep();
  if (!m_filling) m_dialog.m_countryCodeEdit.text = kept;
}

// Brings the widgets in line with the dialog, touching mostly what differs, since it runs on each
// timer tick. m_filling must stay set throughout, or the urgency and date signals would write
// half-updated values back.
void ClassicIPTCInfoWindow::ShowValues() {
  m_filling = true;
  for (auto& [id, binding] : m_fields) binding->Show(binding->field->text);
  if (m_urgency && m_urgency->get_active_row_number() != m_dialog.m_urgencyCombobox.GetCurSel())
    m_urgency->set_active(m_dialog.m_urgencyCombobox.GetCurSel());
  auto showDate = [](SKDatePicker* picker, const CIPTCDateField& date) {
    if (!picker) return;
    picker->set_sensitive(date.enabled);
    // Without a date the picker keeps whatever it displays; only its sensitivity follows the
    // dialog.
    if (!date.hasDate) return;
    const VTDateTime& v = date.value;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    picker->GetDateValue(y, mo, d, h, mi, se);
    if (y != v.year || mo != v.month || d != v.day || h != v.hour || mi != v.minute || se != v.second)
      picker->SetDateValue(v.year, v.month, v.day, v.hour, v.minute, v.second);
  };
  showDate(m_datePicker, m_dialog.m_dateControl);
  showDate(m_timePicker, m_dialog.m_timeControl);
  // The buttons whose enabled state the dialog controls. An empty title in the model keeps the
  // label from the layout.
  const std::pair<const char*, const CIPTCButton*> buttons[] = {
      {"m_prevButton", &m_dialog.m_prevButton},
      {"m_saveAndPrevButton", &m_dialog.m_saveAndPrevButton},
      {"m_saveAndNextButton", &m_dialog.m_saveAndNextButton},
      {"m_nextButton", &m_dialog.m_nextButton},
      {"m_pasteButton", &m_dialog.m_pasteButton},
      {"m_copyFromStationeryButton", &m_dialog.m_copyFromStationeryButton},
      {"tag_1", &m_dialog.m_okButton}};
  for (const auto& [id, model] : buttons)
    if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet(id))) {
      if (!model->title.empty() && button->get_label() != model->title) button->set_label(model->title);
      button->set_sensitive(model->enabled);
    }
  if (auto* clear = dynamic_cast<Gtk::Button*>(GetOutlet("m_clearButton")))
    if (clear->get_label() != m_dialog.m_clearButtonTitle) clear->set_label(m_dialog.m_clearButtonTitle);
  if (Gtk::Window* window = GetWindow())
    if (window->get_title() != m_dialog.GetWindowTitle() && !m_dialog.GetWindowTitle().empty())
      window->set_title(m_dialog.GetWindowTitle());
  m_filling = false;
}

// Covers the text fields only. It must run before the dialog acts, because ShowValues afterwards
// would overwrite typed text the dialog has not yet received.
void ClassicIPTCInfoWindow::ReadValues() {
  for (auto& [id, binding] : m_fields) {
    const std::string text = binding->Text();
    if (text != binding->field->text) binding->field->text = text;
  }
}

void ClassicIPTCInfoWindow::RunAction(const std::function<void()>& action) {
  ReadValues();
  action();
  AfterAction();
}

// The dialog does not close the window itself: it marks its modal state as ended, and this check,
// after each action or tick, turns that into EndDialog.
void ClassicIPTCInfoWindow::AfterAction() {
  ShowValues();
  if (m_dialog.m_modal.Ended()) EndDialog(m_dialog.m_modal.result);
}

void ClassicIPTCInfoWindow::OnBnClickedOk() {
  RunAction([this] { m_dialog.OnBnClickedOk(); });
}

void ClassicIPTCInfoWindow::OnBnClickedCancel() {
  RunAction([this] { m_dialog.OnBnClickedCancel(); });
}

// The position is stored while the window is still on screen, before it is hidden. The code goes
// into m_endCode because RunModal returns it only after its loop is over.
void ClassicIPTCInfoWindow::EndDialog(int code) {
  m_endCode = code;
  if (m_position) m_position->SaveWindowPosition();
  SaveFrame();
  if (Gtk::Window* window = GetWindow()) {
    SKModal::Abort(window);
    window->hide();
  }
}

int ClassicIPTCInfoWindow::RunModal() {
  Gtk::Window* window = GetWindow();
  if (!window) return 2;
  m_position = std::make_unique<Position>(*window, m_dialog.GetPositionName());
  m_position->RestoreWindowPosition();
  // Preset to Cancel, so a loop that finishes without EndDialog reports 2.
  m_endCode = 2;
  ShowValues();
  // Follows ShowValues, since filling the caption afterwards would lose the selection.
  if (Gtk::Widget* caption = FieldWidget("m_captionEdit")) {
    caption->grab_focus();
    SelectAll(caption);
  }
  // Returning true keeps the timer going. The lambda uses this window, so it is disconnected below
  // before RunModal returns and the window can be destroyed.
  sigc::connection tick = Glib::signal_timeout().connect(
      [this] {
        ReadValues();
        m_dialog.OnTimer(kIPTCInfoTimerID);
        AfterAction();
        return true;
      },
      100);
  m_outer = gCurrent;
  gCurrent = this;
  SKModal::RunForWindow(*window);
  gCurrent = m_outer;
  tick.disconnect();
  return m_endCode;
}

// A window that could not be built gives the same result as Cancel, so callers see 2 in both
// cases.
int RunClassicIPTCInfoWindow(CIPTCClassicInfo& dialog) {
  ClassicIPTCInfoWindow window(dialog);
  if (!window.GetWindow()) {
    SKLog("classic IPTC Info: the window could not be loaded");
    return 2;
  }
  return window.RunModal();
}
