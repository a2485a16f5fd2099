// The QW forms of IPTC Info and the Stationery Pad (the photo's news-agency custom
// fields beside the ordinary fields), and the pieces of the authority browser and
// caption lookup that need no window. Main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "Metadata/IPTCQWCustom.h"
#include "NewsAgency/QWCustomData.h"
#include "NewsAgency/SortSeparatedItems.h"

// The rows of a list box over custom field texts: "authority : term" for each text
// that splits, with the index of its text.
struct QWListRows {
  std::vector<std::string> rows;
  std::vector<size_t> entries;
};
QWListRows QWFillCustomFieldList(const IPTCQWCustomList& list);
// Removes the text the row shows; false when the row shows none.
bool QWRemoveRow(IPTCQWCustomList& list, const QWListRows& rows, int row);

// Where the lookup text starts before the caret (character offsets): the run of
// letters, digits, "-" and non-ASCII characters that ends at the caret.
long QWLookupStart(const std::string& utf8Text, long caret);

// Whether the find results list is shown for this many results (QWCustomShowFindWhen).
bool QWShowFindResultsList(int showWhen, size_t count);
// The find status of a fresh search, and of Next and Previous (index is 0-based).
std::string QWFindStatus(size_t count, bool more);
std::string QWStepStatus(size_t index, size_t count);
size_t QWNextIndex(size_t index, size_t count);
size_t QWPreviousIndex(size_t index, size_t count);

// Records a chosen lookup: added unless there, then the oldest dropped while 20 or more.
void QWAddRecentLookup(std::vector<std::string>& recent, const std::string& customField);

// Caption lookup as the forms run it: trims, beeps on nothing, else the window's
// lookup dialog on the trimmed text; the path chosen, empty otherwise (also
// without a dialog).
QWPath RunQWCaptionLookup(const std::string& text, QWPath (*lookup)(const std::string& trimmed));

// The list work the four forms share, over the dialog's working list; the pads'
// Apply and Merge boxes too.
class QWCustomFieldsPart {
 public:
  IPTCQWCustomList list;
  bool apply = false;
  bool merge = false;
  void Clear() { IPTCClearQWCustom(list); }
  void RemoveRow(int row) { QWRemoveRow(list, QWFillCustomFieldList(list), row); }
  // Edits a copy of the list in the window's authority browser, taken when that ends
  // with Save (true); without a browser nothing changes.
  bool Browse(bool (*browse)(IPTCQWCustomList& list));
  // Adds the chosen path's text; answers the term name, empty when nothing was chosen.
  std::string AddPath(const QWPath& path);
  // The recent lookup's text added; answers its term name, empty when it does not split.
  std::string AddRecent(const std::string& customField);

  // The record's list (and a pad's two flags) in and out, after the base dialog's.
  void Load(const IPTCRec* record, bool pad);
  void Store(IPTCRec* record, bool pad, bool& changed, bool& dateOnlyChanged);
};

class CIPTCInfoQW : public CIPTCInfo {
 public:
  using CIPTCInfo::CIPTCInfo;
  std::string GetPositionName() const override { return "IPTCInfoQW"; }
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateOnlyChanged) override;
  QWCustomFieldsPart qw;
};

class CIPTCStationeryPadQW : public CIPTCStationeryPad {
 public:
  using CIPTCStationeryPad::CIPTCStationeryPad;
  std::string GetPositionName() const override { return "IPTCStationeryPadQW"; }
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateChanged) override;
  QWCustomFieldsPart qw;
};

// The forms on the classic windows (UseClassicIPTC).
class CIPTCClassicInfoQW : public CIPTCClassicInfo {
 public:
  using CIPTCClassicInfo::CIPTCClassicInfo;
  std::string GetPositionName() const override { return "IPTCClassicInfoQW"; }
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateOnlyChanged) override;
  QWCustomFieldsPart qw;
};

class CIPTCClassicStationeryPadQW : public CIPTCClassicStationeryPad {
 public:
  using CIPTCClassicStationeryPad::CIPTCClassicStationeryPad;
  std::string GetPositionName() const override { return "IPTCClassicStationeryPadQW"; }
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateChanged) override;
  QWCustomFieldsPart qw;
};

// The QW part of a dialog that is one of the four forms, null otherwise; *pad tells
// whether it is a pad's.
QWCustomFieldsPart* QWFormPart(CIPTCBaseDialog& dialog, bool* pad);

// Makes RunIPTCInfoDialog and RunIPTCStationeryPad open these forms while the
// news-agency features are on: the classic ones while UseClassicIPTC is on.
void InstallQWForms();
