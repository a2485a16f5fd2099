/*
 * Ties the classic IPTC Info and Stationery Pad forms to a dialog object that holds the values and
 * the logic. Widget signals carry edits into the dialog, and RunAction puts ReadValues before a
 * dialog call and AfterAction behind it, which shows the new values. While ShowValues writes to
 * the widgets, m_filling mutes their handlers, so the two directions do not feed each other. A
 * dialog ends by marking its m_modal; AfterAction notices that and closes the window. During
 * RunModal a 100 ms timer repeats the same cycle of read, act and show.
 */
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Source_GTK/Framework/SKWindowFrames.h"

#include <glibmm/main.h>
#include <gspell/gspell.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <tuple>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "IPTCDialogs/IPTCAutocomplete.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/IPTCDialogs/ClassicClearIPTCFieldsWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"

namespace {

// The window of the innermost RunModal in progress, null when there is none.
ClassicIPTCDialogWindow* gCurrent = nullptr;
// Called near the end of the constructor, so a hook set later does not reach windows already
// built.
ClassicIPTCDialogWindowExtension gExtension = nullptr;

// Index 0 is for IPTC Info and 1 for the pad; the tick in RunModal picks by m_pad.
constexpr uintptr_t kTimerID[2] = {kIPTCInfoTimerID, kIPTCStationeryPadTimerID};

// Tries the default language first, then en_US. With neither installed the caption stays a plain
// text view and the setting is not looked at.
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
  // The spell buffer holds its own reference to the checker, so the one from gspell_checker_new is
  // dropped here to avoid a leak.
  g_object_unref(checker);
  gspell_text_view_set_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(caption.gobj()),
                                             GetIPTCXMPGroupSettings().spellCheckCaption);
}

void SelectAll(Gtk::Widget* widget) {
  if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) {
    auto buffer = view->get_buffer();
    buffer->select_range(buffer->begin(), buffer->end());
  } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
    // An end of -1 means the end of the text.
    entry->select_region(0, -1);
  }
}

}  // namespace

// One field: its editor in the dialog and its widget (an entry, a text view, or the
// country code's combo with its entry).
struct ClassicIPTCDialogWindow::Binding {
  // Tracking stops before the members go, because the tracker was given a raw pointer to
  // focusEdit.
  ~Binding() {
    if (tracker) tracker->stopTracking();
  }
  CIPTCEditField* field = nullptr;
  // One of entry and view is set in every stored binding; BindFields drops a field that has
  // neither. Text and Show rely on this and take the view whenever entry is null.
  Gtk::Entry* entry = nullptr;
  Gtk::TextView* view = nullptr;
  Gtk::Widget* widget = nullptr;  // what Tab moves to
  // Completion from the field's own pick list (and code replacement) while typing.
  std::unique_ptr<CFocusEdit> focusEdit;
  std::unique_ptr<IPTCFieldAutocompleteHelper> helper;
  std::unique_ptr<SKEditChangeTracker> tracker;
  std::string Text() const {
    return entry ? std::string(entry->get_text()) : std::string(view->get_buffer()->get_text());
  }
  void Show(const std::string& text) {
    // ShowValues runs on every tick. Setting equal text again would move the cursor and drop the
    // selection while the user types.
    if (Text() == text) return;
    if (entry)
      entry->set_text(text);
    else
      view->get_buffer()->set_text(text);
  }
};

