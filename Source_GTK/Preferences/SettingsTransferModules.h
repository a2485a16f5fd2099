// The settings transfer's services over the IPTC pick lists and layouts, the
// structured keyword vocabulary and the upload and export templates' accessors,
// which the program and sktool-gui hand over at their start. The pick lists must
// exist while a transfer runs (CIPTCStationeryLists::InitializeIPTCStationeryLists).
#pragma once

#include <string>
#include <vector>

#include "AppDialogs/ApplicationMapping.h"
#include "Browser/SelectDateRangeDialog.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "Keywords/ControlledVocabularyDataModel.h"
#include "Output/CCopyOptions.h"
#include "Scripting/TemplateSettingsAccessor.h"
#include "Settings/SettingsTransfer.h"

// The key-by-key copies of the dialogs that have no window module to install them;
// before the first load, since the conversion of old preferences runs them too.
inline void InstallPreferencesTransfersOfDialogs() {
  InstallApplicationMappingPreferencesTransfer();
  InstallCopyOptionsPreferencesTransfer();
  CSelectDateRangeDialog::InstallPreferencesTransfer();
}

inline SettingsTransferServices MakeSettingsTransferModules() {
  SettingsTransferServices hooks;
  hooks.getPickList = [](const std::string& key, std::vector<std::string>& entries) {
    const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
    if (!list) return false;
    entries.assign(list->begin(), list->end());
    return true;
  };
  hooks.addToPickList = [](const std::string& key, const std::string& value) {
    CIPTCStationeryLists::AddToList(value, key);
  };
  hooks.clearPickList = [](const std::string& key) { CIPTCStationeryLists::ClearList(key); };
  hooks.copyLayout = &CopyCustomizedIPTCLayout;
  hooks.mergeVocabulary = [](const std::string& text) {
    ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::GetDataModel();
    return model->ImportVocabulary(text, false) && model->SaveDataModel();
  };
  hooks.vocabularyReplaced = [] {
    if (ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::ExistingDataModel())
      model->LoadVocabulary(ControlledVocabularyDataModel::VocabularyFilePath(), false);
  };
  hooks.templateSettings = &MakeTemplateSettingsSource;
  return hooks;
}

inline const SettingsTransferServices& SettingsTransferModules() {
  static const SettingsTransferServices services = MakeSettingsTransferModules();
  return services;
}
