// The classic, fixed-layout forms of IPTC Info and the Stationery Pad and their
// military variants. They edit the classic field set of the dialog base and step,
// save, apply and close as the current forms do (photo list, change prompt,
// must-save flag, date handling, stored pad); what differs is the fixed window,
// Clear by the 40-entry clear tables with its own chooser, the country-code list,
// the Tab cycle and, in the pad, a merge box for the caption. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"

// One field of the classic window: the base dialog's editor, its widget id in the
// layout and its entry of the clear tables.
struct ClassicIPTCField {
  const char* widgetID;
  CIPTCEditField CIPTCBaseDialog::*edit;
  IPTCFieldID item;
  uint8_t occurrence;
  int clearEntry;
  bool absentInMilitary;
  bool multiLine;
  const char* padIdentifier;  // the pad row whose apply box sits beside it
  const char* applyBoxID;
};
const std::vector<ClassicIPTCField>& ClassicIPTCFields();
// The widget ids in Tab order (a cycle; Shift-Tab runs it backwards). The country
// code sits between Country and Object Name.
std::vector<std::string> ClassicIPTCTabOrder(bool military);
inline constexpr char kClassicCountryCodeID[] = "m_countryCodeCombobox";

// The 259 three-letter codes of the country-code list, in list order.
const std::vector<std::string>& ClassicIPTCCountryCodes();
// What the country-code entry keeps of a typed or pasted text: at most three
// letters A-Z, upper-cased. *beep when characters were cut or dropped.
std::string FilterCountryCodeText(const std::string& text, bool* beep);

// Clear by the classic tables (the pad's or the Info's; military mode leaves the
// fields its forms lack alone), as the classic Clear button does without Alt.
void ClassicClearFields(CIPTCBaseDialog& dialog, bool military);

class CIPTCClassicInfo : public CIPTCInfo {
 public:
  using CIPTCInfo::CIPTCInfo;
  std::string GetPositionName() const override { return "IPTCClassicInfo"; }
  virtual bool IsMilitary() const { return false; }
  void ClearFields() override;

 protected:
  bool IsFixedLayoutForm() const override { return true; }
};

class CIPTCInfoMil : public CIPTCClassicInfo {
 public:
  using CIPTCClassicInfo::CIPTCClassicInfo;
  std::string GetPositionName() const override { return "IPTCInfoMil"; }
  bool IsMilitary() const override { return true; }
};

class CIPTCClassicStationeryPad : public CIPTCStationeryPad {
 public:
  using CIPTCStationeryPad::CIPTCStationeryPad;
  std::string GetPositionName() const override { return "IPTCClassicStationeryPad"; }
  virtual bool IsMilitary() const { return false; }
  void ClearFields() override;
  // The caption's merge box besides the current pad's rows.
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateChanged) override;

  CIPTCCheckField m_captionMergeBox;
};

class CIPTCStationeryPadMil : public CIPTCClassicStationeryPad {
 public:
  using CIPTCClassicStationeryPad::CIPTCClassicStationeryPad;
  std::string GetPositionName() const override { return "IPTCStationeryPadMil"; }
  bool IsMilitary() const override { return true; }
};

// Which form IPTC Info and the pad open in: military ahead of the news-agency form, then the
// classic, then the current one.
enum class IPTCInfoForm { kMilitary, kNewsAgency, kClassic, kCurrent };
IPTCInfoForm ChooseIPTCInfoForm(bool militaryMode, bool newsAgency, bool useClassic);

// The news-agency forms come from their own module; until it installs them the
// current forms stand in.
struct IPTCNewsAgencyForms {
  std::unique_ptr<CIPTCInfo> (*info)(SettingsStore& settings) = nullptr;
  std::unique_ptr<CIPTCStationeryPad> (*pad)(SettingsStore& settings) = nullptr;
};
void SetIPTCNewsAgencyForms(const IPTCNewsAgencyForms& forms);
const IPTCNewsAgencyForms& GetIPTCNewsAgencyForms();