// Gives CWindowPosition the window and the name it works with; RunModal restores through it and
// EndDialog saves.
class ClassicIPTCDialogWindow::Position : public CWindowPosition {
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

// Exactly one of info and pad should be non-null: later code tests m_info or m_pad to tell the
// forms apart and uses the other without a check. Both are raw pointers and must outlive the
// window.
ClassicIPTCDialogWindow::ClassicIPTCDialogWindow(CIPTCClassicInfo* info, CIPTCClassicStationeryPad* pad)
    : SKWindowController(pad ? "classicIPTCStationeryPad" : "classicIPTCInfo"),
      m_info(info),
      m_pad(pad),
      m_dialog(pad ? static_cast<CIPTCBaseDialog*>(pad) : info),
      m_military(pad ? pad->IsMilitary() : info->IsMilitary()),
      m_positionName(pad ? pad->GetPositionName() : info->GetPositionName()),
      // One layout serves the classic and the military forms; each keeps its own frame.
      m_frameName(pad ? (m_military ? "IPTCStationeryPadMilitaryDialog" : "IPTCClassicStationeryPadDialog")
                      : (m_military ? "IPTCInfoMilitaryDialog" : "IPTCClassicInfoDialog")) {
  Gtk::Window* window = GetWindow();
  if (!window) return;
  // BindFields must come before AddPopupButtons, which walks the m_fields map filled here.
  BindFields();
  BindBoxes();
  BindDates();
  AddPopupButtons();
  if (m_info) AddPhotoRow();
  if (auto* load = GetOutlet("m_loadButton"))
    if (auto* row = dynamic_cast<Gtk::Box*>(load->get_parent())) {
      m_frameButtons = std::make_unique<IPTCDialogFrameButtons>(
          *m_dialog, *window, [this](const std::function<void()>& action) { RunAction(action); });
      m_frameButtons->AddTo(*row, GetOutlet("m_clearButton"));
    }
  ConnectButton("m_loadButton", [this] { m_dialog->LoadMetadataFile(); });
  ConnectButton("m_saveButton", [this] { m_dialog->SaveMetadataFile(); });
  ConnectButton("m_dateTodayButton", [this] {
    // The time control gets a copy of the whole value, so the date and time pickers show the same
    // moment.
    m_dialog->m_dateControl.value.SetToNow();
    m_dialog->m_dateControl.hasDate = true;
    if (m_info) m_info->m_timeControl = m_dialog->m_dateControl;
  });
  ConnectButton("m_clearButton", [this] {
    // A click with the Option key down opens the chooser of fields to clear instead of clearing.
    if (AppUtils::IsOptionKeyDown())
      RunClassicClearIPTCFieldsChooser(m_pad != nullptr, m_military);
    else
      m_dialog->ClearFields();
  });
  if (auto* clear = GetOutlet("m_clearButton"))
    clear->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          // Button 3 is the secondary button. The handler is connected to run before the button's
          // own (the false below), and returning true keeps the press from going further.
          if (event->button != 3) return false;
          RunClassicClearIPTCFieldsChooser(m_pad != nullptr, m_military);
          return true;
        },
        false);
  if (m_info) {
    ConnectButton("m_prevButton", [this] { m_info->OnBnClickedIptcPrevButton(); });
    ConnectButton("m_saveAndPrevButton", [this] { m_info->OnBnClickedIptcSavePrevButton(); });
    ConnectButton("m_saveAndNextButton", [this] { m_info->OnBnClickedIptcSaveNextButton(); });
    ConnectButton("m_nextButton", [this] { m_info->OnBnClickedIptcNextButton(); });
    ConnectButton("m_copyButton", [this] { m_info->OnBnClickedIptcCopyButton(); });
    ConnectButton("m_pasteButton", [this] { m_info->OnBnClickedIptcPasteButton(); });
    ConnectButton("m_copyFromStationeryButton", [this] { m_info->OnBnClickedCopyFromStationery(); });
  } else {
    ConnectButton("m_applyToSelectedButton", [this] { m_pad->OnBnClickedApplyToSelected(); });
  }
  if (GetGeneralSettings().synchColorClassAndUrgency)
    for (const char* id : {"m_urgencyStatic", "m_urgencyCombobox", "m_urgencyCheckbox"})
      if (Gtk::Widget* widget = GetOutlet(id)) widget->hide();
  // Runs once all fields, boxes and buttons are bound, and before skinning, so widgets the hook
  // adds to the window are there when the skin is applied.
  if (gExtension) gExtension(*this);
  SKTheme::skinWindow(*window);
}

void SetClassicIPTCDialogWindowExtension(ClassicIPTCDialogWindowExtension extension) { gExtension = extension; }

// Defined here because Binding and Position are complete types only in this file, and destroying
// the pointers that own them needs that.
ClassicIPTCDialogWindow::~ClassicIPTCDialogWindow() = default;

