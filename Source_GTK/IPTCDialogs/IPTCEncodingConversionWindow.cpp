/*
 * Runs the encoding conversion dialog modelled by CConvertIPTCEncodingsDialog in a generic batch
 * tool window, for a view whose selection has local items.
 */
#include "Source_GTK/IPTCDialogs/IPTCEncodingConversionWindow.h"

#include <memory>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "IPTCDialogs/IPTCEncodingConversion.h"
#include "Source_GTK/BatchTools/BatchToolWindow.h"
#include "Settings/SettingsStore.h"

void RunConvertIPTCEncodings(ContactSheetViewRef view) {
  if (!view || !view->HasSelectedLocalItems()) return;
  auto dialog = std::make_unique<CConvertIPTCEncodingsDialog>(SettingsStore::Current());
  // Taken before the move below empties dialog; the combo bindings and callbacks need it while the
  // controller owns the object.
  CConvertIPTCEncodingsDialog* d = dialog.get();
  d->m_view = view;
  BatchToolWindowController controller(
      "ConvertIPTCTextEncodingsDialog", std::move(dialog),
      {{"m_inputEncodingCombo", &d->m_inputEncodingCombo}, {"m_outputEncodingCombo", &d->m_outputEncodingCombo}},
      {},
      {{"m_inputEncodingCombo", [d] { d->OnSelChangeEncodingCombo(); }},
       {"m_outputEncodingCombo", [d] { d->OnSelChangeEncodingCombo(); }}});
  RunBatchToolWindow(controller);
  // Runs however the window was closed.
  view->UpdateAll();
}
