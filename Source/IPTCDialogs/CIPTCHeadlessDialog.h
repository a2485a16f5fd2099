// IPTC Info or the Stationery Pad without a window: the dialog base with the parts
// the two dialogs add to it (the Date Created picker, and in the pad the apply and
// merge boxes with the colour class, rating and tag), for the command-line tool and
// the tests. Main thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IPTCDialogs/CIPTCBaseDialog.h"

class CIPTCHeadlessDialog : public CIPTCBaseDialog {
 public:
  CIPTCHeadlessDialog(SettingsStore& settings, bool stationery);

  bool IsStationeryPad() const override { return m_stationery; }
  void GetCurrentImageInfo(std::shared_ptr<KIVImageInfoRec>& out) override { out = m_imageInfo; }
  void SetFieldsFromRecord(const IPTCRec* record, int mode) override;
  void GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& secondFlag) override;

  // Every field as shown: the layout identifier and the field's value, in table order
  // (lists joined, table rows as "a; b" joined by " | ", choices by their text).
  std::vector<std::pair<std::string, std::string>> FieldLines() const;

  std::shared_ptr<KIVImageInfoRec> m_imageInfo;
  // The pad's apply and merge boxes, date style, colour class, rating and tag.
  IPTCRec m_padSettings;
  int m_lastMode = -1;

 private:
  bool m_stationery;
};