// Creates one Binding per field of the table and stores it under the widget's ID. A field skipped
// here is absent from m_fields, so ShowValues and ReadValues pass over it and FieldWidget returns
// null for it.
void ClassicIPTCDialogWindow::BindFields() {
  for (const ClassicIPTCField& field : ClassicIPTCFields()) {
    Gtk::Widget* widget = GetOutlet(field.widgetID);
    if (m_military && field.absentInMilitary) {
      // The military forms have no such field.
      for (const std::string& id : {std::string(field.widgetID) + "Frame", std::string(field.widgetID) + "Label",
                                    std::string(field.widgetID), std::string(field.applyBoxID)})
        if (Gtk::Widget* part = GetOutlet(id)) part->hide();
      continue;
    }
    auto binding = std::make_unique<Binding>();
    // field.edit is a pointer to member, so the binding points straight at the editor inside the
    // dialog and not at a copy.
    binding->field = &(m_dialog->*field.edit);
    if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      m_countryCode = combo;
      binding->entry = combo->get_entry();
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      binding->entry = entry;
    } else if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) {
      binding->view = view;
    }
    binding->widget = binding->entry ? static_cast<Gtk::Widget*>(binding->entry) : binding->view;
    if (!binding->widget) {
      SKLog("classic IPTC dialog: the layout lacks %s", field.widgetID);
      continue;
    }
    Gtk::Widget* target = binding->widget;
    // Connected ahead of the widget's own handler; otherwise a text view would insert a tab
    // character before OnFieldKey could move the focus.
    target->signal_key_press_event().connect(
        [this, target](GdkEventKey* event) { return OnFieldKey(event, target); }, false);
    Binding* bound = binding.get();
    // The country code's entry is left out because CountryCodeChanged, connected below, filters
    // its text first. Until the combo has been met, m_countryCode is null and no entry matches it.
    if (bound->entry && bound->entry != (m_countryCode ? m_countryCode->get_entry() : nullptr))
      bound->entry->signal_changed().connect([this, bound] { FieldChanged(*bound); });
    else if (bound->view)
      bound->view->get_buffer()->signal_changed().connect([this, bound] { FieldChanged(*bound); });
    const bool countryCode = m_countryCode && bound->entry == m_countryCode->get_entry();
    if (!bound->field->autocompleteKey.empty() && !countryCode) {
      bound->helper = std::make_unique<IPTCFieldAutocompleteHelper>(bound->field->autocompleteKey);
      bound->focusEdit = std::make_unique<CFocusEdit>();
      bound->focusEdit->Attach(SKNativeObject(target));
      bound->focusEdit->EnableAutocomplete(nullptr, bound->helper.get(), bound->field->autocompleteKey.c_str());
      bound->tracker = std::make_unique<SKEditChangeTracker>(*target, bound->focusEdit.get(), nullptr);
    }
    // The way back from widget to ID, which TabTarget needs to find its place in the tab order.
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
    // Rows are added in the order of the dialog's items, so the active row number serves directly
    // as the index for SetCurSel.
    for (const std::string& item : m_dialog->m_urgencyCombobox.items) m_urgency->append(item);
    m_urgency->signal_changed().connect([this] {
      if (m_filling) return;
      m_dialog->m_urgencyCombobox.SetCurSel(m_urgency->get_active_row_number());
      if (m_pad) RunAction([this] { m_pad->OnChangeUrgencyCombo(); });
    });
  }
}

