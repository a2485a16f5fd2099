/*
 * Places the controls of field clusters according to a stored layout and chains them for the
 * keyboard. The layout first orders the clusters and gives each its entry; the layout pass then
 * measures all of them, sizes the box and moves the controls; the key loop follows the resulting
 * cluster order. Positions come from the offsets recorded when controls were added, so clusters
 * are filled before anything moves.
 */
#include "IPTCDialogs/IPTCFieldClusters.h"

#include <algorithm>
#include <cstdint>

namespace {

// The tallest a field is made: a stored layout may ask for any number of rows, and
// a window cannot be taller than this.
constexpr int64_t kMaxFieldHeight = 30000;

// Room a field of n text rows needs: 18 points a row and the frame.
int32_t FieldHeight(const CIPTCFieldCluster& cluster, const IPTCClusterRect& field) {
  // No row count keeps the height the field has now. Three rows give 3 * 18 + 4 = 58; the product
  // is taken in 64 bits, so a huge count meets the cap instead of overflowing.
  if (cluster.info.numRows <= 0) return field.Height();
  return static_cast<int32_t>(std::min<int64_t>(int64_t{cluster.info.numRows} * 18 + 4, kMaxFieldHeight));
}

// How far the controls sitting below the field reach past its bottom.
int32_t ExtraDepth(const CIPTCFieldCluster& cluster, const IPTCClusterRect& field) {
  // Starting at zero means controls that end above the field's bottom add no depth.
  int32_t depth = 0;
  for (size_t i = 0; i < cluster.controls.size(); ++i) {
    IPTCClusterControl* control = cluster.controls[i];
    if (cluster.kinds[i] != 1 || control == cluster.fieldControl || control == cluster.anchor) continue;
    depth = std::max(depth, control->GetWindowRect().bottom - field.bottom);
  }
  return depth;
}

struct ClusterMetrics {
  IPTCClusterRect anchor, field;
  int32_t height = 0, depth = 0, advance = 0;
};

// A hidden cluster keeps advance 0 and so takes no room in its column. A visible one whose field
// starts 10 below the anchor, is 58 high and has controls reaching 20 past it advances 10 + 58 +
// 20 + 6 = 94.
ClusterMetrics Measure(const CIPTCFieldCluster& cluster) {
  ClusterMetrics m;
  m.anchor = cluster.anchor->GetWindowRect();
  m.field = cluster.fieldControl->GetWindowRect();
  m.height = FieldHeight(cluster, m.field);
  m.depth = ExtraDepth(cluster, m.field);
  if (cluster.info.visible) m.advance = (m.field.top - m.anchor.top) + m.height + m.depth + 6;
  return m;
}

}  // namespace

// Must run before AddControl, which measures offsets from the origin set here. The three controls
// are only remembered; they join the list of controls through AddControl alone.
void CIPTCFieldCluster::SetControls(const std::string& newKey, IPTCClusterControl* newAnchor,
                                    IPTCClusterControl* field, IPTCClusterControl* label) {
  key = newKey;
  info = CIPTCFieldInfo();
  controls.clear();
  offsets.clear();
  kinds.clear();
  anchor = newAnchor;
  fieldControl = field;
  labelControl = label;
  anchorOrigin = {};
  if (anchor) {
    const IPTCClusterRect rect = anchor->GetWindowRect();
    anchorOrigin = {rect.left, rect.top};
  }
}

void CIPTCFieldCluster::AddControl(IPTCClusterControl* control, int32_t kind) {
  if (!control) return;
  const IPTCClusterRect rect = control->GetWindowRect();
  controls.push_back(control);
  offsets.push_back({rect.left - anchorOrigin.x, rect.top - anchorOrigin.y});
  kinds.push_back(kind);
}

void ApplyLayoutToFieldClusters(std::vector<CIPTCFieldCluster>& clusters, const IPTCFieldLayout& layout) {
  std::vector<CIPTCFieldCluster> ordered;
  ordered.reserve(clusters.size());
  for (const CIPTCFieldInfo& entry : layout)
    for (const CIPTCFieldCluster& cluster : clusters)
      if (cluster.key == entry.identifier) {
        ordered.push_back(cluster);
        ordered.back().info = entry;
      }
  const size_t named = ordered.size();
  for (const CIPTCFieldCluster& cluster : clusters) {
    // Only the entries placed by the layout are searched, so unnamed clusters that share a key are
    // all kept.
    const bool placed = std::any_of(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(named),
                                    [&](const CIPTCFieldCluster& c) { return c.key == cluster.key; });
    if (placed) continue;
    ordered.push_back(cluster);
    // Zero rows and an empty label leave the field's height and the label's text as they are.
    ordered.back().info = CIPTCFieldInfo("", "", 0, 0, true, true);
  }
  clusters = std::move(ordered);
}

