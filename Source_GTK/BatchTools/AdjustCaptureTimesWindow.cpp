/*
 * Asks in a modal window for one date offset and applies it to the selected photos once the window
 * has closed. The six offset fields are the shared state: Refresh shifts the sample photo's
 * capture date by them and shows the result in the pickers, while FromPickers works back from a
 * picked date to the fields. Two flags keep these two paths from setting each other off without
 * end. The batch run starts from the accepted settings, after the window object is gone.
 */
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"

#include <gtkmm.h>

#include <mutex>
#include <vector>

#include "BatchTools/AdjustCaptureTimes.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Document/SKDocSearchPause.h"
#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/BatchTools/NamedWindowPosition.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/HelpDialog.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKModal.h"

namespace {

constexpr char kPositionName[] = "AdjustCaptureTimesDialog";

constexpr char kHelp[] =
    "Adjust Capture Dates and Times...\n\n"
    "Use this tool when the camera's clock was off: for example after a trip across time zones without "
    "resetting the camera, or to bring several cameras into step to the second.\n\n"
    "Travelling from the east coast to the west coast of the United States, photos taken on Eastern time "
    "can be set to Pacific time by setting Hours to -3.\n\n"
    "To synchronise several cameras, photograph one common clock with each of them; then correct each "
    "camera's photos so that the clock photo shows the right time.\n\n"
    "Adjust Relative: when you know the difference, enter it in years, months, days, hours, minutes and "
    "seconds.\n\n"
    "Adjust Absolute: when you know the true time of one photo, step to it with the navigation buttons and "
    "set its date and time in the pickers. The difference is worked out from that photo and applied to all "
    "selected photos.\n\n"
    "The check boxes choose what else is set: the file system's creation date (Linux file systems keep none, so it is left as it is), "
    "its modification date, and the IPTC/XMP date and time created.";

// Not an owner: it points to a window on the stack of RunAdjustCaptureTimesWindow and is null
// whenever the modal loop is not running.
Gtk::Window* gRunning = nullptr;

// Needs at least one cell, because the constructor's call of Refresh already reads
// m_cells[m_index]. The caller checks this.
class AdjustWindow : public Gtk::Window {
 public:
  AdjustWindow(ContactSheetViewRef view, std::vector<uint32_t> cells)
      : m_view(view), m_document(view->Document()), m_cells(std::move(cells)),
        m_prefs(KIVPrefs::GetGlobalKIVPrefs()) {
    set_title("Adjust Capture Times");
    set_modal(true);
    set_resizable(false);
    m_settings.Load(CPreferences::GetPreferences());
    const DateOffsets o = ClampOffsets(m_settings.offsets);
    const char* labels[6] = {"Years:", "Months:", "Days:", "Hours:", "Minutes:", "Seconds:"};
    // Each limit holds in both directions, so Hours runs from -23 to 23. Labels, limits, values
    // and m_spins share the order from years to seconds, which Offsets and SetOffsets rely on.
    const int ranges[6] = {297, 11, 30, 23, 59, 59};
    const int values[6] = {o.years, o.months, o.days, o.hours, o.minutes, o.seconds};
    m_grid.set_row_spacing(6);
    m_grid.set_column_spacing(8);
    m_grid.set_border_width(12);
    for (int i = 0; i < 6; ++i) {
      auto* label = Gtk::make_managed<Gtk::Label>(labels[i]);
      label->set_xalign(1);
      m_spins[i].set_range(-ranges[i], ranges[i]);
      m_spins[i].set_increments(1, 1);
      // Set before the signal is connected, so that filling the fields does not call Refresh on a
      // half-built window.
      m_spins[i].set_value(values[i]);
      m_spins[i].set_name(std::string("offset_") + labels[i]);
      m_spins[i].signal_value_changed().connect([this] { Refresh(); });
      m_grid.attach(*label, 0, i);
      m_grid.attach(m_spins[i], 1, i);
    }
    auto* reset = Gtk::make_managed<Gtk::Button>("Reset");
    reset->signal_clicked().connect([this] {
      // Goes through the normal change signal, so each field that was not zero calls Refresh.
      for (Gtk::SpinButton& s : m_spins) s.set_value(0);
    });
    m_grid.attach(*reset, 1, 6);
    m_thumbnailView = Gtk::make_managed<ThumbnailControl>();
    m_thumbnailView->set_size_request(120, 120);
    m_thumbnail.Attach(SKNativeObject(static_cast<Gtk::Widget*>(m_thumbnailView)));
    m_grid.attach(*m_thumbnailView, 6, 0, 1, 4);
    m_grid.attach(m_name, 2, 0, 4, 1);
    m_grid.attach(m_original, 2, 1, 4, 1);
    auto* pickers = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    pickers->pack_start(*Gtk::make_managed<Gtk::Label>("Adjusted date:"), false, false);
    m_datePicker.set_name("m_adjustAbsoluteDatePicker");
    m_timePicker.set_name("m_adjustAbsoluteTimePicker");
    pickers->pack_start(m_datePicker, false, false);
    pickers->pack_start(m_timePicker, false, false);
    // The argument tells FromPickers which picker was edited: true for the date, false for the
    // time.
    m_datePicker.signal_value_changed().connect([this] { FromPickers(true); });
    m_timePicker.signal_value_changed().connect([this] { FromPickers(false); });
    m_grid.attach(*pickers, 2, 2, 4, 1);
    const char* nav[4] = {"Beginning", "Previous", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
      m_nav[i].set_label(nav[i]);
      m_nav[i].signal_clicked().connect([this, i] { Move(i); });
      m_grid.attach(m_nav[i], 2 + i, 3);
    }
    m_creation.set_label("Update file creation date");
    m_modification.set_label("Update file modification date");
    m_iptc.set_label("Update IPTC/XMP date and time");
    // The boxes too get their stored state before their signals are connected further down.
    m_creation.set_active(m_settings.updateCreation);
    m_modification.set_active(m_settings.updateModification);
    m_iptc.set_active(m_settings.updateIPTC);
    // Linux keeps no settable creation date.
    m_creation.set_sensitive(false);
    // Static, so the note is logged once in a run however often the window is opened.
    static std::once_flag logged;
    std::call_once(logged, [] { SKLog("Adjust Capture Times: file creation dates cannot be set on Linux; left out."); });
    for (Gtk::CheckButton* c : {&m_creation, &m_modification, &m_iptc}) c->signal_toggled().connect([this] { Refresh(); });
    m_grid.attach(m_creation, 2, 4, 4, 1);
    m_grid.attach(m_modification, 2, 5, 4, 1);
    m_grid.attach(m_iptc, 2, 6, 4, 1);
    m_cancel.set_label("Cancel");
    m_adjust.set_label("Adjust");
    // Just ends the modal loop. m_ok stays false, which is how the caller tells a cancel from an
    // accepted run.
    m_cancel.signal_clicked().connect([this] { SKModal::Abort(this); });
    m_adjust.signal_clicked().connect([this] {
      // The settings take over the fields and boxes here and nowhere else, so leaving in another
      // way changes none of them.
      m_settings.offsets = Offsets();
      m_settings.updateCreation = m_creation.get_active();
      m_settings.updateModification = m_modification.get_active();
      m_settings.updateIPTC = m_iptc.get_active();
      m_ok = true;
      SKModal::Abort(this);
    });
    auto* help = Gtk::make_managed<Gtk::Button>("Help");
    help->signal_clicked().connect([] { ShowHelpDialog(kHelp); });
    m_grid.attach(*help, 0, 7);
    m_grid.attach(m_cancel, 4, 7);
    m_grid.attach(m_adjust, 5, 7);
    add(m_grid);
    // Returning true stops GTK's own handling of the close request. The window stays intact for
    // the caller, which still reads its position and result.
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      return true;
    });
    // The first fill comes after all widgets are in place and connected, since Refresh touches
    // nearly all of them.
    Refresh();
    show_all();
    RestoreNamedWindowPosition(*this, kPositionName);
    // Polls for the sample's picture ten times a second; returning true keeps the timer going.
    m_timer = Glib::signal_timeout().connect(
        [this] {
          m_thumbnail.LoadImageIfNeeded();
          return true;
        },
        100);
  }
  // The timer's callback holds a bare pointer to this window, so it must be cut off before the
  // members go.
  ~AdjustWindow() override { m_timer.disconnect(); }

  bool Accepted() const { return m_ok; }
  const AdjustCaptureTimesSettings& Settings() const { return m_settings; }

 private:
  DateOffsets Offsets() const {
    return {m_spins[0].get_value_as_int(), m_spins[1].get_value_as_int(), m_spins[2].get_value_as_int(),
            m_spins[3].get_value_as_int(), m_spins[4].get_value_as_int(), m_spins[5].get_value_as_int()};
  }
  // The number is the button's place in the nav array, from 0 for Beginning to 3 for Last. A step
  // past either end leaves the index as it is, and the offsets stay the same for the next sample.
  void Move(int which) {
    const size_t last = m_cells.empty() ? 0 : m_cells.size() - 1;
    if (which == 0) m_index = 0;
    else if (which == 1 && m_index > 0) --m_index;
    else if (which == 2 && m_index < last) ++m_index;
    else if (which == 3) m_index = last;
    Refresh();
  }
  void SetOffsets(const DateOffsets& o) {
    const int values[6] = {o.years, o.months, o.days, o.hours, o.minutes, o.seconds};
    // Without the flag, each set_value would call Refresh, which would rewrite the pickers from
    // offsets that are only partly set. The caller must call Refresh itself afterwards.
    m_filling = true;
    for (int i = 0; i < 6; ++i) m_spins[i].set_value(values[i]);
    m_filling = false;
  }
  // The offsets that turn the sample's capture date into the picked one, the edited
  // picker's part first (the other part is worked out again too).
  void FromPickers(bool dateFirst) {
    VTDateTime captured;
    SKDoc_ItemCaptureTime(&m_prefs, m_document, m_cells[m_index], &captured);
    // Both pickers return all six parts, but just the date of the first and the time of the second
    // are used.
    int y, mo, d, h, mi, se, y2, mo2, d2, h2, mi2, se2;
    m_datePicker.GetDateValue(y, mo, d, h, mi, se);
    m_timePicker.GetDateValue(y2, mo2, d2, h2, mi2, se2);
    DateOffsets o = Offsets();
    // Done before either offset call, so that both measure from the same base date.
    ClampCaptureDate(captured);
    if (dateFirst) {
      OffsetsFromPickedDate(captured, y, mo, d, o);
      OffsetsFromPickedTime(captured, h2, mi2, se2, o);
    } else {
      OffsetsFromPickedTime(captured, h2, mi2, se2, o);
      OffsetsFromPickedDate(captured, y, mo, d, o);
    }
    SetOffsets(o);
    Refresh();
  }
  void Refresh() {
    if (m_filling) return;
    const uint32_t cell = m_cells[m_index];
    // Refresh runs at every step of a field, so the thumbnail is set again only when the item has
    // changed.
    if (m_thumbnail.Document() != m_document || m_thumbnail.Cell() != cell) m_thumbnail.SetItem(m_document, cell);
    // With a single photo both are true and all four buttons are off.
    const bool first = m_index == 0, last = m_index + 1 >= m_cells.size();
    m_nav[0].set_sensitive(!first);
    m_nav[1].set_sensitive(!first);
    m_nav[2].set_sensitive(!last);
    m_nav[3].set_sensitive(!last);
    m_name.set_text(SKDoc_ItemName(m_document, cell));
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
    // Without image information there is no date to work from, so the inputs and Adjust are
    // switched off. The navigation buttons were set above and still lead to the other photos.
    for (Gtk::SpinButton& s : m_spins) s.set_sensitive(bool(info));
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&m_datePicker, &m_timePicker, m_thumbnailView})
      w->set_sensitive(bool(info));
    if (!info) {
      m_adjust.set_sensitive(false);
      return;
    }
    VTDateTime captured, shifted;
    SKDoc_ItemCaptureTime(&m_prefs, m_document, cell, &captured);
    // A local copy: the document's record is not touched before the run.
    const bool clamped = ShiftCaptureDate(captured, Offsets(), &shifted);
    char a[48];
    FormatDateTimeText(captured, a);
    m_original.set_text(std::string("Original date: ") + a);
    // Both pickers get the full date and time, though each shows just its own half.
    m_datePicker.SetDateValue(shifted.year, shifted.month, shifted.day, shifted.hour, shifted.minute, shifted.second);
    m_timePicker.SetDateValue(shifted.year, shifted.month, shifted.day, shifted.hour, shifted.minute, shifted.second);
    // A date outside the range was replaced by its bound: fields and pickers agree again.
    if (clamped && !m_reclamping) {
      // FromPickers calls Refresh again, and the flag stops that inner call from doing the same.
      // The inner call also sets the Adjust button, so the outer one can return.
      m_reclamping = true;
      FromPickers(true);
      m_reclamping = false;
      return;
    }
    // Depends on the check boxes, which is why toggling one calls Refresh.
    m_adjust.set_sensitive(m_creation.get_active() || m_modification.get_active() || m_iptc.get_active());
  }

  ContactSheetViewRef m_view;
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  // A position in m_cells, not a cell number. Move keeps it inside the list.
  size_t m_index = 0;
  KIVPrefs m_prefs;
  AdjustCaptureTimesSettings m_settings;
  bool m_ok = false;
  Gtk::Grid m_grid;
  Gtk::SpinButton m_spins[6];
  Gtk::Label m_name, m_original;
  // Declared after m_grid and so destroyed before it, while the view widget that it is attached to
  // still exists.
  CThumbnailControl m_thumbnail;
  ThumbnailControl* m_thumbnailView = nullptr;
  SKDatePicker m_datePicker{SKDatePicker::Elements::kYearMonthDay};
  SKDatePicker m_timePicker{SKDatePicker::Elements::kHourMinuteSecond};
  sigc::connection m_timer;
  bool m_filling = false;
  bool m_reclamping = false;
  Gtk::Button m_nav[4];
  Gtk::CheckButton m_creation, m_modification, m_iptc;
  Gtk::Button m_cancel, m_adjust;
};

}  // namespace

// Does nothing without a view, a document or a selected local item.
void RunAdjustCaptureTimesWindow(ContactSheetViewRef view) {
  if (!view || !view->HasSelectedLocalItems()) return;
  CSKDoc* document = view->Document();
  std::vector<uint32_t> cells;
  view->GetSelectedLocalCells(&cells);
  if (!document || cells.empty()) return;
  // Lives until the function returns, so it spans the window, the batch run and the final update.
  SKDocSearchPause pause(document);
  bool ok = false;
  AdjustCaptureTimesSettings settings;
  {
    // The inner block destroys the window and its timer before the batch run starts, so the result
    // and the settings are copied out first.
    AdjustWindow window(view, cells);
    gRunning = &window;
    SKModal::RunForWindow(window);
    gRunning = nullptr;
    // Saved while the window is still shown, because a hidden window may no longer report where it
    // was.
    SaveNamedWindowPosition(window, kPositionName);
    window.hide();
    ok = window.Accepted();
    settings = window.Settings();
  }
  if (ok) RunAdjustCaptureTimes(SettingsStore::Current(), view, settings);
  // Runs after a cancel as well as after an accepted run.
  view->UpdateAll();
}

Gtk::Window* GetRunningAdjustCaptureTimesWindow() { return gRunning; }
