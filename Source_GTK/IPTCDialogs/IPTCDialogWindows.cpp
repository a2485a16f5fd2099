/*
 * Fills an IPTCDialogWindow with the controls, keys and callbacks of its dialog and runs the
 * dialog from OnInitDialog to OnDestroy. RunIPTCDialogInWindow is the entry; SetUp, once
 * installed, picks a set-up by the dialog's dynamic type and then calls the extension. Both
 * set-ups follow one pattern: widgets bound to model fields, handlers that call the dialog, and a
 * refresh closure that copies the dialog's state back to the widgets. That closure also ends the
 * window once m_modal has ended. The closures hold window and dialog by reference, so both must
 * outlive them.
 */
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "Foundation/SKLog.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "IPTCDialogs/IPTCDialogWindowHook.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindowExtension.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"

namespace {

constexpr char kTitlePrefix[] = "IPTC Info for ";

// A null row is a valid case: window.AddButton then makes and places the button, so a layout
// without navigationRow still gets its navigation buttons. With a row the button is built here and
// its click goes through window.RunAction. A null model leaves the button unbound, as for Copy.
Gtk::Button* AddFrameButton(IPTCDialogWindow& window, Gtk::Box* row, CIPTCButton* model, const std::string& label,
                            std::function<void()> action) {
  Gtk::Button* button = nullptr;
  if (row) {
    button = Gtk::manage(new Gtk::Button(label));
    // A mouse click leaves the focus where it was, for example in the field being edited.
    button->set_focus_on_click(false);
    // The closure owns the action and passes it on without moving it out, so the next click can
    // run it again.
    button->signal_clicked().connect([&window, action = std::move(action)] {
      window.RunAction(action);
    });
    row->pack_start(*button, false, false);
    // Needed for navigationRow, which is later shown with show() alone; that does not reach its
    // children.
    button->show();
  } else {
    button = window.AddButton(label, std::move(action));
  }
  if (button && model) window.BindButton(*button, *model);
  return button;
}

// Runs on every refresh, so the label is written only when it differs. A missing clearButton, or
// one that is no Gtk::Button, is skipped.
void SetClearTitle(IPTCDialogWindow& window, const std::string& title) {
  if (auto* clear = dynamic_cast<Gtk::Button*>(window.GetOutlet("clearButton")))
    if (clear->get_label() != title) clear->set_label(title);
}

// Read only while a window is being set up, so setting or removing it does not touch windows
// already open.
IPTCDialogWindowExtension gExtension = nullptr;

void SetUp(IPTCDialogWindow& window) {
  if (auto* info = dynamic_cast<CIPTCInfo*>(&window.Dialog()))
    SetUpIPTCInfoWindow(window, *info);
  else if (auto* pad = dynamic_cast<CIPTCStationeryPad*>(&window.Dialog()))
    SetUpStationeryPadWindow(window, *pad);
  // Comes last so that the extension finds the callbacks already assigned; run earlier, its own
  // onOK or onTick would be overwritten.
  if (gExtension) gExtension(window);
}

}  // namespace

