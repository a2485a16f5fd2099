// The one-up view's sound, render-quality, IPTC snapshot and stationery, Open With
// and droplet commands. The IPTC and application commands are the grid's, run on
// the previewed cell.
#include "Browser/ContactSheetGridCommands.h"
#include "Browser/ContactSheetGridPaste.h"
#include "Document/CSKDoc.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Preview/PreviewSounds.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Preview/COneUpPreview.h"

namespace {

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

}  // namespace

void COneUpPreview::PlaySounds() {
  const uint32_t cell = HaveItem() ? m_item : kPreviewNoSoundCell;
  m_lastSoundPlayedCell = PreviewPlayItemSounds(m_document, cell, m_lastSoundPlayedCell, Prefs());
}

void COneUpPreview::SetTag(bool on) {
  if (!HaveItem()) return;
  m_document->SetItemTag(m_item, on, Prefs());
  ItemUpdated();
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::advanceWhenTagged)) AdvanceToNextPhoto();
}

void COneUpPreview::ToggleRenderQuality() {
  if (!StoredRawPreviewSetting(CPreferences::GetPreferences(), &RawPreviewSettings::previewRawRenderingEnabled) ||
      !HaveItem() || m_cropTool->InCropLoop())
    return;
  m_document->SetItemRenderRequestHighQuality(m_item, !m_document->ItemRenderHighQualityValue(m_item));
  queue_draw();
  if (m_container) m_container->UpdateStatusMessage();
  if (m_window) m_window->UpdatePreviewControls();
}

void COneUpPreview::TakeIPTCSnapshot() {
  if (!HaveItem() || !m_sheet) return;
  if (ContactSheetGridModel* grid = m_sheet)
    ContactSheetGridPaste(*grid, m_sheet).TakeSnapshot(m_item);
}

void COneUpPreview::PasteIPTCSnapshot(size_t index) {
  if (!HaveItem() || !m_sheet) return;
  // Keeps the photo's creation date; an item that cannot take IPTC is passed over.
  if (ContactSheetGridModel* grid = m_sheet)
    ContactSheetGridPaste(*grid, m_sheet).PasteSnapshotToCell(index, m_item);
  ItemUpdated();
}

void COneUpPreview::ApplyIPTCStationery() {
  if (!HaveItem() || !m_sheet) return;
  if (IPTCRec* pad = ContactSheetGridPaste::LoadFlaggedStationeryPad(&KIVPrefs::Of(SettingsStore::Current()))) {
    ContactSheetGridPaste::ApplyStationeryToViewCell(m_sheet, pad, static_cast<uint32_t>(m_item));
    IPTCDisposeRecord(&pad);
  }
  ItemUpdated();
}

void COneUpPreview::OpenWith(int tag) {
  if (!HaveItem() || !m_sheet) return;
  ContactSheetGridModel* grid = m_sheet;
  if (grid && grid->Document()) ContactSheetGridCommands(*grid, m_sheet).OpenItemWith(tag, m_item);
  if (m_window &&
      StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::closePreviewWindowWhenEditingExternally))
    m_window->PerformClose();
}

void COneUpPreview::SendToDroplet(const std::string& dropletName) {
  if (!HaveItem() || !m_sheet) return;
  // The name comes from the listing that built the menu; the grid joins it to the folder.
  if (ContactSheetGridModel* grid = m_sheet)
    ContactSheetGridCommands(*grid, m_sheet).SendItemToDroplet(dropletName, m_item);
}
