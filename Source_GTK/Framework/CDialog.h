// Dialogs: a window object with a modal run and a result code, the classic hooks
// and data exchange. A dialog is either bound to a window controller that loaded
// its .ui file (the usual case) or built in code with Create. Main thread only.
#pragma once

#include <memory>

#include "Foundation/MessageBoxCodes.h"
#include "Source_GTK/Framework/CWnd.h"

// Implemented by dialogs whose close box asks someone else (a script) whether to
// close, instead of closing.
class SKCloseRequestable {
 public:
  virtual ~SKCloseRequestable() = default;
  virtual void RequestClose() = 0;
};

class CDialog : public CWnd {
 public:
  // Both arguments are ignored.
  explicit CDialog(uint32_t templateID = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Exchanges the controls through DoDataExchange; always true.
  bool UpdateData(bool saveAndValidate = true) override;

  // Builds a hidden 256 by 256 dialog window with a Gtk::Fixed content; returns 1.
  virtual int Create(uint32_t style, CWnd* parent);
  // Stores the result and ends the modal loop; the window stays on screen.
  virtual void EndModalLoop(int result);
  // Runs the dialog; answers the code it ended with, 0 when it could not run.
  virtual int DoModal();
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  // Shows the window and runs its modal session; answers the stored result.
  int RunModalLoop(uint32_t flags = 0);
  // Stores the result, ends the modal loop and puts the window away.
  void EndDialog(int result);
  // Makes the button with the tag the window's default button.
  void SetDefID(uint32_t id);

  int GetModalResult() const { return m_nModalResult; }
  // The window of the dialog (its controller's, or its own), or null.
  Gtk::Window* GetDialogWindow() const;

 protected:
  int m_nModalResult = IDOK;
  bool m_bSheet = false;

 private:
  class DialogDelegate;
  std::unique_ptr<DialogDelegate> m_pDialogDelegate;
  // EndDialog before the loop starts (from OnInitDialog) ends the run at once.
  bool m_endRequested = false;
};

// The scrollable pane of script-driven dialogs: a scrolled window inside the
// parent's container view. Its document view is, in the dark look, a scrolled
// container in the window's colour holding the controls at coordinates, and a
// plain Gtk::Layout otherwise.
class CScrollableChildDialog : public CWnd {
 public:
  CScrollableChildDialog(int unused, CWnd* parent);
  ~CScrollableChildDialog() override;
  Gtk::Widget* GetDocumentView() const { return m_pDocumentView.AsWidget(); }
  // The size of the area the pane scrolls over.
  void SetContentSize(int width, int height);

 private:
  SKNativeObject m_pDocumentView;
  std::unique_ptr<Gtk::Widget> m_ownedOrphan;
};

// Runs the modal loop of the dialog a handle of the portable code names; IDCANCEL
// when the window is no dialog.
inline int RunDialogModal(WindowHandle& window) {
  CDialog* dialog = dynamic_cast<CDialog*>(ToWindow(&window));
  return dialog ? dialog->DoModal() : IDCANCEL;
}
