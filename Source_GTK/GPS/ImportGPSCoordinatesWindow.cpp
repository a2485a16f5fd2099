/*
 * Runs the modal window that gives the selected photos coordinates taken from GPS logs.
 * ImportGPSCoordinatesDialog holds the photos, logs and matches, while ImportWindow passes user
 * input to it and shows its state through Refresh. The dialog reaches back through two callbacks,
 * one that runs scripts on the map and one that reads the match settings from the controls. A
 * timer calls its Tick, and changed settings restart its countdown. OK stores the settings,
 * imports and closes; Cancel only closes. RunImportGPSCoordinatesDialog owns the window for the
 * whole run and saves its place at the end.
 */
#include "Source_GTK/GPS/ImportGPSCoordinatesWindow.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "GPS/ImportGPSCoordinatesDialog.h"
#include "GPS/GPSDialogSettings.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesSeams.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Framework/HelpDialog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/GPS/GPSMapView.h"
#include "Source_GTK/GPS/GPSWindowParts.h"
#include "Variables/ExpandVariables.h"

namespace {

// These three point into a window on the stack of RunImportGPSCoordinatesDialog, so they are set
// only while its modal loop runs and are null otherwise.
Gtk::Window* gRunning = nullptr;
GPSMapView* gMap = nullptr;
ImportGPSCoordinatesDialog* gDialog = nullptr;

// The sign rule explained here also governs the step buttons: photo time minus offset gives GMT,
// so 10:00 with an offset of -8 hours becomes 18:00.
constexpr char kHelpText[] =
    "This command will try to calculate the GPS coordinates of the selected photos based upon log file(s) from a GPS device.  This is done by searching for the closest GPS log time(s) which match each photo's capture time, then using the corresponding GPS log coordinates to interpolate each photo's GPS coordinate.  The interpolated coordinate of each photo will be displayed on the map with a red pin.\n\n"
    "First you need to load a GPS log file (or several).  Then you can plot these log file paths on the map.\n\n"
    "For this matching process to work, the times of the photos must be translated to GMT (Greenwich Mean Time) or UTC that GPS uses.  For example, if your camera's time zone is set to Pacific Standard Time, then you need to set the GMT Offset to -8 hours.  You can use the controls in the \"GMT Offset of Photos\" group to manually adjust the GMT Offset.  If you don't set the correct GMT offset in hours, then photos will not match to any GPS log coordinate.  Skarda takes the time of each photo and subtracts the GMT Offset in order to translate to GMT/UTC.\n\n"
    "If your GPS log starts in the same hour as the first photo, you can click on the Auto button to set the GMT Offset hour.\n\n"
    "Since your camera's time is probably off by seconds or minutes (even if the time zone is right), you'll need to adjust for this small time difference in order to obtain the best GPS log coordinate match. This is especially important for photos that are taken while in motion.\n\n"
    "If you know exactly where a particular photo was taken and it uniquely defines a time and space coordinate (e.g. in a moving canal boat passing a known landmark at a certain angle), then you can precisely adjust the GMT Offset by \"moving through the log coordinates\" (by plus or minus 1 or 10 seconds).  This re-plots your photo's coordinates on the map and when the red map pin lies on the known map position, you are precisely adjusted for GMT Offset and the interpolated coordinates of all the selected photos that have a log file match will be accurate to within the accuracy of the GPS logging device.  Mind Bender: moving \"forward\" through the log coordinates by one second actually subtracts the GMT Offset by one second.  Why? Imagine your camera being fast by 10 seconds: you would expect to see your interpolated coordinate plotted 10 seconds in the future along the log path from where you really were.  Therefore, you need to move \"backwards\" through the log coordinates in order to add 10 seconds to the desired GMT Offset.\n\n"
    "If your GPS log contains large gaps of missing coordinate data (e.g. because you entered a museum for a few hours), you can still match coordinates by checking the \"Allow matches within gaps in log\" box.  Otherwise, only photos with a corresponding GPS log time that is within the specified minutes will match.\n\n"
    "If some of your photos already have GPS coordinates, then you can choose to \"Overwrite existing GPS coordinates\".  This will replace the photo's existing GPS coordinate with the interpolated coordinate from the log file which may or may not be more accurate than, say, a camera-connected GPS.  If you think the existing coordinates are more accurate for a particular photo and you don't want that photo to have its coordinates overwritten, you can individually \"Dismiss\" that photo from the selection group.  If the option to \"Overwrite\" is checked, you will see an additional blue pin drawn on the map that shows the photo's currently embedded coordinate.  When \"moving through the log coordinates\" and the blue and red pins overlap, you likely have a precise GMT Offset.\n\n"
    "One trick is to take a photo of your GPS data logging device, with its GMT or local time shown, and manually calculate the camera's time delta.\n\n";

// Ties a spin button to the settings field it edits and to its limits, so that loading, saving and
// range setting can share one table.
struct OffsetSpin {
  int32_t ImportGPSCoordinatesSettings::*value;
  int low, high;
};
// The order is relied on by index elsewhere: Settings() reads 0 to 4, Step uses 1 to 3, Auto sets
// 0 and 1, Reset clears 0 to 3, and the captions in the constructor follow the same order.
const OffsetSpin kSpins[5] = {{&ImportGPSCoordinatesSettings::daysDelta, -30, 30},
                              {&ImportGPSCoordinatesSettings::hoursDelta, -23, 23},
                              {&ImportGPSCoordinatesSettings::minutesDelta, -59, 59},
                              {&ImportGPSCoordinatesSettings::secondsDelta, -59, 59},
                              {&ImportGPSCoordinatesSettings::matchRange, 0, 60}};

class ImportWindow : public Gtk::Window, public sigslot::has_slots {
 public:
  // The view and its document must not be null, which the caller checks. The two callbacks use the
  // map and the controls, which are declared after m_dialog and so are built later; they must not
  // be called before those exist.
  ImportWindow(ContactSheetViewRef view, std::vector<uint32_t> cells)
      : m_view(view), m_document(view->Document()),
        m_dialog(
            m_document, std::move(cells), [this](const std::string& s) { m_map.Run(s); },
            [this] { return Settings(); }),
        m_place(*this, "ImportGPSCoordinatesDialog", "ImportGPSCoordinates", true) {
    const ImportGPSCoordinatesSettings settings = LoadImportGPSCoordinatesSettings(CPreferences::GetPreferences());
    set_title("Import GPS Coordinates");
    set_default_size(900, 700);
    m_grid.set_border_width(10);
    m_grid.set_row_spacing(4);
    m_grid.set_column_spacing(6);
    int row = 0;
    m_logs.set_name("logList");
    m_logs.set_size_request(220, 80);
    m_grid.attach(*Gtk::make_managed<Gtk::Label>("GPS logs:"), 0, row);
    m_grid.attach(m_logs, 1, row, 3, 1);
    m_add.set_label("Add…");
    m_remove.set_label("Remove");
    m_plot.set_label("Plot GPS Logs");
    m_logButtons.pack_start(m_add, Gtk::PACK_SHRINK);
    m_logButtons.pack_start(m_remove, Gtk::PACK_SHRINK);
    m_logButtons.pack_start(m_plot, Gtk::PACK_SHRINK);
    m_grid.attach(m_logButtons, 1, ++row, 3, 1);
    // The row number is what gets stored as plotGranularity and handed to Plot, so the order of
    // these entries is part of the saved setting.
    for (const char* g : {"Every fix", "Do not plot", "5 seconds", "10 seconds", "15 seconds", "30 seconds", "60 seconds"})
      m_granularity.append(g);
    m_granularity.set_name("granularity");
    m_granularity.set_active(settings.plotGranularity);
    m_grid.attach(*Gtk::make_managed<Gtk::Label>("Plot:"), 0, ++row);
    m_grid.attach(m_granularity, 1, row, 3, 1);
    m_logStatus.set_name("logStatus");
    m_logStatus.set_line_wrap(true);
    m_logStatus.set_xalign(0);
    m_grid.attach(m_logStatus, 0, ++row, 4, 1);
    const char* names[5] = {"Days:", "Hours:", "Minutes:", "Seconds:", "Maximum log delta (minutes):"};
    for (int i = 0; i < 5; ++i) {
      m_spins[i].set_name(std::string("offset_") + names[i]);
      // The range has to come before the value, because a spin button clamps its value to the
      // range it has at that moment.
      m_spins[i].set_range(kSpins[i].low, kSpins[i].high);
      m_spins[i].set_increments(1, 1);
      m_spins[i].set_value(settings.*kSpins[i].value);
      // Connected after the stored value is in place, so filling the controls does not count as a
      // change by the user.
      m_spins[i].signal_value_changed().connect([this] { Changed(); });
      m_grid.attach(*Gtk::make_managed<Gtk::Label>(names[i]), 0, ++row);
      m_grid.attach(m_spins[i], 1, row);
    }
    m_reset.set_label("Reset");
    m_auto.set_label("Auto");
    // After the loop, row is that of the fifth spin button, so row - 4 is the Days row: the spins
    // fill rows 4 to 8, and 8 - 4 gives 4.
    m_grid.attach(m_reset, 2, row - 4);
    m_grid.attach(m_auto, 3, row - 4);
    const char* steps[4] = {"-10 s", "-1 s", "+1 s", "+10 s"};
    // The signs are opposite to the captions. A caption names the movement along the log, the
    // value the change of the offset: "+1 s" calls Step(-1), and a smaller offset makes the
    // photo's GMT time one second later.
    const int deltas[4] = {10, 1, -1, -10};
    for (int i = 0; i < 4; ++i) {
      m_steps[i].set_label(steps[i]);
      m_steps[i].signal_clicked().connect([this, d = deltas[i]] { Step(d); });
      m_stepBox.pack_start(m_steps[i], Gtk::PACK_SHRINK);
    }
    m_grid.attach(m_stepBox, 0, ++row, 4, 1);
    m_gaps.set_label("Allow matches within gaps in log");
    m_overwrite.set_label("Overwrite existing GPS coordinates");
    m_gaps.set_active(settings.allowGapMatches);
    m_overwrite.set_active(settings.overwriteExisting);
    // Connected after set_active, as with the spins. A toggle only restarts the countdown; the
    // timer refreshes the matches label.
    m_gaps.signal_toggled().connect([this] { m_dialog.RestartCountdown(); });
    m_overwrite.signal_toggled().connect([this] { m_dialog.RestartCountdown(); });
    m_grid.attach(m_gaps, 0, ++row, 4, 1);
    m_grid.attach(m_overwrite, 0, ++row, 4, 1);
    const char* nav[4] = {"First", "Previous", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
      m_nav[i].set_label(nav[i]);
      // The number is captured by value and is the position in the caption list above, which Move
      // decodes.
      m_nav[i].signal_clicked().connect([this, i] { Move(i); });
      m_navBox.pack_start(m_nav[i], Gtk::PACK_SHRINK);
    }
    m_dismiss.set_label("Dismiss");
    m_dismiss.set_tooltip_text("Deselect this photo in the contact sheet, so that it is not imported");
    m_navBox.pack_start(m_dismiss, Gtk::PACK_SHRINK);
    m_grid.attach(m_navBox, 0, ++row, 4, 1);
    m_currentPhotoView.set_size_request(128, 128);
    m_currentPhoto.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&m_currentPhotoView)));
    m_grid.attach(m_currentPhotoView, 0, ++row, 1, 1);
    for (Gtk::Label* l : {&m_fileName, &m_captureTime, &m_coordinates, &m_matches}) {
      l->set_xalign(0);
      l->set_line_wrap(true);
      m_grid.attach(*l, 0, ++row, 4, 1);
    }
    m_matches.set_name("matches");
    m_fileName.set_name("fileName");
    m_coordinates.set_name("coordinates");
    m_help.set_label("Help");
    m_cancel.set_label("Cancel");
    m_ok.set_label("OK");
    m_okBox.pack_start(m_help, Gtk::PACK_SHRINK);
    m_okBox.pack_end(m_ok, Gtk::PACK_SHRINK);
    m_okBox.pack_end(m_cancel, Gtk::PACK_SHRINK);
    // On a short screen the controls scroll and the buttons stay below them, on it.
    m_okBox.set_border_width(10);
    m_scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    m_scroll.set_propagate_natural_width(true);
    m_scroll.add(m_grid);
    m_left.pack_start(m_scroll, Gtk::PACK_EXPAND_WIDGET);
    m_left.pack_start(m_okBox, Gtk::PACK_SHRINK);
    m_box.pack_start(m_left, Gtk::PACK_SHRINK);
    // Null without the web-view module; the controls then stand alone.
    if (Gtk::Widget* map = m_map.Widget()) m_box.pack_start(*map, Gtk::PACK_EXPAND_WIDGET);
    add(m_box);

    m_add.signal_clicked().connect([this] { AddLog(); });
    m_remove.signal_clicked().connect([this] {
      if (Gtk::ListBoxRow* r = m_logs.get_selected_row()) {
        // The rows and the dialog's logs run in parallel, so the index has to be read and used
        // before the row leaves the list.
        m_dialog.RemoveLog(size_t(r->get_index()));
        m_logs.remove(*r);
        delete r;
      }
      Refresh();
    });
    m_logs.signal_row_selected().connect([this](Gtk::ListBoxRow*) { Refresh(); });
    m_plot.signal_clicked().connect([this] {
      m_dialog.Plot(m_granularity.get_active_row_number());
      Refresh();
    });
    m_reset.signal_clicked().connect([this] {
      // Clears the four time parts and leaves the fifth spin, the maximum log delta, as it is.
      for (int i = 0; i < 4; ++i) m_spins[i].set_value(0);
      // Needed for the case where all four were zero already, since no value-changed signal comes
      // then.
      Changed();
    });
    m_auto.signal_clicked().connect([this] {
      int days = 0, hours = 0;
      // Without a result the offset stays untouched. With one, only days and hours are replaced,
      // and the minutes and seconds already tuned are kept.
      if (!m_dialog.AutoOffset(&days, &hours)) return;
      m_spins[0].set_value(days);
      m_spins[1].set_value(hours);
      Refresh();
    });
    m_help.signal_clicked().connect([] { ShowHelpDialog(kHelpText); });
    m_dismiss.signal_clicked().connect([this] { Dismiss(); });
    m_cancel.signal_clicked().connect([this] { Close(); });
    m_ok.signal_clicked().connect([this] { OnOK(); });
    signal_delete_event().connect([this](GdkEventAny*) {
      Close();
      return true;
    });
    // Scripts sent before this message are dropped by GPSMapView::Run, so the dialog is told as
    // soon as the page can take them.
    m_map.SetMessageHandler([this](const GPSMapMessage& m) {
      if (m.kind != GPSMapMessage::kLoaded) return;
      m_dialog.OnPageLoaded();
      Refresh();
    });
    // Follows SetMessageHandler so that the page's loaded message finds its handler.
    m_map.Load(kGPSImportPage);
    // Runs ten times a second. It updates just the matches label and not the whole window, and its
    // callback holds this, so the destructor disconnects it.
    m_timer = Glib::signal_timeout().connect(
        [this] {
          // SheetSorted runs inside the sheet's sort signal, and Close drops that very connection,
          // so the closing waits for this tick. Returning false then ends the timer.
          if (m_closeRequested) {
            Close();
            return false;
          }
          m_currentPhoto.LoadImageIfNeeded();
          m_dialog.Tick();
          m_matches.set_text(m_dialog.MatchesLabel());
          return true;
        },
        100);
    connect(view->DidSortSignal(), [this] { SheetSorted(); });
    m_place.Restore();
    SKTheme::skinWindow(*this);
    show_all();
    Refresh();
  }
  ~ImportWindow() override { m_timer.disconnect(); }

  GPSMapView& Map() { return m_map; }
  ImportGPSCoordinatesDialog& Dialog() { return m_dialog; }
  GPSWindowPlace& Place() { return m_place; }
  bool Accepted() const { return m_accepted; }

 private:
  // Reads the controls afresh on each call, so the dialog gets what is on screen at that moment
  // and not the stored settings.
  GPSMatchSettings Settings() const {
    GPSMatchSettings s;
    s.days = m_spins[0].get_value_as_int();
    s.hours = m_spins[1].get_value_as_int();
    s.minutes = m_spins[2].get_value_as_int();
    s.seconds = m_spins[3].get_value_as_int();
    s.maxDeltaMinutes = m_spins[4].get_value_as_int();
    s.allowGaps = m_gaps.get_active();
    s.overwrite = m_overwrite.get_active();
    return s;
  }
  // Only ends the modal loop; saving the place and hiding are left to
  // RunImportGPSCoordinatesDialog. Dropping the connections first keeps a late sort from reaching
  // a window that is on its way out.
  void Close() {
    disconnect_all();
    SKModal::Abort(this);
  }
  // The document deselects the photo; the list follows when the sheet has sorted.
  void Dismiss() {
    // Guards against an empty photo list, where the index has no cell to name.
    if (m_dialog.CurrentIndex() < m_dialog.PhotoCount())
      SKDoc_DeselectItemAndUpdate(m_document, m_dialog.Cells()[m_dialog.CurrentIndex()], true);
  }
  // Every sort of the sheet comes through here, whether Dismiss caused it or not, and the photo
  // list is rebuilt from the present selection.
  void SheetSorted() {
    std::vector<uint32_t> cells;
    m_view->GetSelectedLocalCells(&cells);
    // No photo left: the next tick closes the window, as Cancel does.
    if (!m_dialog.SetPhotoList(std::move(cells))) m_closeRequested = true;
    Refresh();
  }
  void Changed() {
    m_dialog.RestartCountdown();
    Refresh();
  }
  // Hours, minutes and seconds are adjusted together as one time; the days are not passed in and
  // so stay as they are.
  void Step(int step) {
    int h = m_spins[1].get_value_as_int(), m = m_spins[2].get_value_as_int(), s = m_spins[3].get_value_as_int();
    AdjustTimeBySeconds(&h, &m, &s, step);
    m_spins[1].set_value(h);
    m_spins[2].set_value(m);
    m_spins[3].set_value(s);
    m_dialog.RestartCountdown();
    // Comes after all three spins are set, because matching reads them through Settings() and the
    // offset is only half changed in between. It deals with the current photo at once, without
    // waiting for the countdown.
    m_dialog.RematchCurrent();
    Refresh();
  }
  // The argument is the button's place in the row: 0 first, 1 previous, 2 next, 3 last. With no
  // photos, last wraps round to the largest size_t; Refresh keeps Next and Last disabled in that
  // case.
  void Move(int which) {
    const size_t index = m_dialog.CurrentIndex(), last = m_dialog.PhotoCount() - 1;
    if (which == 0) m_dialog.SetCurrentIndex(0);
    else if (which == 1 && index > 0) m_dialog.SetCurrentIndex(index - 1);
    else if (which == 2 && index < last) m_dialog.SetCurrentIndex(index + 1);
    else if (which == 3) m_dialog.SetCurrentIndex(last);
    Refresh();
  }
  void AddLog() {
    std::string path;
    // A cancelled chooser and a path that does not exist both end here without a change.
    if (!DiskUtils::ChooseFile("", "All Files (*.*)|*.*||", "Choose a file to import:", path,
                               "{89FEEA50-6BA3-4327-9A21-B7BC84AB2237}", true) ||
        !DiskUtils::PathExists(path))
      return;
    AddLogPath(path);
  }

 public:
  void AddLogPath(const std::string& path) {
    // The dialog's list and the visible rows grow together, one entry each, since Remove uses the
    // row's index for both. The row shows just the file name, while the dialog gets the full path.
    m_dialog.AddLog(path);
    auto* label = Gtk::make_managed<Gtk::Label>(PathUtils::GetLastPathComponent(path));
    label->set_xalign(0);
    m_logs.append(*label);
    // The window's show_all() has already run by the time a log is added, so the new label has to
    // be shown by itself.
    label->show();
    Refresh();
  }

 private:
  // Brings buttons, texts and thumbnail in line with the dialog's state. It changes nothing in the
  // dialog, so it can be called after any step, also several times in a row.
  void Refresh() {
    const size_t index = m_dialog.CurrentIndex(), count = m_dialog.PhotoCount();
    m_nav[0].set_sensitive(index != 0);
    m_nav[1].set_sensitive(index != 0);
    // Written as index + 1 < count because count - 1 would wrap for an empty list; with no photos
    // both buttons are off.
    m_nav[2].set_sensitive(index + 1 < count);
    m_nav[3].set_sensitive(index + 1 < count);
    m_dismiss.set_sensitive(count != 0);
    m_remove.set_sensitive(m_logs.get_selected_row() != nullptr);
    m_plot.set_sensitive(!m_dialog.LogPaths().empty());
    // Auto needs at least one fix from the loaded logs to compare with.
    m_auto.set_sensitive(!m_dialog.Track().ordered.empty());
    m_logStatus.set_text(m_dialog.LogStatus());
    m_matches.set_text(m_dialog.MatchesLabel());
    // Without photos there is no cell or match to read below; the labels of the last photo stay
    // until the window closes.
    if (index >= count) return;
    const uint32_t cell = m_dialog.Cells()[index];
    m_currentPhoto.SetItem(m_document, cell);
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), m_document, cell, info);
    if (!info) return;
    VTDateTime capture;
    SKDoc_ItemCaptureTime(&KIVPrefs::GetGlobalKIVPrefs(), m_document, cell, &capture);
    std::string time, date;
    FormatTimeByCallback(capture, time);
    FormatDateByCallback(capture, date);
    m_captureTime.set_text("Capture time: " + time + ", " + date);
    // Matches() is read with the same index as Cells(), so both lists have to keep the same order
    // and length.
    const GPSMatch& match = m_dialog.Matches()[index];
    const GPSOwnPosition own = m_dialog.OwnPosition(index);
    std::string a = "none", b = "none";
    const short style = GetLatitudeLongitudeFormat();
    // The position from the log goes first. A photo without a match shows its own coordinates if
    // it has them, and one with neither shows "none" twice.
    if (!match.noMatch) {
      KIVGetGPSCoordAsString(match.latitude, true, style, a);
      KIVGetGPSCoordAsString(match.longitude, false, style, b);
    } else if (own.has) {
      KIVGetGPSCoordAsString(own.latitude, true, style, a);
      KIVGetGPSCoordAsString(own.longitude, false, style, b);
    }
    m_coordinates.set_text("Coordinates: " + a + ", " + b);
    m_fileName.set_text(SKDoc_ItemName(m_document, cell));
  }
  // A refusal leaves the window open with everything as it was. Otherwise the settings are stored
  // before the import, the sheet is redrawn after it, and the window closes only once the report
  // has been read.
  void OnOK() {
    if (const char* refusal = m_dialog.Refusal()) {
      AppUtils::MessageBox(refusal, MB_OK, 0);
      return;
    }
    ImportGPSCoordinatesSettings settings;
    settings.plotGranularity = m_granularity.get_active_row_number();
    // Goes through the same table that filled the spins, so each value returns to the field it
    // came from.
    for (int i = 0; i < 5; ++i) settings.*kSpins[i].value = m_spins[i].get_value_as_int();
    settings.overwriteExisting = m_overwrite.get_active();
    settings.allowGapMatches = m_gaps.get_active();
    SaveImportGPSCoordinatesSettings(settings, CPreferences::GetPreferences());
    m_dialog.Import(m_overwrite.get_active(), true);
    m_view->UpdateAll();
    // The photos that took nothing are named before the window goes.
    if (const std::string report = m_dialog.ImportReport(); !report.empty())
      AppUtils::MessageBox(report.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
    m_accepted = true;
    Close();
  }

  ContactSheetViewRef m_view;
  CSKDoc* m_document;
  ImportGPSCoordinatesDialog m_dialog;
  bool m_accepted = false;
  // Set by SheetSorted and read by the timer.
  bool m_closeRequested = false;
  sigc::connection m_timer;
  Gtk::Box m_box{Gtk::ORIENTATION_HORIZONTAL}, m_left{Gtk::ORIENTATION_VERTICAL};
  Gtk::ScrolledWindow m_scroll;
  Gtk::Grid m_grid;
  Gtk::ListBox m_logs;
  Gtk::Box m_logButtons{Gtk::ORIENTATION_HORIZONTAL}, m_stepBox{Gtk::ORIENTATION_HORIZONTAL},
      m_navBox{Gtk::ORIENTATION_HORIZONTAL}, m_okBox{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button m_add, m_remove, m_plot, m_reset, m_auto, m_steps[4], m_nav[4], m_dismiss, m_help, m_cancel, m_ok;
  ThumbnailControl m_currentPhotoView;
  // Declared after the widget it is attached to, so it is destroyed first.
  CThumbnailControl m_currentPhoto;
  Gtk::ComboBoxText m_granularity;
  Gtk::SpinButton m_spins[5];
  Gtk::CheckButton m_gaps, m_overwrite;
  Gtk::Label m_logStatus, m_fileName, m_captureTime, m_coordinates, m_matches;
  // Last, so that it goes before the boxes that hold its web view.
  GPSMapView m_map;
  GPSWindowPlace m_place;
};

}  // namespace

// Does nothing without a view, a document or selected photos, which gives ImportWindow the
// non-empty list and the document it starts from.
void RunImportGPSCoordinatesDialog(ContactSheetViewRef view) {
  if (!view || !view->HasSelectedLocalItems()) return;
  std::vector<uint32_t> cells;
  view->GetSelectedLocalCells(&cells);
  if (cells.empty() || !view->Document()) return;
  ImportWindow window(view, cells);
  gRunning = &window;
  gMap = &window.Map();
  gDialog = &window.Dialog();
  // Returns once Close has aborted the modal loop, whether by OK, Cancel, the window's close
  // button or an emptied selection.
  SKModal::RunForWindow(window);
  gRunning = nullptr;
  gMap = nullptr;
  gDialog = nullptr;
  // Has to come before hide(), because Save() skips a hidden window. The place is kept after
  // Cancel as well as after OK.
  window.Place().Save();
  window.hide();
}

Gtk::Window* GetRunningImportGPSCoordinatesWindow() { return gRunning; }
GPSMapView* GetRunningImportGPSCoordinatesMap() { return gMap; }
ImportGPSCoordinatesDialog* GetRunningImportGPSCoordinatesDialog() { return gDialog; }