// Pairs each apply or merge box of the pad with its check field. IPTC Info returns at once, so
// m_boxes stays empty there and Box returns null.
void ClassicIPTCDialogWindow::BindBoxes() {
  if (!m_pad) return;
  std::vector<std::pair<std::string, CIPTCCheckField*>> boxes;
  for (const ClassicIPTCField& field : ClassicIPTCFields())
    if (!(m_military && field.absentInMilitary)) boxes.emplace_back(field.applyBoxID, m_pad->ApplyBox(field.padIdentifier));
  boxes.emplace_back("m_urgencyCheckbox", m_pad->ApplyBox("Urgency"));
  boxes.emplace_back("m_dateCheckbox", m_pad->ApplyBox("Date"));
  boxes.emplace_back("m_addCaptionCheckbox", &m_pad->m_captionMergeBox);
  boxes.emplace_back("m_addKeywordsCheck", m_pad->MergeBox("Keywords"));
  boxes.emplace_back("m_addCaptionWritersCheck", m_pad->MergeBox("Description Writers"));
  for (auto& [id, check] : boxes) {
    auto* box = dynamic_cast<Gtk::CheckButton*>(GetOutlet(id));
    if (!box || !check) {
      SKLog("classic IPTC pad: no box %s", id.c_str());
      continue;
    }
    // The init capture copies the pointer; C++17 does not allow a lambda to capture a structured
    // binding by name.
    box->signal_toggled().connect([this, box, check = check] {
      if (!m_filling) check->SetCheck(box->get_active() ? 1 : 0);
    });
    m_boxes.emplace_back(box, check);
  }
}

void ClassicIPTCDialogWindow::BindDates() {
  auto* box = dynamic_cast<Gtk::Box*>(GetOutlet("dateBox"));
  if (!box) return;
  // Gtk::manage hands the picker to the box it is packed in, which deletes it; m_datePicker is
  // only a way to reach it.
  m_datePicker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kYearMonthDay));
  box->pack_start(*m_datePicker, false, false);
  if (m_info) {
    m_timePicker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kHourMinuteSecond));
    box->pack_start(*m_timePicker, false, false);
  }
  box->show_all();
  // The lambda keeps a reference to the date field itself, which lives in the dialog and so
  // outlasts the signal connection.
  auto bind = [this](SKDatePicker* picker, CIPTCDateField& date) {
    picker->signal_value_changed().connect([this, picker, &date] {
      if (m_filling) return;
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
      // All six parts are copied back, whichever of them the picker shows, just as ShowValues
      // loads all six.
      picker->GetDateValue(y, mo, d, h, mi, se);
      date.value.year = y;
      date.value.month = mo;
      date.value.day = d;
      date.value.hour = h;
      date.value.minute = mi;
      date.value.second = se;
      // A time typed is the photo's time from now on.
      if (picker->GetElements() == SKDatePicker::Elements::kHourMinuteSecond) date.value.dateOnly = false;
      // Without hasDate, ShowValues would return before updating the picker. Likewise, a dateOnly
      // left true would make it blank the time just typed.
      date.hasDate = true;
    });
  };
  bind(m_datePicker, m_dialog->m_dateControl);
  if (m_timePicker) bind(m_timePicker, m_info->m_timeControl);
}

// Puts a menu button beside each bound field that has a pop-up, by moving the field's widget into
// a new row box in the same grid cell. A field without a menu, or not held by a grid, is left as
// it is.
void ClassicIPTCDialogWindow::AddPopupButtons() {
  m_popups = std::make_unique<IPTCDialogPopups>(*m_dialog);
  m_popups->valueChanged = [this](CIPTCControl&) { ShowValues(); };
  m_popups->focusedField = [this] { return FocusedField(); };
  m_popups->replaceSelection = [this](CIPTCEditField& field, const std::string& text) {
    return ReplaceSelection(field, text);
  };
  for (auto& [id, binding] : m_fields) {
    // The field's own pop-up: the first menu of its row in the field table.
    uint32_t controlID = 0;
    // The row is matched by the address of its editor, the same object the binding points at. If
    // no row matches, controlID stays 0 and the field gets no button.
    for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
      if (row.edit && &m_dialog->Edit(row) == binding->field) controlID = IPTCPopupControlID(row.number, 0);
    if (!controlID || !m_popups->FieldOf(controlID)) continue;
    // The widget as the grid holds it: a text view sits in its frame.
    Gtk::Widget* placed = GetOutlet(id + "Frame");
    if (!placed) placed = GetOutlet(id);
    auto* grid = placed ? dynamic_cast<Gtk::Grid*>(placed->get_parent()) : nullptr;
    if (!grid) continue;
    int left = 0, top = 0;
    // The cell must be read before the removal, since the grid forgets a child's position along
    // with the child.
    gtk_container_child_get(GTK_CONTAINER(grid->gobj()), placed->gobj(), "left-attach", &left, "top-attach", &top,
                            nullptr);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    // The grid may hold the last reference to the widget. This extra one keeps it alive between
    // remove and pack_start, after which the row box has its own.
    g_object_ref(placed->gobj());
    grid->remove(*placed);
    row->pack_start(*placed, true, true);
    g_object_unref(placed->gobj());
    auto* button = Gtk::manage(new Gtk::MenuButton);
    // Keeps the focus in the text field on a click, so FocusedField and the selection still refer
    // to it.
    button->set_focus_on_click(false);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_START);
    row->pack_start(*button, false, false);
    grid->attach(*row, left, top);
    row->show_all();
    auto popup = std::make_unique<CPopupMenuButton>();
    popup->Attach(SKNativeObject(static_cast<Gtk::Widget*>(button)));
    // This window supplies the menu's items and carries out its commands; controlID tells m_popups
    // which menu is meant.
    popup->m_handler = this;
    popup->m_commandID = controlID;
    m_popupButtons[id] = std::move(popup);
  }
}

