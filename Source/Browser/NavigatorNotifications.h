// The open requests the folder navigator and the favourites pane post through
// SKNotificationCenter and the application object answers. The object of each is
// a NavigatorOpenRequest. Main thread only.
#pragma once

#include <string>

class FileSysNode;

inline constexpr char VT_NavigatorNodeOpenInNew[] = "VT_NavigatorNodeOpenInNew";
inline constexpr char VT_NavigatorNodeOpenReplacing[] = "VT_NavigatorNodeOpenReplacing";
inline constexpr char VT_NavigatorNodeOpenExisting[] = "VT_NavigatorNodeOpenExisting";
inline constexpr char VT_NavigatorNodeOpenRecursiveReplacing[] = "VT_NavigatorNodeOpenRecursiveReplacing";
inline constexpr char VT_NavigatorNodeOpenRecursiveInNew[] = "VT_NavigatorNodeOpenRecursiveInNew";
inline constexpr char VT_NavigatorDoubleClick[] = "VT_NavigatorDoubleClick";
// The key the node travels under.
inline constexpr char VT_NavigatorSelectedNode[] = "VT_NavigatorSelectedNode";

// The object of the open notifications: the node (VT_NavigatorSelectedNode), its
// path, and the top-level window of the pane that asked (null when none).
struct NavigatorOpenRequest {
  FileSysNode* node = nullptr;
  std::string path;
  void* window = nullptr;
};
