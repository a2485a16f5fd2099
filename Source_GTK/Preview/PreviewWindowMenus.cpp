// The application menu's commands while the preview window is key, and the menu
// bar the window carries for them.
#include <gtkmm/box.h>
#include <gtkmm/menubar.h>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Preview/PreviewMenuResponder.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Preview/PreviewWindowController.h"

// Uses the same lookup and current command state as PerformMenuAction, which tests the answer
// again when the item is chosen, since the state can change between the two. checked may be null.
bool PreviewWindowController::ValidateMenuAction(const std::string& action, bool* checked) {
  const PreviewMenuAnswer answer = PreviewLookUpMenuAction(action, CommandState());
  if (checked) *checked = answer.validation.checked;
  return answer.validation.enabled;
}

// An action goes either to the window, as a PreviewCommand with its argument, or to the primary
// one-up view by the names below. A closed model or a disabled action answers false with nothing
// done.
bool PreviewWindowController::PerformMenuAction(const std::string& action) {
  if (!m_model->IsOpen()) return false;
  const PreviewMenuAnswer answer = PreviewLookUpMenuAction(action, CommandState());
  if (!answer.validation.enabled) return false;
  if (answer.responder == PreviewMenuResponder::kWindow) {
    RunCommand(answer.command, answer.argument);
    return true;
  }
  COneUpPreview& view = PrimaryView();
  const uint32_t cell = view.PreviewItem();
  ContactSheetViewRef sheet = m_model->ContactSheet();
  if (action == "rotatePhotosCW") view.RotateCW();
  else if (action == "rotatePhotosCCW") view.RotateCCW();
  else if (action == "tagSelectedPhotos") view.SetTag(true);
  else if (action == "untagSelectedPhotos") view.SetTag(false);
  else if (action == "runSetGPSCoordinates") GetContactSheetCommandServices().SetGPSCoordinatesForItem(sheet, cell);
  else if (action == "runSavePhotosAs") GetContactSheetCommandServices().SavePhotosAs(sheet, cell);
  else if (action == "editImage") {
    EditDocumentItem(m_model->Document(), cell, AppUtils::EditRawPlusJPEGEditsRaw(AppUtils::IsOptionKeyDown()));
    // Closing comes after the edit call, which still takes its document from the open model.
    if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::closePreviewWindowWhenEditingExternally))
      PerformClose();
  }
  ValidateToolbar();
  // An enabled action that matches no name above also counts as taken.
  return true;
}

void PreviewWindowController::AddMenuBar() {
  Gtk::Window* window = GetWindow();
  auto* content = dynamic_cast<Gtk::Box*>(GetOutlet("content"));
  if (!window || !content) return;
  // The application's bar, as the browser windows carry it; the window lives as long as the program.
  if (Gtk::MenuBar* bar = ContactSheetWindowGetServices().BuildMenuBar(*window)) {
    // Packing puts the bar after the existing children, so it is then moved to position 0, above
    // the rest of the content.
    content->pack_start(*bar, Gtk::PACK_SHRINK);
    content->reorder_child(*bar, 0);
    bar->show_all();
  }
}