// Builds a row with the photo's thumbnail and the sound buttons. The place for it is found by
// climbing two levels from the Previous button, to its row and then the column around it; if that
// is not a box, no row is added.
void ClassicIPTCDialogWindow::AddPhotoRow() {
  Gtk::Widget* previous = GetOutlet("m_prevButton");
  Gtk::Widget* navigation = previous ? previous->get_parent() : nullptr;
  auto* column = navigation ? dynamic_cast<Gtk::Box*>(navigation->get_parent()) : nullptr;
  if (!column) return;
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  m_thumbnail = std::make_unique<IPTCInfoThumbnail>(m_info->m_currentPhoto);
  row->pack_start(m_thumbnail->Widget(), false, false);
  auto* sounds = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  // Each entry holds a title, the dialog's button model, whose enabled state ShowValues copies,
  // and the method to call.
  const std::tuple<const char*, const CIPTCButton*, void (CIPTCInfo::*)()> buttons[] = {
      {"Play", &m_info->m_playButton, &CIPTCInfo::PlaySounds},
      {"Stop", &m_info->m_stopButton, &CIPTCInfo::StopSounds},
      {"Delete", &m_info->m_deleteButton, &CIPTCInfo::DeleteSounds}};
  for (const auto& [title, model, action] : buttons) {
    auto* button = Gtk::manage(new Gtk::Button(title));
    button->set_focus_on_click(false);
    button->signal_clicked().connect([this, action = action] { RunAction([this, action] { (m_info->*action)(); }); });
    sounds->pack_start(*button, false, false);
    m_soundButtons.emplace_back(button, model);
  }
  row->pack_start(*sounds, false, false);
  column->pack_start(*row, false, false);
  // pack_start has put the row last; position 0 moves it to the top of the column.
  column->reorder_child(*row, 0);
  row->show_all();
}

PopupMenuButton* ClassicIPTCDialogWindow::PopupButtonOf(const std::string& id) const {
  auto it = m_popupButtons.find(id);
  return it == m_popupButtons.end() ? nullptr : it->second->Native();
}

std::vector<PopupMenuItem>* ClassicIPTCDialogWindow::GetPopupMenuItems(uint32_t commandID) {
  // Brings text still sitting in the widgets into the dialog, so that the menu is built from
  // current values.
  ReadValues();
  return m_popups->GetPopupMenuItems(commandID);
}

void ClassicIPTCDialogWindow::OnPopupMenuCommand(uint32_t commandID, int index) {
  // Going through RunAction shows what the command changed and closes the window if it ended the
  // dialog.
  RunAction([this, commandID, index] { m_popups->OnPopupMenuCommand(commandID, index); });
}

// Returns null when the focus is on a button, a box or nothing, as stored bindings have a non-null
// widget.
CIPTCEditField* ClassicIPTCDialogWindow::FocusedField() const {
  Gtk::Widget* focus = GetWindow() ? GetWindow()->get_focus() : nullptr;
  for (const auto& [id, binding] : m_fields)
    if (binding->widget == focus) return binding->field;
  return nullptr;
}

