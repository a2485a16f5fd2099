// IPTC Info's stationery, snapshot and evaluation commands, and the button titles
// that the held keys give them.
#include <cstdio>

#include "Browser/ContactSheetGridModel.h"
#include "Cache/SKCache.h"
#include "Cache/SKCacheWorkersPause.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCSnapshots.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"

unsigned IPTCDialogModifierState() {
  const bool option = AppUtils::IsOptionKeyDown();
  if (AppUtils::IsCommandKeyDown() && !option) return 0;
  return (option ? 1u : 0u) | (AppUtils::IsControlKeyDown() ? 2u : 0u);
}

void CIPTCInfo::UpdateModifierTitles() {
  const unsigned state = IPTCDialogModifierState();
  if (state == m_modifierState) return;
  m_modifierState = state;
  switch (state) {
    case 0:
      m_saveUploadAndAdvanceButton.title = m_uploadButtonTitle;
      m_clearButtonTitle = "Clear";
      m_copyFromStationeryButton.title = "Apply Stationery Pad";
      m_okButton.title = "OK";
      break;
    case 1:
    case 3:
      m_saveUploadAndAdvanceButton.title = "Upload Options";
      m_clearButtonTitle = "Options";
      m_copyFromStationeryButton.title = state == 3 && m_contactSheetView && m_contactSheetView->CalcNumItemsSelected()
                                             ? "Apply to Selected"
                                             : "Copy to Stationery";
      m_okButton.title = "Eval";
      break;
    default: break;
  }
}

void CIPTCInfo::OnBnClickedCopyFromStationery() {
  const bool option = AppUtils::IsOptionKeyDown();
  const bool command = AppUtils::IsCommandKeyDown() && !option;
  if (option && AppUtils::IsControlKeyDown() && !command && m_contactSheetView &&
      m_contactSheetView->CalcNumItemsSelected() != 0)
    ApplyToSelected();
  else if (!option || command)
    ApplyStationeryPadToFields();
  else
    CopyToStationery();
}

void CIPTCInfo::ApplyStationeryPadToFields() {
  IPTCRec pad;
  if (!IPTC_XMP_Utils::LoadStationeryPad(&m_kivPrefs, &pad)) return;
  if (!IPTCHasFlaggedFields(&pad)) {
    AppUtils::MessageBox(kIPTCPadNoFieldsToApply, kIPTCBoxOK, 0);
    return;
  }
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  if (!info) return;
  IPTCRec record(*m_currentRecord);
  bool changed = false, dateOnly = false;
  GetFieldsIntoRecord(&record, changed, dateOnly);
  ApplyIPTCStationeryPad(&m_kivPrefs, &pad, &record, info.get(), nullptr, 1, 1, 1);
  // The fixed-layout form leaves a date the pad did not give as it is.
  SetFieldsFromRecord(&record, IsFixedLayoutForm() ? 1 : 0);
}

void CIPTCInfo::CopyToStationery() {
  IPTCRec fields(*m_currentRecord);
  bool changed = false, dateOnly = false;
  GetFieldsIntoRecord(&fields, changed, dateOnly);
  IPTCRec stationery;
  MakeIPTCSnapshotRecord(&fields, &stationery);
  IPTCRec pad;
  if (IPTC_XMP_Utils::LoadStationeryPad(&m_kivPrefs, &pad)) {
    for (int i = 0; i < kIPTCFlagCount; ++i) stationery.mergeFlags[i] = pad.mergeFlags[i];
  } else {
    for (bool& merge : stationery.mergeFlags) merge = false;
  }
  IPTC_XMP_Utils::SaveStationeryPad(&m_kivPrefs, &stationery);
}

void CIPTCInfo::ApplyToSelected() {
  try {
    IPTCRec fields(*m_currentRecord);
    bool changed = false, dateOnly = false;
    GetFieldsIntoRecord(&fields, changed, dateOnly);
    AddIPTCSnapshot(&fields);
    SKCacheWorkersPause pause;
    std::vector<unsigned long> cells;
    if (m_contactSheetView) m_contactSheetView->SelectedCellsInSortedOrder(&cells);
    CSequence::SetTotal(nullptr, static_cast<uint32_t>(cells.size()));
    unsigned long unreadable = 0;
    uint32_t index = 0;
    for (unsigned long cell : cells) {
      const uint32_t item = static_cast<uint32_t>(cell);
      CSequence::SetIndex(nullptr, ++index);
      std::shared_ptr<KIVImageInfoRec> info;
      // Read first: a photo that cannot be read also cannot take IPTC, and would be
      // passed over in silence when its record was not yet in memory.
      SKDoc_ItemImageInfoPtr(&m_kivPrefs, m_document, item, info);
      if (!info) {
        ++unreadable;
        continue;
      }
      if (!SKDoc_ItemCanUpdateIPTC(&m_kivPrefs, m_document, item)) continue;
      IPTCRec record;
      if (!SKDoc_LoadItemIntoIPTCRec(&m_kivPrefs, m_document, item, &record)) {
        ++unreadable;
        continue;
      }
      CSequence::ClearUsed(nullptr);
      ApplyIPTCSnapshot(&record, 0, info.get());
      ExpandVariablesInIPTCRecord(&m_kivPrefs, nullptr, info.get(), &record);
      CodeReplacement::ReplaceCodesInIPTCRecord(&record);
      std::string why;
      const bool written = IPTCCanWritePhoto(info->GetFullPath()) &&
                           SKDoc_SaveItemIPTCRecord(&m_kivPrefs, m_document, item, &record, &why);
      if (!written) {
        ++m_failedSaves;
        const std::string text = why.empty() ? std::string(kIPTCSaveError) : std::string(kIPTCSaveError) + "\n" + why;
        AppUtils::MessageBox(text.c_str(), kIPTCBoxOK, 0);
      }
      if (CSequence::AdvanceIfUsed(nullptr, written)) CSequence::SaveGlobalSequence();
      if (item == m_currentItem) SetFieldsFromRecord(&record, 0);
    }
    if (unreadable) {
      char text[160];
      std::snprintf(text, sizeof text, kIPTCUnreadableSelected, unreadable);
      AppUtils::MessageBox(text, kIPTCBoxOK, 0);
    }
  } catch (...) {
    SKLog("Unexpected exception in CIPTCInfo::OnBnClickedCopyFromStationery()");
  }
}

void CIPTCInfo::Evaluate() {
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  if (!info) return;
  IPTCRec record(*m_currentRecord);
  bool changed = false, dateOnly = false;
  GetFieldsIntoRecord(&record, changed, dateOnly);
  ExpandVariablesInIPTCRecord(&m_kivPrefs, nullptr, info.get(), &record);
  CodeReplacement::ReplaceCodesInIPTCRecord(&record);
  SetFieldsFromRecord(&record, 0);
}

void CIPTCInfo::OnBnClickedIptcCopyButton() {
  IPTCRec record(*m_currentRecord);
  bool changed = false, dateOnly = false;
  GetFieldsIntoRecord(&record, changed, dateOnly);
  AddIPTCSnapshot(&record);
  UpdateNavigationButtons();
}

void CIPTCInfo::OnBnClickedIptcPasteButton() {
  if (!m_pasteButton.enabled) return;
  std::shared_ptr<KIVImageInfoRec> info;
  GetCurrentImageInfo(info);
  if (!info) return;
  IPTCRec record;
  record.clearRecord();
  record.dateCreated = VTDateTime();
  if (!ApplyIPTCSnapshot(&record, 0, info.get())) return;
  record.dateCreated = m_currentRecord->dateCreated;
  SetFieldsFromRecord(&record, 0);
}
