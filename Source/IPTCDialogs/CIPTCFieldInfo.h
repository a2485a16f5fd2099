// One entry of a field layout of the IPTC dialogs: a field or a group heading,
// named by its fixed identifier ("Headline", "Group Label 3"). Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CIPTCFieldInfo {
 public:
  CIPTCFieldInfo() = default;
  CIPTCFieldInfo(std::string identifier, std::string label, int32_t numRows, int32_t column, bool enabled,
                 bool visible)
      : identifier(std::move(identifier)),
        label(std::move(label)),
        numRows(numRows),
        column(column),
        enabled(enabled),
        visible(visible) {}
  CIPTCFieldInfo(const CIPTCFieldInfo&) = default;
  CIPTCFieldInfo& operator=(const CIPTCFieldInfo&) = default;
  virtual ~CIPTCFieldInfo() = default;

  bool operator==(const CIPTCFieldInfo& other) const {
    return identifier == other.identifier && label == other.label && numRows == other.numRows &&
           column == other.column && enabled == other.enabled && visible == other.visible;
  }

  std::string identifier;
  // Shown for the field (the heading text of a group); "" keeps the dialog's own.
  std::string label;
  // Text rows of the field's control; 0 keeps its designed height.
  int32_t numRows = 0;
  // 0 the left column, anything else the right one.
  int32_t column = 0;
  bool enabled = false;
  bool visible = false;
};

// Top to bottom, each column read on its own.
using IPTCFieldLayout = std::vector<CIPTCFieldInfo>;
