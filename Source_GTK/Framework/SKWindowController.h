// The window controller of a dialog: loads the dialog's .ui file, owns the window
// and the dialog object, binds outlets by tag and the OK and Cancel buttons to the
// dialog, and saves and restores the window's frame. Main thread only.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Source_GTK/Framework/SKWindowFrames.h"

class CDialog;
class CWnd;

class SKWindowController {
 public:
  // Loads "<uiName>.ui" from the "ui" folder of the resources, or the GResource
  // path `uiName` when it starts with "/", or the file when it ends in ".ui". The
  // window is the object with the id "window" (else the first window). When the
  // file cannot be loaded the controller has no window and logs why.
  explicit SKWindowController(const std::string& uiName);
  // Takes the window from a builder that is already filled.
  SKWindowController(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& frameName);
  // Deletes the dialog, then the window.
  virtual ~SKWindowController();
  SKWindowController(const SKWindowController&) = delete;
  SKWindowController& operator=(const SKWindowController&) = delete;

  Gtk::Window* GetWindow() const { return m_window.get(); }
  Glib::RefPtr<Gtk::Builder> GetBuilder() const { return m_builder; }
  // The name frames are saved under (the .ui file's base name).
  const std::string& GetFrameName() const { return m_frameName; }

  // The widget of a builder id, or the tagged widget in the window; null when none.
  Gtk::Widget* GetOutlet(const std::string& id) const;
  Gtk::Widget* GetOutletWithTag(int32_t tag) const;

  // Takes the dialog into the controller's ownership and attaches the controller
  // as its native object.
  void SetDialog(CDialog* dialog);
  CDialog* GetDialog() const { return m_dialog.get(); }
  // Attaches the tagged widget to a control member of the dialog; false when the
  // window has no such widget.
  bool AttachOutlet(CWnd& control, int32_t tag);

  // Runs the dialog modally inside the foundation's nesting count; IDCANCEL when
  // there is no dialog.
  int RunModal();

  // Shows the window (before the dialog's modal loop).
  virtual void ShowWindow();
  // Called just before ShowWindow shows the window.
  virtual void WindowWillShow() {}
  // A timer of the dialog fired.
  virtual void OnTimer(uint32_t timerID);
  virtual void OnBnClickedOk();
  virtual void OnBnClickedCancel();
  // The close box or Escape: cancels the dialog by default. Answers whether GTK
  // may destroy the window (never, by default).
  virtual bool WindowShouldClose();

  void CenterWindow();
  // Puts the window at the frame saved under its name; false when none is saved.
  bool RestoreFrame();
  void SaveFrame() const;

 private:
  void TakeWindow(const std::string& windowId);
  void ApplyTags();
  void BindStandardButtons();

  Glib::RefPtr<Gtk::Builder> m_builder;
  std::unique_ptr<Gtk::Window> m_window;
  std::unique_ptr<CDialog> m_dialog;
  std::string m_frameName;
};

// The folder of the program's .ui files, ending in "/"; "" when none is found.
std::string SKUIFolder();
