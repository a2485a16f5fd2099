/*
 * Runs the window that sends photos by email, from the choice of photos to the start of the job.
 * RunSendPhotosDialog checks the cell and creates the dialog, whose constructor loads the layout,
 * fills the widgets from m_settings and starts the JPEG size estimator. While the window is open,
 * changed controls request a new estimate and a 100 ms timer shows the result next to the quality
 * slider. On OK the widgets are read into m_settings and saved, and Run then builds the request
 * and hands it to RunSendPhotosJob. Handlers that answer control changes test m_syncing to ignore
 * changes made by the code itself.
 */
#include "Source_GTK/Output/EmailSendPhotosDialog.h"

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/textview.h>
#include <gtkmm/treemodelcolumn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewBridges.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Records/KIVPrefs.h"
#include "Output/JPEGSizingThread.h"
#include "Output/EmailAddressBook.h"
#include "Output/EmailOptions.h"
#include "Output/Watermarker.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTransferSteps.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKWindowFrames.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Framework/WatermarkDialogSeam.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Variables/CSequence.h"
#include "Settings/PreferencesNative.h"

namespace {

// The dialog whose Run is innermost; Run puts the previous value back when it ends, so nested runs
// work.
SendPhotosDialog* gRunning = nullptr;

constexpr char kReviewTip[] = "The message always opens in your mail application for review.";
// The position in this array is the value of imageSizeRadio, so the order must not change without
// converting stored settings.
constexpr const char* kSizeIDs[] = {"size0", "size1", "size2", "size3", "size4", "size5"};

struct CompletionColumns : Gtk::TreeModelColumnRecord {
  Gtk::TreeModelColumn<Glib::ustring> text;
  CompletionColumns() { add(text); }
};
// The list stores and the code that reads their rows must use the same column record, hence one
// shared instance, built at first use.
CompletionColumns& Columns() {
  static CompletionColumns columns;
  return columns;
}

// The entry under the cursor: from after the last comma before it, blanks left out.
std::string TokenBeforeCursor(const Gtk::Entry& field, size_t* start) {
  // The cursor position counts characters while start and the token are in bytes, so the text is
  // cut as a Glib::ustring and then turned into bytes. With "Ann, bo" and the cursor at the end,
  // the comma is at 3, the blank at 4 is skipped, start becomes 5 and the token is "bo".
  const std::string text = field.get_text();
  const Glib::ustring utext = field.get_text();
  const int position = field.get_position();
  const std::string before = utext.substr(0, static_cast<Glib::ustring::size_type>(std::max(position, 0))).raw();
  size_t from = before.rfind(',');
  from = from == std::string::npos ? 0 : from + 1;
  while (from < before.size() && (before[from] == ' ' || before[from] == '\t')) ++from;
  if (start) *start = from;
  return before.substr(from);
}

// Reads the leading number and ignores what follows: "640 px" gives 640, while an empty or
// non-numeric text gives 0.
int32_t ParseInt(const std::string& text) {
  int value = 0;
  return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

}  // namespace

// Looks the widget up by id on each call. Most callers use the result unchecked, so each id must
// exist in SendPhotosDialog.ui with the type asked for.
template <class T>
T* SendPhotosDialog::Widget(const char* id) {
  T* widget = nullptr;
  m_builder->get_widget(id, widget);
  return widget;
}

SendPhotosDialog::SendPhotosDialog(CSKDoc* document, const std::vector<uint32_t>& selection, long singleCell)
    : m_document(document), m_selection(selection), m_singleCell(singleCell) {
  try {
    m_builder = Gtk::Builder::create_from_file(SKUIFolder() + "SendPhotosDialog.ui");
  } catch (const Glib::Error& error) {
    // After a failed load no widget may be touched; Run tests m_dialog and returns false.
    SKLog("SendPhotosDialog: the layout cannot be loaded: %s", error.what().c_str());
    return;
  }
  // A top-level window taken from Gtk::Builder belongs to the caller, which is why the destructor
  // deletes it.
  m_builder->get_widget("dialog", m_dialog);
  // The message body in the themed frame, before skinning styles the window.
  SKScrollView* bodyScroll = nullptr;
  // The lookup is made for its effect: it gives the widget an SKScrollView wrapper. It has to come
  // before other code wraps the same widget as a plain scrolled window.
  m_builder->get_widget_derived("bodyScroll", bodyScroll);
  if (auto* body = Widget<Gtk::TextView>("bodyText")) SKTextViewFrame::EmbedTextViewInFrame(*body);
  SKTheme::skinWindow(*m_dialog);
  m_title = m_dialog->get_title();
  const std::unique_ptr<EmailAddressBook> book = EmailAddressBook::LoadShared();
  m_completions = BuildEmailCompletions(book.get());

  const char* fields[] = {"toEdit", "ccEdit", "bccEdit"};
  const char* buttons[] = {"toMenu", "ccMenu", "bccMenu"};
  // Index i and menu id kToMenu + i name the same recipient row, in the order To, Cc, Bcc.
  // Elsewhere the row is found again as menuID - kToMenu.
  for (uint32_t i = 0; i < 3; ++i) {
    Recipient& r = m_recipients[i];
    r.field = Widget<Gtk::Entry>(fields[i]);
    r.button = Widget<Gtk::MenuButton>(buttons[i]);
    // A click keeps the keyboard in the field, so a selection typed there is still there.
    r.button->set_focus_on_click(false);
    r.control.m_handler = this;
    r.control.m_commandID = kToMenu + i;
    r.control.Attach(SKNativeObject(r.button));
    // Needs r.field and m_completions, so both are set earlier.
    SetUpCompletion(kToMenu + i);
  }
  m_snapshotButton.Attach(SKNativeObject(Widget<Gtk::Button>("snapshotButton")));
  m_snapshotButton.SetSnapshotHandler(this, nullptr);
  m_snapshotButton.SetSnapshotFolder("SendPhotosDialogSettings");

  // The widgets are filled before the signals below are connected and before m_sizing exists, so
  // loading starts no estimate.
  m_settings.Load(CPreferences::GetPreferences());
  WriteControls(m_settings);
  CPreferences* p = CPreferences::GetPreferences();
  // A greyed pop-up keeps its row, and ReadControls still stores it.
  if (!StoredRawPreviewSetting(p, &RawPreviewSettings::previewRawRenderingEnabled)) Widget<Gtk::ComboBoxText>("rawQuality")->set_sensitive(false);
  if (!SKDoc_CombinesRawPlusJPEG(m_document)) Widget<Gtk::ComboBoxText>("rawPlusJpegSource")->set_sensitive(false);
  // Every desktop route opens the composer: the message is always reviewed there.
  auto* review = Widget<Gtk::CheckButton>("reviewBeforeSending");
  review->set_active(true);
  review->set_sensitive(false);
  review->set_tooltip_text(kReviewTip);
  Widget<Gtk::Button>("watermarkButton")->set_sensitive(HasWatermarkDialog());
  Widget<Gtk::Button>("watermarkButton")->signal_clicked().connect([this] {
    RunWatermarkDialog(m_dialog, m_settings.watermarkSettings);
  });

  Widget<Gtk::CheckButton>("limitJPEGSize")->signal_toggled().connect([this] { OnLimitToggled(); });
  Widget<Gtk::Scale>("jpegQuality")->signal_value_changed().connect([this] { OnQualityChanged(); });
  // With Alt held the button resets the sequence instead of opening its dialog.
  Widget<Gtk::Button>("sequenceButton")->signal_clicked().connect([] {
    if (AppUtils::IsOptionKeyDown())
      CSequence::ResetSequence(nullptr);
    else
      RunSetSequenceDialog(nullptr);
  });
  Widget<Gtk::Button>("variablesButton")->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  m_dialog->signal_response().connect([this](int response) { OnResponse(response); });
  // Closing the window counts as Cancel. Returning true stops GTK from destroying the window,
  // which the destructor still has to delete.
  m_dialog->signal_delete_event().connect([this](GdkEventAny*) {
    OnResponse(Gtk::RESPONSE_CANCEL);
    return true;
  });
  // Every control that changes the output asks for a new estimate.
  for (const char* id : kSizeIDs)
    Widget<Gtk::RadioButton>(id)->signal_toggled().connect([this] { UpdateJPEGEstimate(); });
  for (const char* id : {"subsampleChroma", "applyCrop"})
    Widget<Gtk::CheckButton>(id)->signal_toggled().connect([this] { UpdateJPEGEstimate(); });
  for (const char* id : {"rawPlusJpegSource", "rawQuality"})
    Widget<Gtk::ComboBoxText>(id)->signal_changed().connect([this] { UpdateJPEGEstimate(); });
  for (const char* id : {"customWidth", "customHeight", "boxSize"})
    Widget<Gtk::Entry>(id)->signal_changed().connect([this] { UpdateJPEGEstimate(); });
  // UpdateJPEGEstimate does nothing while m_sizing is null, so the first estimate is requested
  // right after it is created.
  m_sizing = std::make_unique<JPEGSizingThread>(m_document, KIVPrefs::Of(SettingsStore::Current()));
  UpdateJPEGEstimate();
  UpdateQualityBuddy();
}

// Sends the estimator the settings now in the widgets. Nothing is requested while the code is
// writing controls, or while the size limit is on, since the label then shows the minimum quality
// and no size.
void SendPhotosDialog::UpdateJPEGEstimate() {
  if (m_syncing || !m_sizing || Widget<Gtk::CheckButton>("limitJPEGSize")->get_active()) return;
  const int32_t quality = static_cast<int32_t>(Widget<Gtk::Scale>("jpegQuality")->get_value());
  const bool subsample = Widget<Gtk::CheckButton>("subsampleChroma")->get_active();
  // One photo serves as the sample: the single cell when there is one, otherwise the first of the
  // selection. With neither, the cell is -1 and no request is made.
  const long cell = m_singleCell >= 0 ? m_singleCell : (m_selection.empty() ? -1 : long(m_selection.front()));
  if (cell < 0) return;
  // A pop-up with no active row answers -1, which max turns into row 0. Documents that do not
  // combine RAW and JPEG use source 1 whatever the pop-up shows.
  const int32_t source = SKDoc_CombinesRawPlusJPEG(m_document)
                             ? std::max(0, Widget<Gtk::ComboBoxText>("rawPlusJpegSource")->get_active_row_number())
                             : 1;
  const int32_t rawQuality = std::max(0, Widget<Gtk::ComboBoxText>("rawQuality")->get_active_row_number());
  int sizeTag = 2;
  for (int i = 0; i < 6; ++i)
    if (Widget<Gtk::RadioButton>(kSizeIDs[i])->get_active()) sizeTag = i;
  bool scale = true;
  int32_t size = 0;
  switch (sizeTag) {
    case 0: size = 320; break;
    case 1: size = 480; break;
    case 2: size = 640; break;
    // The one choice without scaling; size stays 0 and the request carries a scale flag of 0.
    case 3: scale = false; break;
    case 4: {
      int32_t w = 0, h = 0;
      // The custom width and height are turned into one size with the help of the photo's own
      // dimensions, so those are fetched first; if they can't be had, the last estimate stays.
      if (!SKDoc_ItemMaxRenderImageSize(&KIVPrefs::GetGlobalKIVPrefs(), m_document, static_cast<uint32_t>(cell), &w,
                                        &h, false, rawQuality == 1))
        return;
      size = CustomLongSide(ParseInt(Widget<Gtk::Entry>("customWidth")->get_text()),
                            ParseInt(Widget<Gtk::Entry>("customHeight")->get_text()), w, h);
      // Tested before the clamp, which would otherwise turn 0 into 32 and estimate a size nobody
      // entered.
      if (size <= 0) return;
      size = std::clamp(size, 32, 8000);
      break;
    }
    // An empty or unreadable box size parses as 0 and is raised to 32; 9000 is lowered to 8000.
    default: size = std::clamp(ParseInt(Widget<Gtk::Entry>("boxSize")->get_text()), 32, 8000); break;
  }
  m_sizing->RequestSize(static_cast<uint32_t>(cell), Widget<Gtk::CheckButton>("applyCrop")->get_active(),
                        scale ? 1 : 0, size, size, quality, subsample, source, rawQuality);
}

// The sizing thread is stopped first. Then the controls lose their pointer back to this object, so
// they can't call into it while the window is hidden and deleted.
SendPhotosDialog::~SendPhotosDialog() {
  if (m_sizing) m_sizing->StopThread();
  for (Recipient& r : m_recipients) r.control.m_handler = nullptr;
  m_snapshotButton.m_handler = nullptr;
  if (m_dialog) m_dialog->hide();
  delete m_dialog;
}

// The three accessors index without a range check, so menuID must lie between kToMenu and
// kBccMenu.
Gtk::Entry& SendPhotosDialog::RecipientField(uint32_t menuID) { return *m_recipients[menuID - kToMenu].field; }
Gtk::MenuButton& SendPhotosDialog::RecipientMenuButton(uint32_t menuID) { return *m_recipients[menuID - kToMenu].button; }
Gtk::Menu& SendPhotosDialog::RecipientMenu(uint32_t menuID) {
  return m_recipients[menuID - kToMenu].control.Native()->Menu();
}
SendPhotosDialog* SendPhotosDialog::Running() { return gRunning; }

// Offers address completions for the entry being typed, not for the whole field, which may hold
// several entries separated by commas.
void SendPhotosDialog::SetUpCompletion(uint32_t menuID) {
  Recipient& r = m_recipients[menuID - kToMenu];
  Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(Columns());
  for (const std::string& word : m_completions) (*store->append())[Columns().text] = word;
  r.completion = Gtk::EntryCompletion::create();
  r.completion->set_model(store);
  r.completion->set_text_column(Columns().text);
  r.completion->set_minimum_key_length(1);
  r.completion->set_popup_completion(true);
  r.completion->set_inline_completion(false);
  Gtk::Entry* field = r.field;
  // GTK passes the text of the whole field as the key, which would stop matching after the first
  // comma. The key is therefore ignored and the token before the cursor is used. Asking
  // CompletionForPrefix about a list of one word tells whether that word fits.
  r.completion->set_match_func([field](const Glib::ustring&, const Gtk::TreeModel::const_iterator& row) {
    const std::string token = TokenBeforeCursor(*field, nullptr);
    const Glib::ustring word = (*row)[Columns().text];
    return !token.empty() && CompletionForPrefix({word.raw()}, token) == word.raw();
  });
  // Connected ahead of the default handler; returning true stops that handler, which would replace
  // the whole field with the chosen word.
  r.completion->signal_match_selected().connect(
      [field](const Gtk::TreeModel::iterator& row) {
        size_t start = 0;
        const std::string token = TokenBeforeCursor(*field, &start);
        const std::string text = field->get_text();
        const Glib::ustring word = (*row)[Columns().text];
        // Swaps just the token and keeps the text on both sides. Choosing "Bob" for the "bo" in
        // "Ann, bo" joins "Ann, ", "Bob" and an empty rest.
        const std::string replaced = text.substr(0, start) + word.raw() + text.substr(start + token.size());
        field->set_text(replaced);
        // set_position expects characters, so the byte string is measured as a Glib::ustring. In
        // the example above the cursor lands at 8, right after "Bob".
        field->set_position(static_cast<int>(Glib::ustring(text.substr(0, start) + word.raw()).size()));
        return true;
      },
      false);
  field->set_completion(r.completion);
}

// Applies the same test as the match function above, without opening the popup; the two must stay
// in step.
std::vector<std::string> SendPhotosDialog::OfferedCompletions(uint32_t menuID) {
  Recipient& r = m_recipients[menuID - kToMenu];
  const std::string token = TokenBeforeCursor(*r.field, nullptr);
  std::vector<std::string> out;
  if (token.empty()) return out;
  for (const std::string& word : m_completions)
    if (CompletionForPrefix({word}, token) == word) out.push_back(word);
  return out;
}

// Overwrites just what the widgets show. The watermark settings and the quality that is not on the
// slider keep the values s came with, so callers pass m_settings or a copy of it, not a fresh
// object.
void SendPhotosDialog::ReadControls(SendPhotosSettings& s) {
  for (int i = 0; i < 6; ++i)
    if (Widget<Gtk::RadioButton>(kSizeIDs[i])->get_active()) s.imageSizeRadio = i;
  s.customWidth = ParseInt(Widget<Gtk::Entry>("customWidth")->get_text());
  s.customHeight = ParseInt(Widget<Gtk::Entry>("customHeight")->get_text());
  s.boxSize = ParseInt(Widget<Gtk::Entry>("boxSize")->get_text());
  // The slider serves two settings, and the limit check box decides which of them receives its
  // value.
  const int slider = static_cast<int>(Widget<Gtk::Scale>("jpegQuality")->get_value());
  s.limitJPEGActive = Widget<Gtk::CheckButton>("limitJPEGSize")->get_active();
  (s.limitJPEGActive ? s.jpegMinQuality : s.jpegQuality) = slider;
  s.limitJPEGSize = std::atof(Widget<Gtk::Entry>("limitJPEGSizeEdit")->get_text().c_str());
  s.subsampleChroma = Widget<Gtk::CheckButton>("subsampleChroma")->get_active();
  s.applyCrop = Widget<Gtk::CheckButton>("applyCrop")->get_active();
  s.convertToSRGB = Widget<Gtk::CheckButton>("convertToSRGB")->get_active();
  s.sharpen = Widget<Gtk::CheckButton>("sharpen")->get_active();
  s.watermark = Widget<Gtk::CheckButton>("watermark")->get_active();
  s.preserveExif = Widget<Gtk::CheckButton>("preserveExif")->get_active();
  s.renderSource = std::max(0, Widget<Gtk::ComboBoxText>("rawPlusJpegSource")->get_active_row_number());
  s.rawQuality = std::max(0, Widget<Gtk::ComboBoxText>("rawQuality")->get_active_row_number());
  s.showPrimaryAddressesOnly = Widget<Gtk::CheckButton>("showPrimaryOnly")->get_active();
  s.to = m_recipients[0].field->get_text();
  s.cc = m_recipients[1].field->get_text();
  s.bcc = m_recipients[2].field->get_text();
  s.subject = Widget<Gtk::Entry>("subjectEdit")->get_text();
  s.body = Widget<Gtk::TextView>("bodyText")->get_buffer()->get_text();
  s.separateEmails = Widget<Gtk::CheckButton>("sendSeparate")->get_active();
  // The one item of the pop-up is the desktop's composer, stored as the id it replaces.
  s.sendVia = 2;
}

// Raising m_syncing silences the change handlers, which would otherwise store half-written values
// or request an estimate for each widget. It is a counter, so such sections may nest.
void SendPhotosDialog::WriteControls(const SendPhotosSettings& s) {
  ++m_syncing;
  // A stored value outside 0 to 5 falls back to 2, the same default that UpdateJPEGEstimate starts
  // from.
  const int size = s.imageSizeRadio >= 0 && s.imageSizeRadio <= 5 ? s.imageSizeRadio : 2;
  Widget<Gtk::RadioButton>(kSizeIDs[size])->set_active(true);
  Widget<Gtk::Entry>("customWidth")->set_text(std::to_string(s.customWidth));
  Widget<Gtk::Entry>("customHeight")->set_text(std::to_string(s.customHeight));
  Widget<Gtk::Entry>("boxSize")->set_text(std::to_string(s.boxSize));
  Widget<Gtk::CheckButton>("limitJPEGSize")->set_active(s.limitJPEGActive);
  Widget<Gtk::Scale>("jpegQuality")->set_value(s.limitJPEGActive ? s.jpegMinQuality : s.jpegQuality);
  char megabytes[32];
  // The %g format drops needless zeros, so 2.0 shows as "2" and 1.5 as "1.5".
  std::snprintf(megabytes, sizeof megabytes, "%g", s.limitJPEGSize);
  Widget<Gtk::Entry>("limitJPEGSizeEdit")->set_text(megabytes);
  Widget<Gtk::Entry>("limitJPEGSizeEdit")->set_sensitive(s.limitJPEGActive);
  Widget<Gtk::CheckButton>("subsampleChroma")->set_active(s.subsampleChroma);
  Widget<Gtk::CheckButton>("applyCrop")->set_active(s.applyCrop);
  Widget<Gtk::CheckButton>("convertToSRGB")->set_active(s.convertToSRGB);
  Widget<Gtk::CheckButton>("sharpen")->set_active(s.sharpen);
  Widget<Gtk::CheckButton>("watermark")->set_active(s.watermark);
  Widget<Gtk::CheckButton>("preserveExif")->set_active(s.preserveExif);
  Widget<Gtk::ComboBoxText>("rawPlusJpegSource")->set_active(s.renderSource == 0 ? 0 : 1);
  Widget<Gtk::ComboBoxText>("rawQuality")->set_active(s.rawQuality == 1 ? 1 : 0);
  Widget<Gtk::CheckButton>("showPrimaryOnly")->set_active(s.showPrimaryAddressesOnly);
  m_recipients[0].field->set_text(s.to);
  m_recipients[1].field->set_text(s.cc);
  m_recipients[2].field->set_text(s.bcc);
  Widget<Gtk::Entry>("subjectEdit")->set_text(s.subject);
  Widget<Gtk::TextView>("bodyText")->get_buffer()->set_text(s.body);
  Widget<Gtk::CheckButton>("sendSeparate")->set_active(s.separateEmails);
  Widget<Gtk::ComboBoxText>("sendVia")->set_active(0);
  --m_syncing;
  UpdateQualityBuddy();
}

// The slider shows the minimum quality while the limit is on and the quality
// otherwise; each value survives the swap.
void SendPhotosDialog::OnLimitToggled() {
  if (m_syncing) return;
  auto* slider = Widget<Gtk::Scale>("jpegQuality");
  const bool on = Widget<Gtk::CheckButton>("limitJPEGSize")->get_active();
  // Without the guard, set_value would enter OnQualityChanged. With quality 80 and minimum 50,
  // switching the limit on stores 80 and shows 50; switching it off stores 50 and shows 80 again.
  ++m_syncing;
  if (on) {
    m_settings.jpegQuality = static_cast<int32_t>(slider->get_value());
    slider->set_value(m_settings.jpegMinQuality);
  } else {
    m_settings.jpegMinQuality = static_cast<int32_t>(slider->get_value());
    slider->set_value(m_settings.jpegQuality);
  }
  --m_syncing;
  Widget<Gtk::Entry>("limitJPEGSizeEdit")->set_sensitive(on);
  // No slider value equals -1, so the label is rewritten even when both qualities happen to be the
  // same number.
  m_lastJpegQuality = -1;
  UpdateJPEGEstimate();
  UpdateQualityBuddy();
}

// Keeps m_settings in step with the slider, in the field that the limit check box selects.
void SendPhotosDialog::OnQualityChanged() {
  if (m_syncing) return;
  const int32_t value = static_cast<int32_t>(Widget<Gtk::Scale>("jpegQuality")->get_value());
  (Widget<Gtk::CheckButton>("limitJPEGSize")->get_active() ? m_settings.jpegMinQuality : m_settings.jpegQuality) =
      value;
  UpdateJPEGEstimate();
  UpdateQualityBuddy();
}

// Called on each timer tick as well as after changes, so it compares with the last shown quality
// and size and sets the label only when one of them calls for it.
void SendPhotosDialog::UpdateQualityBuddy() {
  const int32_t q = static_cast<int32_t>(Widget<Gtk::Scale>("jpegQuality")->get_value());
  Gtk::Label* buddy = Widget<Gtk::Label>("jpegQualityBuddy");
  if (Widget<Gtk::CheckButton>("limitJPEGSize")->get_active()) {
    if (q != m_lastJpegQuality) {
      char text[64];
      std::snprintf(text, sizeof text, "Min. Quality: %ld", static_cast<long>(q));
      buddy->set_text(text);
    }
    // The value -2 matches none of the sizes tested below, so the first pass with the limit off
    // repaints the label.
    m_lastJpegSize = -2;  // shown again when the limit goes off
  } else {
    int32_t s = 0;
    if (m_sizing) m_sizing->GetComputedSize(s);
    // A size of -1 is shown once and not repeated when the quality moves; 0 and positive sizes are
    // shown again when either number changes.
    if ((s == -1 && m_lastJpegSize != -1) || (s == 0 && (m_lastJpegSize != 0 || q != m_lastJpegQuality)) ||
        (s > 0 && (s != m_lastJpegSize || q != m_lastJpegQuality))) {
      m_lastJpegSize = s;
      buddy->set_text(FormatJpegEstimate(q, s));
    }
  }
  m_lastJpegQuality = q;
}

// The address book is loaded and the menu built anew on each call, so check marks can follow the
// field's present text. The list stays in r.items because the caller gets a pointer to it and
// OnPopupMenuCommand indexes it later.
std::vector<PopupMenuItem>* SendPhotosDialog::GetPopupMenuItems(uint32_t commandID) {
  if (commandID < kToMenu || commandID > kBccMenu) return nullptr;
  Recipient& r = m_recipients[commandID - kToMenu];
  const std::unique_ptr<EmailAddressBook> book = EmailAddressBook::LoadShared();
  r.items = BuildAddressMenu(book.get(), r.field->get_text(),
                             Widget<Gtk::CheckButton>("showPrimaryOnly")->get_active());
  return &r.items;
}

void SendPhotosDialog::OnPopupMenuCommand(uint32_t commandID, int index) {
  if (commandID < kToMenu || commandID > kBccMenu) return;
  Recipient& r = m_recipients[commandID - kToMenu];
  if (index < 0 || static_cast<size_t>(index) >= r.items.size()) return;
  // A copy, so the entry stays valid even if the menu list is rebuilt during the edit.
  const PopupMenuItem entry = r.items[static_cast<size_t>(index)];
  // Text the user selected while typing goes first, as a typed delete would take it.
  int start = 0, end = 0;
  // A selection counts only while the field has the keyboard focus, which the menu buttons leave
  // alone when clicked.
  if (m_dialog->get_focus() == r.field && r.field->get_selection_bounds(start, end)) r.field->delete_selection();
  const std::string before = r.field->get_text();
  const std::string after = ToggleAddress(entry, before);
  // An unchanged text is not written back, which spares the cursor position and a change signal.
  if (after != before) r.field->set_text(after);
}

bool SendPhotosDialog::LoadSnapshot(XMLDocument& document, int) {
  // Starts from the current state, so a snapshot that can't be read leaves the window as it was;
  // the method returns true in that case too.
  SendPhotosSettings settings = m_settings;
  ReadControls(settings);
  if (!settings.ReadSnapshot(document)) return true;
  // The slider can show just one of the two qualities. Both are copied here so that the hidden one
  // is there when the limit is toggled.
  m_settings.jpegQuality = settings.jpegQuality;
  m_settings.jpegMinQuality = settings.jpegMinQuality;
  WriteControls(settings);
  return true;
}

bool SendPhotosDialog::SaveSnapshot(XMLDocument& document, int) {
  // Works on a copy, so saving a snapshot does not commit the user's edits to m_settings.
  SendPhotosSettings settings = m_settings;
  ReadControls(settings);
  settings.WriteSnapshot(document);
  return true;
}

std::string SendPhotosDialog::GetSnapshotTitle() { return m_title; }
void SendPhotosDialog::SetSnapshotTitle(const std::string& title) { m_dialog->set_title(title); }

// An OK that OnOK refuses keeps the window open. Any other response ends the modal loop, and Run
// tells the two outcomes apart by m_accepted.
void SendPhotosDialog::OnResponse(int response) {
  if (response == Gtk::RESPONSE_OK && !OnOK()) return;
  SKModal::Abort(m_dialog);
}

// The logo is checked before anything is saved, so a refused OK leaves the stored preferences and
// the sequence untouched. m_accepted is set last.
bool SendPhotosDialog::OnOK() {
  ReadControls(m_settings);
  if (m_settings.watermark && !ValidateWatermarkLogo(m_settings.watermarkSettings)) return false;
  m_settings.Save(CPreferences::GetPreferences());
  CSequence::SaveGlobalSequence();
  m_accepted = true;
  return true;
}

bool SendPhotosDialog::Run() {
  if (!m_dialog) return false;
  SendPhotosDialog* outer = gRunning;
  gRunning = this;
  // The label of the sequence button changes only when the Alt state does, while the estimate is
  // polled on each tick, because this is where a finished size gets shown.
  sigc::connection timer = Glib::signal_timeout().connect(
      [this] {
        const bool down = AppUtils::IsOptionKeyDown();
        if (down != m_optionKeyDown) {
          m_optionKeyDown = down;
          Widget<Gtk::Button>("sequenceButton")->set_label(down ? "Reset {seqn}" : "Set {seqn}...");
        }
        UpdateQualityBuddy();
        return true;
      },
      100);
  SKRestoreWindowFrame(*m_dialog, "SendPhotosDialog");
  SKModal::RunForWindow(*m_dialog);
  SKSaveWindowFrame(*m_dialog, "SendPhotosDialog");
  // The callback uses this and its widgets, so it is disconnected as soon as the modal loop is
  // over.
  timer.disconnect();
  gRunning = outer;
  m_dialog->hide();
  if (!m_accepted) return false;
  // The request is given the settings store and not m_settings, so it relies on OnOK having saved
  // the choices already.
  EmailOptions request(SettingsStore::Current(), m_document, m_selection, m_singleCell);
  std::unique_ptr<Watermarker> watermarker;
  // The watermarker stays null when the option is off; otherwise this function owns it until the
  // job returns.
  if (m_settings.watermark) watermarker = LoadWatermarker(m_settings.watermarkSettings);
  RunSendPhotosJob(request, watermarker.get(), nullptr);
  return true;
}

void RunSendPhotosDialog(ContactSheetViewRef view, uint32_t documentCell) {
  CSKDoc* document = view ? view->Document() : nullptr;
  if (!document) return;
  std::vector<unsigned long> cells;
  view->SelectedCellsInSortedOrder(&cells);
  const std::vector<uint32_t> selection(cells.begin(), cells.end());
  // The cell 0xFFFFFFFF means no single photo and becomes -1, the value that makes the dialog use
  // the selection.
  const long single = documentCell == 0xFFFFFFFFu ? -1 : static_cast<long>(documentCell);
  if (single >= 0 && !view->IsLocalCell(documentCell)) {
    AppUtils::MessageBox("The photo you're trying to send is not locally\navailable and cannot be sent.", MB_OK, 0);
    return;
  }
  // The early returns all come before this pause, so each pause is matched by the resume below.
  // The inner block destroys the dialog, and with it stops the sizing thread, before the query
  // goes on.
  SKDoc_PauseSpotlightSearchQuery(document);
  {
    SendPhotosDialog dialog(document, selection, single);
    dialog.Run();
  }
  SKDoc_ResumeSpotlightSearchQuery(document);
}

// Registers the table of send settings under its group; it opens no window and reads no values
// itself.
void InstallSendPhotosViaEmail() {
  RegisterSettingsTable(SendPhotosSettingsTable(), kSettingsGroupSendPhotos);
}