// Replaces the selected text, or inserts at the cursor if nothing is selected. Returns false when
// the field has no widget in this form.
bool ClassicIPTCDialogWindow::ReplaceSelection(CIPTCEditField& field, const std::string& text) {
  for (auto& [id, binding] : m_fields) {
    if (binding->field != &field) continue;
    if (binding->entry) {
      int start = 0, end = 0;
      if (binding->entry->get_selection_bounds(start, end)) binding->entry->delete_text(start, end);
      // Asked for after the deletion, which can shift the cursor. insert_text then moves position
      // past the new text: two characters inserted at 3 leave it at 5.
      int position = binding->entry->get_position();
      binding->entry->insert_text(text, -1, position);
      binding->entry->set_position(position);
    } else {
      auto buffer = binding->view->get_buffer();
      buffer->erase_selection();
      buffer->insert_at_cursor(text);
    }
    // Read back from the widget and not assembled here, because a change handler may have altered
    // the text, as the country code filter does.
    field.text = binding->Text();
    return true;
  }
  return false;
}

ClassicIPTCDialogWindow* ClassicIPTCDialogWindow::Current() { return gCurrent; }

Gtk::Widget* ClassicIPTCDialogWindow::FieldWidget(const std::string& id) const {
  auto it = m_fields.find(id);
  return it == m_fields.end() ? nullptr : it->second->widget;
}

Gtk::CheckButton* ClassicIPTCDialogWindow::Box(const std::string& id) const {
  for (const auto& [box, check] : m_boxes)
    if (box == GetOutlet(id)) return box;
  return nullptr;
}

// Finds the neighbour in the tab order for the form in use. A widget outside that order gives
// null, and so does a neighbour that is not bound.
Gtk::Widget* ClassicIPTCDialogWindow::TabTarget(Gtk::Widget* from, bool backwards) const {
  auto it = m_widgetIDs.find(from);
  if (it == m_widgetIDs.end()) return nullptr;
  const std::vector<std::string> order = ClassicIPTCTabOrder(m_military);
  // Both ends wrap. With 5 fields, going back from index 0 gives (0 + 4) % 5 = 4, and going on
  // from 4 gives 0. Adding size - 1 avoids subtracting from an unsigned zero.
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == it->second) return FieldWidget(order[(i + (backwards ? order.size() - 1 : 1)) % order.size()]);
  return nullptr;
}

// A button missing from the layout is passed over silently.
void ClassicIPTCDialogWindow::ConnectButton(const char* id, std::function<void()> action) {
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet(id)))
    button->signal_clicked().connect([this, action = std::move(action)] { RunAction(action); });
}

bool ClassicIPTCDialogWindow::OnFieldKey(GdkEventKey* event, Gtk::Widget* from) {
  const bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab;
  // Shift+Tab can arrive as its own key, ISO_Left_Tab, or as Tab with the Shift bit set, so both
  // are tested.
  const bool backTab = event->keyval == GDK_KEY_ISO_Left_Tab || (tab && (event->state & GDK_SHIFT_MASK));
  if (!tab && !backTab) return false;
  Gtk::Widget* target = TabTarget(from, backTab);
  // Returning false leaves the key to the widget's normal handling.
  if (!target) return false;
  target->grab_focus();
  SelectAll(target);
  return true;
}

void ClassicIPTCDialogWindow::FieldChanged(Binding& binding) {
  // The change came from ShowValues, so the dialog already has this text; going on would tick a
  // pad's apply box that the user had not touched.
  if (m_filling) return;
  binding.field->text = binding.Text();
  // Typing into a pad's field ticks its apply box.
  if (m_pad) RunAction([this, &binding] { m_pad->OnFieldChanged(binding.field); });
}

void ClassicIPTCDialogWindow::CountryCodeChanged() {
  // The set_text below fires this handler again, and m_filteringCode makes that inner call return
  // at once.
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
  // The filter above also applies to text filled in by ShowValues. The filtered text is not stored
  // here in that case, but the next ReadValues picks it up.
  if (m_filling) return;
  m_dialog->m_countryCodeEdit.text = kept;
  if (m_pad) RunAction([this] { m_pad->OnFieldChanged(&m_pad->m_countryCodeEdit); });
}

