// The buttons both families of IPTC windows (current and classic) share beside
// Load and Save: the snapshot button over the dialog's snapshot documents (folder
// "IPTCDialogSettings", one for Info and the pad), Job (the user, client and job
// variables dialog) and Variables (the variables palette). Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class CIPTCBaseDialog;
struct CIPTCThumbnailField;
class CThumbnailControl;
class ThumbnailControl;

class IPTCDialogFrameButtons : public SnapshotMenuHandler {
 public:
  // `runAction` runs a change of the dialog's values between reading the widgets
  // and showing the values again (the window's RunAction).
  IPTCDialogFrameButtons(CIPTCBaseDialog& dialog, Gtk::Window& window,
                         std::function<void(const std::function<void()>&)> runAction);
  ~IPTCDialogFrameButtons() override;

  // Packs the snapshot, Job and Variables buttons at the row's end (before
  // `before` when given, a child of the row).
  void AddTo(Gtk::Box& row, Gtk::Widget* before = nullptr);

  CSnapshotMenuButton& SnapshotButton() { return m_snapshotButton; }
  Gtk::Button* SnapshotWidget() const { return m_snapshotWidget; }
  Gtk::Button* JobWidget() const { return m_jobWidget; }
  Gtk::Button* VariablesWidget() const { return m_variablesWidget; }

  // SnapshotMenuHandler: the dialog's documents; the title is the window's.
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

 private:
  CIPTCBaseDialog& m_dialog;
  Gtk::Window& m_window;
  std::function<void(const std::function<void()>&)> m_runAction;
  CWnd m_owner;
  CSnapshotMenuButton m_snapshotButton;
  Gtk::Button* m_snapshotWidget = nullptr;
  Gtk::Button* m_jobWidget = nullptr;
  Gtk::Button* m_variablesWidget = nullptr;
};

// IPTC Info's picture of the photo being edited: follows the dialog's photo, and
// a preview that cannot be made is tried a few times, not on every tick.
class IPTCInfoThumbnail {
 public:
  explicit IPTCInfoThumbnail(const CIPTCThumbnailField& photo);
  ~IPTCInfoThumbnail();
  // The widget (110 x 110), managed by its container once packed.
  ThumbnailControl& Widget() const { return *m_view; }
  CThumbnailControl& Control() const { return *m_control; }
  void Refresh();

 private:
  const CIPTCThumbnailField& m_photo;
  std::unique_ptr<CThumbnailControl> m_control;
  ThumbnailControl* m_view = nullptr;
  int m_loadTries = 0;
};
