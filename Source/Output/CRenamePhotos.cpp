#include "Output/CRenamePhotos.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/XMLDocument.h"
#include "Metadata/VariablesSeams.h"
#include "Output/RenamePhotosThread.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kSnapshotRoot[] = "RenamePhotosSettings";

void RemoveAll(std::string& text, const std::string& what) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void FillRenamePreview(CSKDoc* document, const std::vector<unsigned long>& cells, const std::string& renameTemplate,
                       RenamePreview& preview) {
  const size_t n = cells.size();
  if (!renameTemplate.empty() && renameTemplate[0] == '.') {
    for (std::string& line : preview.examples) line.clear();
    preview.examples[0] = "Filenames cannot begin with a period ( . )";
    return;
  }
  char line[2048];
  std::snprintf(line, sizeof line, "%d photo%s to rename:", static_cast<int>(n), n == 1 ? "" : "s");
  preview.countLine = line;
  CSequence sequence;
  CSequence::CopyGlobalSequence(&sequence, 0);
  CSequence::SetTotal(&sequence, static_cast<uint32_t>(n));
  for (size_t i = 0; i < 4; ++i) {
    std::string& example = preview.examples[i];
    example.clear();
    if (n == 0 || i > n - 1) continue;
    if (i == 2 && n - 1 > 3) {
      example = " ...";
      continue;
    }
    const size_t k = i == 3 ? n - 1 : i;
    const std::string oldName = SKDoc_ItemName(document, static_cast<uint32_t>(cells[k]));
    const uint32_t first = CSequence::GetNumber(&sequence);
    CSequence::SetNumber(&sequence, first + static_cast<uint32_t>(k));
    CSequence::SetIndex(&sequence, static_cast<uint32_t>(k + 1));
    std::string error;
    const std::string newName = BuildNewFileName(document, cells[k], &sequence, renameTemplate, error);
    CSequence::SetNumber(&sequence, first);
    std::snprintf(line, sizeof line, "%d.  \"%s\" will become \"%s\"", static_cast<int>(k + 1), oldName.c_str(),
                  newName.c_str());
    example = line;
  }
}

void SetSeqnVariableInEdit(bool on, std::string& text, size_t selectionStart, size_t selectionEnd) {
  if (on) {
    selectionStart = std::min(selectionStart, text.size());
    selectionEnd = std::min(std::max(selectionEnd, selectionStart), text.size());
    text.replace(selectionStart, selectionEnd - selectionStart, "{seqn}");
    if (text.find("{seqn}") == std::string::npos) text += "{seqn}";
    return;
  }
  RemoveAll(text, "{seqn}");
  RemoveAll(text, "{sequence}");
  RemoveAll(text, "{auto}");
}

RenameControlState ComputeRenameControlState(const std::string& renameTemplate, size_t photoCount,
                                             bool noSequenceWarning) {
  RenameControlState state;
  if (!HasPerPhotoVariable(renameTemplate)) {
    if (photoCount < 2) {
      state.sequenceText.clear();
    } else if (!noSequenceWarning) {
      state.sequenceText = "Please sequence or use another renaming variable.";
      state.okEnabled = false;
    } else {
      state.sequenceTextSet = false;
    }
  } else if (HasSequenceVariable(renameTemplate)) {
    state.sequenceChecked = true;
    state.setSequenceEnabled = true;
    state.sequenceText = "seqn = " + CSequence::GetGlobalSequenceString();
  }
  if (!renameTemplate.empty() && renameTemplate[0] == '.') state.okEnabled = false;
  if (renameTemplate.empty()) state.okEnabled = false;
  return state;
}

bool RenameNamesCannotCollide(CSKDoc* document, const std::vector<unsigned long>& cells) {
  std::unordered_map<std::string, int> extensions(100);
  size_t files = 0;
  for (unsigned long cell : cells) {
    const uint32_t item = static_cast<uint32_t>(cell);
    ++extensions[Lower(PathUtils::GetExtension(SKDoc_ItemName(document, item)))];
    ++files;
    if (SKDoc_ItemHasCompanion(document, item)) {
      ++extensions[Lower(PathUtils::GetExtension(SKDoc_GetCompanionPath(document, item)))];
      ++files;
    }
  }
  return extensions.size() >= files;
}

bool WriteRenameSnapshot(XMLDocument& document, const std::string& renameTemplate) {
  if (!document.NewDocument()) return false;
  xmlNodePtr root = document.CreateRootElement(kSnapshotRoot);
  return root && document.AddTextChild(root, "RenameString", renameTemplate);
}

bool ReadRenameSnapshot(const XMLDocument& document, std::string& renameTemplate) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kSnapshotRoot) return false;
  xmlNodePtr child = document.FindChild(root, "RenameString");
  renameTemplate = child ? XMLDocument::GetContent(child) : std::string();
  return true;
}

bool& RenameJobSucceeded() {
  static bool succeeded = false;
  return succeeded;
}

bool CanRenameWithLastSettings(const std::vector<unsigned long>& cells, const std::string& renameTemplate) {
  if (!RenameJobSucceeded()) return false;
  if (cells.size() < 2) return !renameTemplate.empty() && DiskUtils::IsRepresentableName(renameTemplate);
  return HasPerPhotoVariable(renameTemplate);
}
