// The body shared by IPTC Info and the Stationery Pad: one value control per field,
// the exchange of the fields with an IPTCRec, metadata files, snapshot documents,
// the extension tables and Clear. It needs no display: the window controller binds
// the controls to widgets and calls the operations below from its buttons. The
// operations catch nothing; exceptions of the layers below reach the caller.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IPTCDialogs/IPTCDialogControls.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"

class KIVImageInfoRec;
class XMLDocument;
class CIPTCBaseDialog;
class SettingsStore;
struct GeneralSettings;
struct IPTCXMPGroupSettings;

enum class IPTCFieldValueKind { Text, List, Combo, Table, Parts };
enum class IPTCPopupKind { None, Single, Cursor, Separated, Lines, Column };

// One row of the field table, in the order the fields are exchanged.
struct IPTCDialogFieldRow {
  int number;               // 1-65
  const char* identifier;   // the layout's field identifier
  IPTCFieldValueKind kind;
  IPTCFieldID item;         // the record item (for combos, tables and parts: the item of its apply flag)
  uint8_t occurrence;       // 1-3 for the supplemental categories, else 0
  const char* pickList;     // "" without a pick list
  const char* militaryPickList;
  IPTCPopupKind popup;
  bool absentInMilitary;
  CIPTCEditField CIPTCBaseDialog::*edit;  // text and list fields; null for the others
};

const std::vector<IPTCDialogFieldRow>& IPTCDialogFieldTable();
// The row's pick-list key in the mode `settings` holds ("_MIL" twin in military mode).
std::string IPTCDialogPickListKey(const GeneralSettings& settings, const IPTCDialogFieldRow& row);
// The keys of the row's pop-up menus in order: one per table column or part of
// Location Created, two for Routing Destinations, else the row's own key (none
// without a pick list).
std::vector<std::string> IPTCDialogMenuPickListKeys(const GeneralSettings& settings, const IPTCDialogFieldRow& row);
// How many menus the row's pop-up has; the same in either mode.
size_t IPTCDialogMenuCount(const IPTCDialogFieldRow& row);

// The messages of the Load and Save buttons.
inline constexpr char kIPTCReadFileError[] = "Error reading IPTC from file.";
inline constexpr char kIPTCSaveFileError[] =
    "There was an error during saving.\n\nPlease check your destination folder's permissions.";
inline constexpr char kIPTCPadNothingChecked[] =
    "Only checked fields are saved from the Stationery Pad.\nNone are currently checked.";
inline constexpr char kIPTCDialogSnapshotFolder[] = "IPTCDialogSettings";

// Runs the clear-fields chooser for a dialog kind (true: the Stationery Pad).
using IPTCClearChooserRunner = void (*)(bool stationery);

class CIPTCBaseDialog {
 public:
  // `settings` holds the groups the dialog reads and writes while it runs.
  explicit CIPTCBaseDialog(SettingsStore& settings);
  CIPTCBaseDialog(const CIPTCBaseDialog&) = delete;
  CIPTCBaseDialog& operator=(const CIPTCBaseDialog&) = delete;
  virtual ~CIPTCBaseDialog();

  SettingsStore& Settings() const { return m_settings; }

  // Column titles, autocomplete keys, the Urgency items and the snapshot folder.
  virtual bool OnInitDialog();
  // The first call runs UpdateControlStates; later ones do nothing.
  virtual void OnTimer(uintptr_t id);

