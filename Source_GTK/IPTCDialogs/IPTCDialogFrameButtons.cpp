/*
 * Adds snapshot, job and variables buttons to a window's button row and passes snapshot loads and
 * saves on to the dialog. Both run inside the window's action callback, so that the widgets are
 * refreshed around the call. The thumbnail part compares its control with the dialog's photo at
 * each refresh and loads a picture only while one is lacking.
 */
#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"

#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "IPTCDialogs/CIPTCInfoControls.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"

IPTCDialogFrameButtons::IPTCDialogFrameButtons(CIPTCBaseDialog& dialog, Gtk::Window& window,
                                               std::function<void(const std::function<void()>&)> runAction)
    : m_dialog(dialog), m_window(window), m_runAction(std::move(runAction)) {
  m_owner.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&window)));
}

IPTCDialogFrameButtons::~IPTCDialogFrameButtons() = default;

void IPTCDialogFrameButtons::AddTo(Gtk::Box& row, Gtk::Widget* before) {
  auto add = [&](Gtk::Button* button) {
    button->set_focus_on_click(false);
    row.pack_start(*button, false, false);
    if (before) {
      // After the buttons already placed before `before`.
      int position = 0;
      // With children A and `before`, packing gives A, `before`, new; the loop stops at 1 and the
      // reorder gives A, new, `before`. The next button counts A and new, gets 2, and so lands
      // after the first.
      for (Gtk::Widget* child : row.get_children()) {
        if (child == before) break;
        ++position;
      }
      row.reorder_child(*button, position);
    }
    button->show();
  };
  m_snapshotWidget = Gtk::manage(new Gtk::Button("Snapshots"));
  m_snapshotWidget->set_tooltip_text("Snapshots");
  m_snapshotWidget->set_name("iptcSnapshotButton");
  add(m_snapshotWidget);
  m_snapshotButton.Attach(SKNativeObject(static_cast<Gtk::Widget*>(m_snapshotWidget)));
  m_snapshotButton.SetSnapshotHandler(this, &m_owner);
  m_snapshotButton.m_snapshotID = 0;
  m_snapshotButton.SetSnapshotFolder(kIPTCDialogSnapshotFolder);

  m_jobWidget = Gtk::manage(new Gtk::Button("Job..."));
  m_jobWidget->signal_clicked().connect([this] { RunUserClientVariablesDialog(&m_owner); });
  add(m_jobWidget);
  m_variablesWidget = Gtk::manage(new Gtk::Button("Variables..."));
  m_variablesWidget->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  add(m_variablesWidget);
}

bool IPTCDialogFrameButtons::LoadSnapshot(XMLDocument& document, int) {
  bool loaded = true;
  // The result is captured by reference and read on the next line, so the callback has to run the
  // action before it returns, not queue it.
  m_runAction([&] { loaded = m_dialog.LoadSnapshot(document); });
  return loaded;
}

bool IPTCDialogFrameButtons::SaveSnapshot(XMLDocument& document, int) {
  bool saved = false;
  // Reading the widgets first: the document holds what the window shows.
  m_runAction([&] { saved = m_dialog.SaveSnapshot(document); });
  return saved;
}

std::string IPTCDialogFrameButtons::GetSnapshotTitle() { return m_window.get_title(); }

void IPTCDialogFrameButtons::SetSnapshotTitle(const std::string& title) { m_window.set_title(title); }

IPTCInfoThumbnail::IPTCInfoThumbnail(const CIPTCThumbnailField& photo)
    : m_photo(photo), m_control(std::make_unique<CThumbnailControl>()) {
  m_view = Gtk::manage(new ThumbnailControl);
  m_view->set_size_request(110, 110);
  m_control->SetShowGadgets(photo.interactive);
  m_control->Attach(SKNativeObject(static_cast<Gtk::Widget*>(m_view)));
}

IPTCInfoThumbnail::~IPTCInfoThumbnail() = default;

void IPTCInfoThumbnail::Refresh() {
  // The item is compared before the bitmap is tested: a new photo starts again with a count of 0,
  // so five failed loads of the last photo do not use up the tries of the next.
  if (m_control->Document() != m_photo.document || m_control->Cell() != m_photo.item) {
    m_control->SetItem(m_photo.document, m_photo.item);
    m_loadTries = 0;
  }
  if (m_control->HasItem() && !m_control->Bitmap() && m_loadTries < 5) {
    ++m_loadTries;
    m_control->LoadImageIfNeeded();
  }
}