IPTCClusterControl* LayOutFieldClusters(const std::vector<CIPTCFieldCluster>& clusters, IPTCClusterPoint first,
                                        IPTCClusterPoint second) {
  if (clusters.empty()) return nullptr;
  // Checked for all clusters before the first move, so a cluster without anchor or field leaves
  // the dialog untouched.
  for (const CIPTCFieldCluster& cluster : clusters)
    if (!cluster.anchor || !cluster.fieldControl) return nullptr;

  // Measured in a pass of its own, because moving and resizing change the rectangles the metrics
  // are read from.
  std::vector<ClusterMetrics> metrics;
  metrics.reserve(clusters.size());
  IPTCClusterPoint cursor[2] = {first, second};
  for (const CIPTCFieldCluster& cluster : clusters) {
    metrics.push_back(Measure(cluster));
    cursor[cluster.info.column == 0 ? 0 : 1].y += metrics.back().advance;
  }
  // The taller column decides: columns ending at 154 and 110 give a box of 166. The box is reached
  // through the first cluster's field, even if that cluster is hidden.
  clusters.front().fieldControl->SetFieldsBoxHeight(std::max(cursor[0].y, cursor[1].y) + 12);

  cursor[0] = first;
  cursor[1] = second;
  IPTCClusterControl* chosen = nullptr;
  for (size_t n = 0; n < clusters.size(); ++n) {
    const CIPTCFieldCluster& cluster = clusters[n];
    const ClusterMetrics& m = metrics[n];
    if (!cluster.info.visible) {
      for (IPTCClusterControl* control : cluster.controls) control->Show(false);
      continue;
    }
    IPTCClusterPoint& at = cursor[cluster.info.column == 0 ? 0 : 1];
    if (!chosen && cluster.fieldControl->IsTextView()) chosen = cluster.fieldControl;
    cluster.anchor->MoveAndShow(at.x, at.y);
    if (cluster.info.numRows > 0)
      cluster.fieldControl->ResizeAndShow(m.field.Width(), m.height);
    else
      cluster.fieldControl->Show(true);
    if (cluster.labelControl && !cluster.info.label.empty()) cluster.labelControl->SetText(cluster.info.label);
    // Negative when the field shrinks. A field of 40 made 58 high pushes the kind 1 controls down
    // by 18, which keeps their distance from its bottom.
    const int32_t grown = m.height - m.field.Height();
    for (size_t i = 0; i < cluster.controls.size(); ++i) {
      IPTCClusterControl* control = cluster.controls[i];
      control->MoveAndShow(at.x + cluster.offsets[i].x, at.y + cluster.offsets[i].y + (cluster.kinds[i] == 1 ? grown : 0));
      // Enabled clusters leave their controls as the dialog set them.
      if (!cluster.info.enabled) control->Enable(false);
    }
    at.y += m.advance;
  }
  return chosen;
}

bool IsTextEntryControl(const IPTCClusterControl* control) {
  return control && (control->IsTextView() || control->IsEditableTextField());
}

void SetupFieldClusterKeyViewLoop(IPTCKeyViewLinker* linker, const std::vector<CIPTCFieldCluster>& clusters) {
  if (!linker) return;
  IPTCClusterControl* first = nullptr;
  IPTCClusterControl* last = nullptr;
  for (const CIPTCFieldCluster& cluster : clusters)
    if (cluster.info.visible && IsTextEntryControl(cluster.fieldControl)) {
      first = cluster.fieldControl;
      break;
    }
  // Searches each cluster's controls backwards, so the end of the loop may be a control other than
  // the field.
  for (auto it = clusters.rbegin(); it != clusters.rend() && !last; ++it) {
    if (!it->info.visible) continue;
    for (auto c = it->controls.rbegin(); c != it->controls.rend(); ++c)
      if (IsTextEntryControl(*c)) {
        last = *c;
        break;
      }
  }
  // Closes the ring: going back from the first control reaches the last, and going on from the
  // last reaches the first.
  if (first && last) {
    linker->SetupPreviousResponder(last, first);
    linker->SetupNextResponder(first, last);
  }

  IPTCClusterControl* current = nullptr;
  bool seenFirstVisible = false;
  // Links both directions between neighbours. The two tests keep the ring's closing links: if the
  // chain starts at a heading that takes no text, linking it to the first entry must not replace
  // that entry's way back to the last.
  auto link = [&](IPTCClusterControl* control) {
    if (current) {
      if (control != first) linker->SetupPreviousResponder(current, control);
      if (current != last) linker->SetupNextResponder(control, current);
    }
    current = control;
  };
  for (const CIPTCFieldCluster& cluster : clusters) {
    if (!cluster.info.visible) continue;
    if (!seenFirstVisible) {
      seenFirstVisible = true;
      // Seeds the chain, whether or not this field takes text.
      current = cluster.fieldControl;
      continue;
    }
    IPTCClusterControl* field = cluster.fieldControl;
    // The field comes before its cluster's other controls, wherever it stands in the list, and is
    // skipped below so that it is not linked twice.
    if (IsTextEntryControl(field)) link(field);
    for (IPTCClusterControl* control : cluster.controls)
      if (control != field && control->AcceptsFirstResponder() && IsTextEntryControl(control)) link(control);
  }
  linker->SkinWindow();
}