  virtual void OnFieldEdited(CIPTCEditField* /*control*/) {}
  virtual void UpdateControlStates();
  virtual bool IsStationeryPad() const { return false; }
  virtual void GetCurrentImageInfo(std::shared_ptr<KIVImageInfoRec>& out) { out.reset(); }
  // Mode 0 replaces every field, 1 fills from non-empty values (lists merge), 2 sets
  // flagged fields only; bit 4 asks the subclass to apply the date style.
  virtual void SetFieldsFromRecord(const IPTCRec* record, int mode);
  // Raises `changed` (never lowers it) when a field differs from the record.
  virtual void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& secondFlag);
  virtual void LoadMetadataFile();
  virtual void SaveMetadataFile();
  virtual void UpdateDateStyle() {}
  virtual void OnSelchangeDateStyle() { UpdateDateStyle(); }
  virtual void ClearFields();

  virtual void OnBnClickedAddImageCreator() { m_imageCreatorsTable.AddDefaultItem(); }
  virtual void OnBnClickedDelImageCreator() { m_imageCreatorsTable.DeleteSelectedItems(); }
  virtual void OnBnClickedAddCopyrightOwner() { m_copyrightOwnersTable.AddDefaultItem(); }
  virtual void OnBnClickedDelCopyrightOwner() { m_copyrightOwnersTable.DeleteSelectedItems(); }
  virtual void OnBnClickedAddImageRegistry() { m_imageRegistryTable.AddDefaultItem(); }
  virtual void OnBnClickedDelImageRegistry() { m_imageRegistryTable.DeleteSelectedItems(); }
  virtual void OnBnClickedAddLocationShown() { m_locationShownTable.AddDefaultItem(); }
  virtual void OnBnClickedDelLocationShown() { m_locationShownTable.DeleteSelectedItems(); }
  virtual void OnBnClickedAddArtOrObject() { m_artObjectTable.AddDefaultItem(); }
  virtual void OnBnClickedDelArtOrObject() { m_artObjectTable.DeleteSelectedItems(); }
  virtual void OnBnClickedCopyToLocation();

  // The snapshot button's documents; both always answer true.
  virtual bool LoadSnapshot(XMLDocument& document);
  virtual bool SaveSnapshot(XMLDocument& document);
  const std::string& GetSnapshotTitle() const { return m_title; }
  void SetSnapshotTitle(const std::string& title) { m_title = title; }

  // The stationery (a loaded metadata file) on the fields shown.
  void ApplyStationeryRecord(const IPTCRec* stationery);
  // Loads one metadata file as the Load button does once its path is chosen: false
  // (with the message, fields unchanged) when it cannot be read.
  bool LoadMetadataFileAt(const std::string& path);
  // Saves as the Save button does, to the given path (null: the one the save chooser
  // gives). False when nothing was written.
  bool SaveMetadataFileAt(const std::string* chosenPath);
  // The clear-fields chooser of this dialog's kind (Alt-click or right-click on Clear).
  void RunClearFieldsChooser();
  // The window showing the dialog sets it; without one the chooser request does nothing.
  IPTCClearChooserRunner m_clearChooser = nullptr;

  // The Date Created picker from and into a record by mode (for the subclasses).
  void SetDateFieldFromRecord(const IPTCRec* record, int mode);
  void GetDateFieldIntoRecord(IPTCRec* record, bool& changed) const;

  // The table's edit of a text or list row.
  CIPTCEditField& Edit(const IPTCDialogFieldRow& row) { return this->*row.edit; }
  const CIPTCEditField& Edit(const IPTCDialogFieldRow& row) const { return this->*row.edit; }

  bool m_fieldsCleared = false;
  KIVPrefs m_kivPrefs;
  IPTCRec* m_record = nullptr;
  IPTCRec* m_currentRecord = nullptr;
  CIPTCDateField m_dateControl;
  CIPTCComboField m_dateCombo;

  CIPTCEditField m_cityEdit, m_locationEdit, m_stateEdit, m_countryEdit, m_countryCodeEdit, m_objectNameEdit,
      m_categoryEdit, m_suppCat1Edit, m_suppCat2Edit, m_suppCat3Edit, m_keywordsEdit, m_photographerEdit,
      m_titleEdit, m_creditEdit, m_sourceEdit, m_captionEdit, m_captionWritersEdit, m_headlineEdit,
      m_specialInstructionsEdit, m_transmissionReferenceEdit, m_editStatusEdit, m_copyrightEdit,
      m_copyrightUrlEdit;
  CIPTCComboField m_urgencyCombobox;
  CIPTCEditField m_iptcSceneEdit, m_iptcSubjectCodeEdit, m_intellectualGenreEdit, m_rightsUsageTermsEdit,
      m_contactAddressEdit, m_contactCityEdit, m_contactStateEdit, m_contactZipEdit, m_contactCountryEdit,
      m_contactEmailEdit, m_contactPhoneEdit, m_contactWebURLEdit, m_personsShownEdit, m_featuredOrgNameEdit,
      m_featuredOrgCodeEdit, m_eventEdit, m_additionalModelInfoEdit, m_modelAgesEdit;
  CIPTCComboField m_modelAgeDisclosureCombobox, m_modelReleaseStatusCombobox;
  CIPTCEditField m_modelReleaseIdentifiersEdit;
  CIPTCTableField m_imageCreatorsTable, m_copyrightOwnersTable;
  CIPTCComboField m_propertyReleaseStatusCombobox;
  CIPTCEditField m_propertyReleaseIdentifiersEdit, m_imageSupplierNameEdit, m_imageSupplierIDEdit,
      m_imageSupplierImageIDEdit;
  CIPTCTableField m_imageRegistryTable;
  CIPTCEditField m_maxImageWidthEdit, m_maxImageHeightEdit;
  CIPTCControl m_maxImageWidthStatic, m_maxImageHeightStatic;
  CIPTCComboField m_digitalSourceTypeCombobox;
  CIPTCEditField m_sublocationEdit, m_locationCityEdit, m_locationStateEdit, m_locationCountryEdit,
      m_locationCountryCodeEdit, m_locationWorldRegionEdit;
  CIPTCTableField m_locationShownTable;
  CIPTCControl m_locationCopyButton;
  CIPTCTableField m_artObjectTable;
  CIPTCEditField m_gettyPersonalityEdit;
  CIPTCComboField m_gettyCompositionCombobox, m_gettyPosedCombobox, m_gettyEyeContactCombobox,
      m_gettyImageRankCombobox, m_gettyCallForImageCombobox, m_gettyExclusiveCoverageCombobox;
  CIPTCEditField m_gettyRoutingDestinationsEdit, m_gettyRoutingExclusionsEdit;

  CIPTCControl m_qwCustomFieldMenuButton, m_qwLookupButton, m_clearButton, m_snapshotMenuButton;
  std::string m_snapshotFolder;
  VTDateTime m_dateValue;
  bool m_controlStatesUpdated = false;

 protected:
  SettingsStore& m_settings;
  std::string m_title;
};

// Reads a metadata file as the Load button does: XMP for an ".xmp" extension in any
// case, IIM datasets otherwise, each field met flagged. False, record unchanged,
// when the file cannot be read or is not well-formed.
// `settings` remembers the kind of file read last.
bool IPTCReadDialogMetadataFile(IPTCXMPGroupSettings& settings, const KIVPrefs* prefs, const std::string& path,
                                bool stationery, IPTCRec* record);

// True for a real calendar date with a year in -999..9999 other than 0 (year 0 is
// how an empty date is kept).
bool IsValidDate(const VTDateTime& date);
