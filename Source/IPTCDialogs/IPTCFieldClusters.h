// The controls of each field and group heading of IPTC Info and the Stationery
// Pad, grouped so that the user's layout can reorder, relabel, size, hide and
// disable them, and chain them into the Tab order. The controls are reached
// through IPTCClusterControl, so the layout runs over widgets and over plain test
// doubles alike. Main thread only, while a dialog initialises.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCFieldInfo.h"

// Inclusive rectangle, y downwards; width and height are right − left and bottom − top.
struct IPTCClusterRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

struct IPTCClusterPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// One control of a dialog as the layout sees it.
class IPTCClusterControl {
 public:
  virtual ~IPTCClusterControl() = default;
  // The control's place in the field box as it stands now.
  virtual IPTCClusterRect GetWindowRect() const = 0;
  // Moves the top-left corner, keeping the size, and shows the control.
  virtual void MoveAndShow(int32_t x, int32_t y) = 0;
  // Sets the size (right − left, bottom − top), keeping the place, and shows it.
  virtual void ResizeAndShow(int32_t width, int32_t height) = 0;
  virtual void Show(bool shown) = 0;
  virtual void Enable(bool enabled) = 0;
  virtual void SetText(const std::string& text) = 0;
  // A multi-line or single-line text view.
  virtual bool IsTextView() const = 0;
  // An editable text field or combo box (text views answer false).
  virtual bool IsEditableTextField() const { return false; }
  // Whether the control can take the keyboard focus at all.
  virtual bool AcceptsFirstResponder() const { return IsTextView() || IsEditableTextField(); }
  // Gives the field box that holds the control this height; false when the
  // control is not inside one.
  virtual bool SetFieldsBoxHeight(int32_t /*height*/) { return false; }
};

// The controls of one field or group heading; the controls are not owned.
class CIPTCFieldCluster {
 public:
  CIPTCFieldCluster() = default;
  CIPTCFieldCluster(const CIPTCFieldCluster&) = default;
  CIPTCFieldCluster& operator=(const CIPTCFieldCluster&) = default;
  virtual ~CIPTCFieldCluster() = default;

  // Empties the cluster, then takes the key and the three controls and records the
  // anchor's present top-left as the origin of the offsets.
  void SetControls(const std::string& key, IPTCClusterControl* anchor, IPTCClusterControl* field,
                   IPTCClusterControl* label);
  // Kind 0 keeps its offset from the anchor; kind 1 sits below the field control
  // and moves down with its change of height.
  void AddControl(IPTCClusterControl* control, int32_t kind);

  std::string key;
  CIPTCFieldInfo info;
  std::vector<IPTCClusterControl*> controls;
  std::vector<IPTCClusterPoint> offsets;
  std::vector<int32_t> kinds;
  IPTCClusterControl* fieldControl = nullptr;
  IPTCClusterControl* labelControl = nullptr;
  IPTCClusterControl* anchor = nullptr;
  IPTCClusterPoint anchorOrigin;
};

// What records the Tab order: the window controller of the dialog.
class IPTCKeyViewLinker {
 public:
  virtual ~IPTCKeyViewLinker() = default;
  virtual void SetupNextResponder(IPTCClusterControl* next, IPTCClusterControl* responder) = 0;
  virtual void SetupPreviousResponder(IPTCClusterControl* previous, IPTCClusterControl* responder) = 0;
  // The theme again, once the order is set.
  virtual void SkinWindow() {}
};

// Puts the clusters into the layout's order with their entries; clusters the layout
// does not name follow, shown and enabled in the first column.
void ApplyLayoutToFieldClusters(std::vector<CIPTCFieldCluster>& clusters, const IPTCFieldLayout& layout);
// Stacks the visible clusters in their columns, sizes the field box and answers the
// first visible text view (null when there is none).
IPTCClusterControl* LayOutFieldClusters(const std::vector<CIPTCFieldCluster>& clusters, IPTCClusterPoint first,
                                        IPTCClusterPoint second);
// Chains the text-entry controls of the visible clusters, last back to first.
// A null linker does nothing.
void SetupFieldClusterKeyViewLoop(IPTCKeyViewLinker* linker, const std::vector<CIPTCFieldCluster>& clusters);
bool IsTextEntryControl(const IPTCClusterControl* control);