// Copies the dialog's state to the widgets. As this runs ten times a second, most widgets are
// written only when they differ, which spares the cursor and needless redraws.
void ClassicIPTCDialogWindow::ShowValues() {
  m_filling = true;
  for (auto& [id, binding] : m_fields) binding->Show(binding->field->text);
  if (m_urgency && m_urgency->get_active_row_number() != m_dialog->m_urgencyCombobox.GetCurSel())
    m_urgency->set_active(m_dialog->m_urgencyCombobox.GetCurSel());
  for (auto& [box, check] : m_boxes)
    if (box->get_active() != check->checked) box->set_active(check->checked);
  auto showDate = [](SKDatePicker* picker, const CIPTCDateField& date) {
    if (!picker) return;
    // The sensitivity is set even without a date; after that, a picker with no date keeps what it
    // shows.
    picker->set_sensitive(date.enabled);
    if (!date.hasDate) return;
    const VTDateTime& v = date.value;
    // A date without a time shows no time.
    if (v.dateOnly && picker->GetElements() == SKDatePicker::Elements::kHourMinuteSecond) {
      if (!picker->IsBlank()) picker->ShowBlank();
      return;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    picker->GetDateValue(y, mo, d, h, mi, se);
    // A blank picker is always filled, since the numbers behind it may happen to equal the new
    // date.
    if (picker->IsBlank() || y != v.year || mo != v.month || d != v.day || h != v.hour || mi != v.minute ||
        se != v.second)
      picker->SetDateValue(v.year, v.month, v.day, v.hour, v.minute, v.second);
  };
  showDate(m_datePicker, m_dialog->m_dateControl);
  if (m_info) showDate(m_timePicker, m_info->m_timeControl);
  std::vector<std::pair<const char*, const CIPTCButton*>> buttons;
  if (m_info)
    buttons = {{"m_prevButton", &m_info->m_prevButton},
               {"m_saveAndPrevButton", &m_info->m_saveAndPrevButton},
               {"m_saveAndNextButton", &m_info->m_saveAndNextButton},
               {"m_nextButton", &m_info->m_nextButton},
               {"m_pasteButton", &m_info->m_pasteButton},
               {"m_copyFromStationeryButton", &m_info->m_copyFromStationeryButton},
               {"tag_1", &m_info->m_okButton}};
  else
    buttons = {{"m_applyToSelectedButton", &m_pad->m_applyToSelectedButton}};
  for (const auto& [id, model] : buttons)
    if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet(id))) {
      // An empty title in the model keeps the label from the layout.
      if (!model->title.empty() && button->get_label() != model->title) button->set_label(model->title);
      button->set_sensitive(model->enabled);
    }
  for (const auto& [button, model] : m_soundButtons)
    if (button->get_sensitive() != model->enabled) button->set_sensitive(model->enabled);
  if (m_thumbnail) m_thumbnail->Refresh();
  const std::string& clearTitle = m_info ? m_info->m_clearButtonTitle : m_pad->m_clearButtonTitle;
  if (auto* clear = dynamic_cast<Gtk::Button*>(GetOutlet("m_clearButton")))
    if (clear->get_label() != clearTitle) clear->set_label(clearTitle);
  const std::string& title = m_info ? m_info->GetWindowTitle() : m_pad->GetWindowTitle();
  // A loaded snapshot's name stays in the title until the dialog's own title changes.
  if (Gtk::Window* window = GetWindow())
    if (!title.empty() && m_shownTitle != title) {
      m_shownTitle = title;
      window->set_title(title);
    }
  // From here on, widget changes count as the user's again. An early return added above would
  // leave the handlers muted.
  m_filling = false;
}

// Covers the text fields only. Boxes, urgency and dates are written to the dialog by their own
// signal handlers.
void ClassicIPTCDialogWindow::ReadValues() {
  for (auto& [id, binding] : m_fields) {
    const std::string text = binding->Text();
    if (text != binding->field->text) binding->field->text = text;
  }
}