void SetUpIPTCInfoWindow(IPTCDialogWindow& window, CIPTCInfo& info) {
  // Shared by the refresh and toggleTag closures, which outlive this function. Without a topRow
  // the pointers stay null, and both closures test for that.
  struct State {
    std::unique_ptr<IPTCInfoThumbnail> thumbnail;
    ThumbnailControl* view = nullptr;
    Gtk::Label* name = nullptr;
    // The title last set by refresh. Comparing with this, and not with the window's present title,
    // is what lets a title set elsewhere stay until GetWindowTitle changes.
    std::string shownTitle;
  };
  auto state = std::make_shared<State>();
  window.Keep(state);

  if (Gtk::Box* top = window.FrameBox("topRow")) {
    state->thumbnail = std::make_unique<IPTCInfoThumbnail>(info.m_currentPhoto);
    state->view = &state->thumbnail->Widget();
    top->pack_start(*state->view, false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    state->name = Gtk::manage(new Gtk::Label);
    state->name->set_xalign(0);
    // A long name loses its middle, so its start and its extension stay readable.
    state->name->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    column->pack_start(*state->name, false, false);
    auto* encodingRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    encodingRow->pack_start(*Gtk::manage(new Gtk::Label("Encoding:")), false, false);
    auto* encoding = Gtk::manage(new Gtk::ComboBoxText);
    window.BindCombo(*encoding, info.m_encodingCombo);
    encodingRow->pack_start(*encoding, false, false);
    auto* unicode = Gtk::manage(new Gtk::CheckButton(info.m_outputUnicodeCheckbox.title));
    window.BindCheck(*unicode, info.m_outputUnicodeCheckbox);
    encodingRow->pack_start(*unicode, false, false);
    column->pack_start(*encodingRow, false, false);
    auto* sounds = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    AddFrameButton(window, sounds, &info.m_playButton, "Play", [&info] { info.PlaySounds(); });
    AddFrameButton(window, sounds, &info.m_stopButton, "Stop", [&info] { info.StopSounds(); });
    AddFrameButton(window, sounds, &info.m_deleteButton, "Delete", [&info] { info.DeleteSounds(); });
    column->pack_start(*sounds, false, false);
    top->pack_start(*column, true, true);
    // GTK 3 widgets start hidden; AddFrameButton shows only its own buttons, so the labels, combo
    // and check box depend on this call.
    top->show_all();
  }

  Gtk::Box* navigation = window.FrameBox("navigationRow");
  AddFrameButton(window, navigation, &info.m_prevButton, "Previous", [&info] { info.OnBnClickedIptcPrevButton(); });
  AddFrameButton(window, navigation, &info.m_saveAndPrevButton, "Save and Previous",
                 [&info] { info.OnBnClickedIptcSavePrevButton(); });
  AddFrameButton(window, navigation, &info.m_saveAndNextButton, "Save and Next",
                 [&info] { info.OnBnClickedIptcSaveNextButton(); });
  AddFrameButton(window, navigation, &info.m_nextButton, "Next", [&info] { info.OnBnClickedIptcNextButton(); });
  AddFrameButton(window, navigation, &info.m_saveUploadAndAdvanceButton, info.m_saveUploadAndAdvanceButton.title,
                 [&info] { info.OnBnClickedIptcSaveUploadAndAdvanceButton(); });
  if (navigation) navigation->show();

  AddFrameButton(window, nullptr, &info.m_copyFromStationeryButton, info.m_copyFromStationeryButton.title,
                 [&info] { info.OnBnClickedCopyFromStationery(); });
  AddFrameButton(window, nullptr, nullptr, "Copy", [&info] { info.OnBnClickedIptcCopyButton(); });
  AddFrameButton(window, nullptr, &info.m_pasteButton, "Paste", [&info] { info.OnBnClickedIptcPasteButton(); });
  // This button comes from the layout, so it is only bound to its model here; onOK below supplies
  // the action.
  if (auto* ok = dynamic_cast<Gtk::Button*>(window.GetOutlet("tag_1"))) window.BindButton(*ok, info.m_okButton);

  // With the flag false, B and N call the handlers of Save and Previous and Save and Next; with
  // true, those of plain Previous and Next.
  window.AddKey(GDK_KEY_b, false, [&info] { info.OnBnClickedIptcSavePrevButton(); });
  window.AddKey(GDK_KEY_b, true, [&info] { info.OnBnClickedIptcPrevButton(); });
  window.AddKey(GDK_KEY_n, false, [&info] { info.OnBnClickedIptcSaveNextButton(); });
  window.AddKey(GDK_KEY_n, true, [&info] { info.OnBnClickedIptcNextButton(); });
  // view and thumbnail are set together, so testing view also guards the use of thumbnail. With no
  // topRow or no item in the thumbnail, the dialog toggles the tag itself.
  auto toggleTag = [&info, state] {
    if (state->view && state->thumbnail->Control().HasItem())
      state->view->ToggleTag();
    else
      info.ToggleCurrentTag();
  };
  window.AddKey(GDK_KEY_t, false, toggleTag);
  window.AddKey(GDK_KEY_t, true, toggleTag);

  // Neither handler closes the window here. refresh does that when m_modal has ended, so a handler
  // that leaves it running keeps the window open.
  window.onOK = [&info] { info.OnBnClickedOk(); };
  window.onCancel = [&info] { info.OnBnClickedCancel(); };
  window.onComboChanged = [&info](CIPTCComboField& combo) {
    if (&combo == &info.m_encodingCombo) info.OnChangeEncodingCombo();
  };
  // Runs again and again, so the title and name are written only when they change.
  auto refresh = [&window, &info, state] {
    // The photo's title only once the window is on screen: a window found by that
    // title is then one that can take the focus.
    // A loaded snapshot's name stays in the title until the photo changes.
    if (Gtk::Window* shown = window.GetWindow())
      if (shown->get_mapped() && state->shownTitle != info.GetWindowTitle()) {
        state->shownTitle = info.GetWindowTitle();
        shown->set_title(state->shownTitle);
      }
    const std::string& title = info.GetWindowTitle();
    // rfind with position 0 matches at the start only. sizeof counts the terminating null, so 15 -
    // 1 = 14 characters go: "IPTC Info for a.jpg" gives "a.jpg". A title without the prefix is
    // used whole.
    const std::string name = title.rfind(kTitlePrefix, 0) == 0 ? title.substr(sizeof kTitlePrefix - 1) : title;
    if (state->name && state->name->get_text() != name) state->name->set_text(name);
    SetClearTitle(window, info.m_clearButtonTitle);
    if (state->thumbnail) state->thumbnail->Refresh();
    if (info.m_modal.Ended()) window.EndDialog(info.m_modal.result);
  };
  window.afterAction = refresh;
  window.onTick = refresh;
  window.SetPositionName(info.GetPositionName());
  // Fills the widgets before the first action or tick. If the window is not yet mapped, its title
  // waits for a later refresh.
  refresh();
}

void SetUpStationeryPadWindow(IPTCDialogWindow& window, CIPTCStationeryPad& pad) {
  AddFrameButton(window, nullptr, &pad.m_applyToSelectedButton, pad.m_applyToSelectedButton.title,
                 [&pad] { pad.OnBnClickedApplyToSelected(); });
  AddFrameButton(window, nullptr, &pad.m_sequenceButton, pad.m_sequenceButton.title,
                 [&pad] { pad.OnBnClickedSequence(&RunSetSequenceDialog); });
  // The City box's title is red.
  if (CIPTCCheckField* city = pad.ApplyBox("City"))
    if (Gtk::CheckButton* box = window.CheckOf(*city))
      if (auto* label = dynamic_cast<Gtk::Label*>(box->get_child())) {
        // set_markup parses its text, so a title holding & or < must be escaped or the markup
        // would be invalid.
        label->set_markup("<span foreground=\"#d01010\">" + Glib::Markup::escape_text(label->get_text()) +
                          "</span>");
        box->set_name("cityApplyBox");
      }

  window.onOK = [&pad] { pad.OnBnClickedOk(); };
  window.onCancel = [&pad] { pad.OnBnClickedCancel(); };
  window.onComboChanged = [&pad](CIPTCComboField& combo) {
    using P = CIPTCStationeryPad;
    // Ties each combo to the pad method that handles its change. Matching is by address, so a new
    // combo needs a row here to have an effect; one without a row, such as m_dateCombo, is
    // ignored.
    const std::pair<const CIPTCComboField*, void (P::*)()> actions[] = {
        {&pad.m_colorClassCombo, &P::OnChangeColorClassCombo},
        {&pad.m_ratingCombo, &P::OnChangeRatingCombo},
        {&pad.m_tagCombo, &P::OnChangeTagCombo},
        {&pad.m_urgencyCombobox, &P::OnChangeUrgencyCombo},
        {&pad.m_modelAgeDisclosureCombobox, &P::OnChangeModelAgeDisclosureCombo},
        {&pad.m_modelReleaseStatusCombobox, &P::OnChangeModelReleaseStatusCombo},
        {&pad.m_propertyReleaseStatusCombobox, &P::OnChangePropertyReleaseStatusCombo},
        {&pad.m_digitalSourceTypeCombobox, &P::OnChangeDigitalSourceTypeCombo},
        {&pad.m_gettyCompositionCombobox, &P::OnChangeGettyCompositionCombo},
        {&pad.m_gettyImageRankCombobox, &P::OnChangeGettyImageRankCombo},
        {&pad.m_gettyCallForImageCombobox, &P::OnChangeGettyCallForImageCombo},
        {&pad.m_gettyExclusiveCoverageCombobox, &P::OnChangeGettyExclusiveCoverageCombo},
    };
    for (const auto& [field, action] : actions)
      if (field == &combo) (pad.*action)();
  };
  // Field visibility is derived afresh from the pad each time, so no shared state is kept here as
  // it is for the other dialog.
  auto refresh = [&window, &pad] {
    SetClearTitle(window, pad.m_clearButtonTitle);
    // An evaluate field shows only while its pop-up's evaluate choice is chosen.
    for (CIPTCEditField* eval : {&pad.m_colorClassEval, &pad.m_ratingEval, &pad.m_tagEval})
      if (Gtk::Widget* outer = window.OuterOf(*eval); outer && outer->get_visible() != eval->shown)
        outer->set_visible(eval->shown);
    // The capture and file dates come from each photo: no date picker for them. It
    // goes with its row when the layout hides the row.
    if (SKDatePicker* picker = window.DateOf(pad.m_dateControl)) {
      const Gtk::ComboBoxText* style = window.ComboOf(pad.m_dateCombo);
      // All three must hold: with m_dateControl.shown true but the combo hidden or absent, the
      // picker is hidden.
      const bool shown = pad.m_dateControl.shown && style && style->get_visible();
      if (picker->get_visible() != shown) picker->set_visible(shown);
    }
    if (pad.m_modal.Ended()) window.EndDialog(pad.m_modal.result);
  };
  window.afterAction = refresh;
  window.onTick = refresh;
  window.SetPositionName(pad.GetPositionName());
  refresh();
}

// OnInitDialog comes before the window because the set-up reads the dialog's fields, such as
// button titles and m_currentPhoto, while building widgets. stationeryPad matters only on the
// non-classic path.
int RunIPTCDialogInWindow(CIPTCBaseDialog& dialog, bool stationeryPad) {
  dialog.OnInitDialog();
  auto* classicInfo = dynamic_cast<CIPTCClassicInfo*>(&dialog);
  auto* classicPad = dynamic_cast<CIPTCClassicStationeryPad*>(&dialog);
  // The classic runner gets both pointers; a cast that does not match gives null, which tells it
  // the kind of dialog.
  const int result = classicInfo || classicPad ? RunClassicIPTCDialogWindow(classicInfo, classicPad)
                                               : RunIPTCDialogWindow(dialog, stationeryPad);
  // OnDestroy waits until the window has run, and the result is already held by then.
  if (auto* info = dynamic_cast<CIPTCInfo*>(&dialog)) info->OnDestroy();
  if (auto* pad = dynamic_cast<CIPTCStationeryPad*>(&dialog)) pad->OnDestroy();
  return result;
}

void SetIPTCDialogWindowExtension(IPTCDialogWindowExtension extension) { gExtension = extension; }

// Until this has run, SetUp is not registered and the controls added here do not appear.
void InstallIPTCDialogWindows() { SetIPTCDialogWindowSetUp(&SetUp); }

const IPTCDialogWindowServices& IPTCDialogGtkWindows() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const IPTCDialogWindowServices windows{&RunIPTCDialogInWindow};
  return windows;
}
