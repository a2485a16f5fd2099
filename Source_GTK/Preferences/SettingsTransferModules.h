// Connects the settings transfer to the IPTC pick lists and layouts and to the
// structured keyword vocabulary and to the upload and export templates' accessors, for the
// program's window and for sktool alike. The pick lists must exist while a transfer
// runs (CIPTCStationeryLists::InitializeIPTCStationeryLists).
#pragma once

#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "Keywords/ControlledVocabularyDataModel.h"
#include "Scripting/TemplateSettingsAccessor.h"
#include "Settings/SettingsTransfer.h"

inline void InstallSettingsTransferModules() {
  SettingsTransferHooks& hooks = GetSettingsTransferHooks();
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
}