// The path for actions that can change the dialog. The texts are read first so that the action
// sees what was typed, and so that ShowValues does not overwrite it with older values.
void ClassicIPTCDialogWindow::RunAction(const std::function<void()>& action) {
  ReadValues();
  action();
  AfterAction();
}

bool ClassicIPTCDialogWindow::Ended() const { return m_info ? m_info->m_modal.Ended() : m_pad->m_modal.Ended(); }

int ClassicIPTCDialogWindow::EndResult() const { return m_info ? m_info->m_modal.result : m_pad->m_modal.result; }

// The end is tested last, so a dialog ended by the action or by the afterAction hook closes in the
// same pass, with its final values shown.
void ClassicIPTCDialogWindow::AfterAction() {
  ShowValues();
  if (afterAction) afterAction();
  if (Ended()) EndDialog(EndResult());
}

// Does not close the window itself. The dialog's handler decides, and the window stays open as
// long as m_modal has not ended.
void ClassicIPTCDialogWindow::OnBnClickedOk() {
  RunAction([this] {
    if (m_info)
      m_info->OnBnClickedOk();
    else
      m_pad->OnBnClickedOk();
  });
}

void ClassicIPTCDialogWindow::OnBnClickedCancel() {
  RunAction([this] {
    if (m_info)
      m_info->OnBnClickedCancel();
    else
      m_pad->OnBnClickedCancel();
  });
}

void ClassicIPTCDialogWindow::EndDialog(int code) {
  // Once the dialog has ended, each later AfterAction arrives here again, for instance from a tick
  // before the timer is disconnected. The flag keeps the first code and saves the position once.
  if (m_closed) return;
  m_closed = true;
  m_endCode = code;
  // Position and frame are saved before hide, while the window is still on screen and can report
  // them.
  if (m_position) m_position->SaveWindowPosition();
  if (Gtk::Window* window = GetWindow()) SKSaveWindowFrame(*window, m_frameName);
  if (Gtk::Window* window = GetWindow()) {
    SKModal::Abort(window);
    window->hide();
  }
}

// Blocks until the window closes and returns the dialog's result, or 2 if the layout did not load.
int ClassicIPTCDialogWindow::RunModal() {
  Gtk::Window* window = GetWindow();
  if (!window) return 2;
  // With no stored frame the window starts at the top left corner. The position kept under
  // m_positionName is restored afterwards and so is applied on top of the frame.
  if (!SKRestoreWindowFrame(*window, m_frameName)) window->move(0, 0);
  m_position = std::make_unique<Position>(*window, m_positionName);
  m_position->RestoreWindowPosition();
  // Stands as the result if the modal loop stops without EndDialog.
  m_endCode = 2;
  m_closed = false;
  // The fields are filled before the first one is selected, as setting its text later would drop
  // the selection.
  ShowValues();
  // IPTC Info opens in the caption, the military forms and the pad at City.
  if (Gtk::Widget* first = FieldWidget(m_info && !m_military ? "m_captionEdit" : "m_cityEdit")) {
    first->grab_focus();
    SelectAll(first);
  }
  sigc::connection tick = Glib::signal_timeout().connect(
      [this] {
        // Typed text goes into the dialog before OnTimer runs, and AfterAction then shows what the
        // timer changed. Returning true keeps the timer going.
        ReadValues();
        m_dialog->OnTimer(kTimerID[m_pad ? 1 : 0]);
        AfterAction();
        return true;
      },
      100);
  m_outer = gCurrent;
  gCurrent = this;
  SKModal::RunForWindow(*window);
  gCurrent = m_outer;
  // The timer's lambda holds this, and the caller destroys the window soon after the return, so
  // the timer must not outlive the run.
  tick.disconnect();
  return m_endCode;
}

// With neither dialog given, or no window loaded, the result is 2, the same value RunModal starts
// from.
int RunClassicIPTCDialogWindow(CIPTCClassicInfo* info, CIPTCClassicStationeryPad* pad) {
  if (!info && !pad) return 2;
  ClassicIPTCDialogWindow window(info, pad);
  if (!window.GetWindow()) {
    SKLog("classic IPTC dialog: the window could not be loaded");
    return 2;
  }
  return window.RunModal();
}
