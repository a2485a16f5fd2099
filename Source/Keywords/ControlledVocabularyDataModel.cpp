/*
 * Keeps a tree of keywords in step with a tab-indented text file. Text read from disk is screened
 * for binary content, split into lines and turned into nodes by counting leading tabs, either
 * straight into the model's tree or into a temporary tree that is then merged. Saving goes the
 * other way, through a string that replaces the whole file. One instance serves the process, from
 * the first GetDataModel() to SaveAndRelease(). Loads and imports finish sorting before Changed()
 * drops the shared found list and calls the observers.
 */
#include "Keywords/ControlledVocabularyDataModel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/PreferencesStructuredKeywords.h"

namespace {

std::unique_ptr<ControlledVocabularyDataModel>& TheModel() {
  static std::unique_ptr<ControlledVocabularyDataModel> model;
  return model;
}

std::unique_ptr<CVNode> NewRoot() { return std::make_unique<CVNode>("root", -1); }

constexpr char kSampleVocabularyName[] = "StructuredKeywordsSample_UTF-8.txt";
constexpr size_t kMaxVocabularyDepth = 1000;
constexpr char kCouldNotCreate[] = "Error: couldn't create file.";

// CR, LF and the CRLF pair each end one line, so a CRLF file gives no empty lines in between. A
// last line without a line end is still taken, and a final line end adds nothing.
void SplitVocabularyLines(const std::string& text, std::vector<std::string>& lines) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
}

}  // namespace

// The bytes are unsigned so that UTF-8 bytes from 0x80 up pass instead of comparing as negative
// values. NUL is refused like other control bytes; empty text is accepted and gives an empty
// vocabulary.
bool IsLoadableVocabularyText(const std::string& text, bool showMessages) {
  if (text.compare(0, 4, "RVLB") == 0) {
    if (showMessages)
      AppUtils::MessageBox("That file appears to be a Quillet Info Kit binary file\nwhich cannot be loaded by Skarda.",
                           MB_OK, 0);
    return false;
  }
  for (unsigned char c : text) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      if (showMessages)
        AppUtils::MessageBox("That file appears to be a binary file\nwhich cannot be loaded by Skarda.", MB_OK, 0);
      return false;
    }
  }
  return true;
}

bool WriteVocabularyFileReplacing(const std::string& path, const std::string& text) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    SKLog("vocabulary: cannot create a temporary file beside %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    // write() may take fewer bytes than asked, so `done` carries the progress; an interrupted call
    // is repeated, and a result of 0 counts as failure.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Flushed before the rename, so that a crash cannot leave the final name on a file whose
  // contents had not reached the disk.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    SKLog("vocabulary: writing %s failed: %s", path.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
  }
  return ok;
}

ControlledVocabularyDataModel::ControlledVocabularyDataModel() : m_root(NewRoot()) {}
ControlledVocabularyDataModel::~ControlledVocabularyDataModel() = default;

ControlledVocabularyDataModel* ControlledVocabularyDataModel::ExistingDataModel() { return TheModel().get(); }

ControlledVocabularyDataModel* ControlledVocabularyDataModel::GetDataModel() {
  auto& model = TheModel();
  if (!model) {
    // Stored before loading, so ExistingDataModel() already answers this instance while
    // LoadAtStart() runs.
    model = std::make_unique<ControlledVocabularyDataModel>();
    model->LoadAtStart();
  }
  return model.get();
}

// The model goes even if the save failed. Its nodes and the pointers from GetDataModel() end here,
// which is why the StructuredKeywordsBase destructor asks ExistingDataModel() before it
// unregisters.
void ControlledVocabularyDataModel::SaveAndRelease() {
  auto& model = TheModel();
  if (!model) return;
  model->SaveDataModel();
  model.reset();
}

std::string ControlledVocabularyDataModel::VocabularyFilePath() {
  const std::string& set = GetStructuredKeywordsSettings().vocabularyFilePath;
  if (!set.empty()) return set;
  return PathUtils::AppendPathComponent(GetPreferencesFolder(), kStructuredKeywordsFileName);
}

std::string ControlledVocabularyDataModel::SampleVocabularyPath() {
  return PathUtils::AppendPathComponent(GetResourcesFolder(), kSampleVocabularyName);
}

void ControlledVocabularyDataModel::LoadAtStart() {
  const std::string path = VocabularyFilePath();
  if (path.empty() || !DiskUtils::PathExists(path)) {
    LoadSampleVocabulary();
    return;
  }
  std::string text;
  if (!ReadFileToString(path, text)) {
    // Kept for the user: moved aside before anything is written over it.
    m_rejected = true;
    LoadSampleVocabulary();
    return;
  }
  // Refused text leaves the tree empty, whereas an unreadable file gets the sample; in both cases
  // m_rejected makes the next save move the file first.
  if (!IsLoadableVocabularyText(text, false)) {
    m_rejected = true;
    return;
  }
  ParseVocabularyText(m_root.get(), text);
}

bool ControlledVocabularyDataModel::LoadSampleVocabulary() {
  std::string text;
  if (!ReadFileToString(SampleVocabularyPath(), text) || !IsLoadableVocabularyText(text, false)) return false;
  ParseVocabularyText(m_root.get(), text);
  return true;
}

// `stack` holds the path from the root to the latest node, and a line goes under the nearest entry
// of smaller depth. For A, B, C, D with 0, 1, 1, 0 tabs, C pops B and joins A, then D pops C and A
// and joins the root. Existing children of `root` stay, and repeated names are not merged.
void ControlledVocabularyDataModel::ParseVocabularyText(CVNode* root, const std::string& text) {
  if (!root) return;
  std::vector<std::string> lines;
  SplitVocabularyLines(text, lines);
  std::vector<CVNode*> stack{root};
  size_t created = 0;
  for (std::string& line : lines) {
    const int32_t tabs = static_cast<int32_t>(line.find_first_not_of('\t') == std::string::npos
                                                  ? line.size()
                                                  : line.find_first_not_of('\t'));
    TrimString(line, " \t\n\v\f\r");
    if (line.empty()) continue;
    // The mark is looked for until a first node exists, so blank lines ahead of it do not hide it.
    if (created == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      line.erase(0, 3);
      // Blanks behind the mark would start the name and not survive the next read.
      TrimString(line, " \t\n\v\f\r");
      if (line.empty()) continue;
    }
    SanitizeUTF8(line);
    auto node = std::make_unique<CVNode>(line, tabs);
    // Deeper than any vocabulary needs: the tree's walks recurse, so it stays bounded.
    while (stack.size() > 1 && (stack.back()->GetDepth() >= tabs || stack.size() > kMaxVocabularyDepth))
      stack.pop_back();
    CVNode* made = node.get();
    stack.back()->AddChild(std::move(node));
    stack.push_back(made);
    ++created;
  }
  root->SortChildren(true);
}

// Names already in `target` keep their node and receive the source's children level by level;
// unknown names move over with their whole subtree. With A{x} in the target and A{y}, B, B{z} in
// the source, the first B moves, then y joins x under A and z goes under the moved B. Matched
// source nodes stay behind for the caller to destroy.
void ControlledVocabularyDataModel::MergeNodes(CVNode* target, CVNode* source) {
  if (!target || !source) return;
  auto findInTarget = [target](const std::string& name) -> CVNode* {
    for (size_t i = 0; i < target->GetChildCount(); ++i)
      if (target->GetChild(i)->GetName() == name) return target->GetChild(i);
    return nullptr;
  };
  // Collected first and detached later, because detaching inside the index loop would shift the
  // children still to be visited.
  std::vector<CVNode*> moved;
  for (size_t i = 0; i < source->GetChildCount(); ++i) {
    CVNode* child = source->GetChild(i);
    if (!findInTarget(child->GetName())) moved.push_back(child);
  }
  // The first of several same-named source entries is moved; the rest merge into it.
  std::vector<CVNode*> toMove;
  for (CVNode* child : moved) {
    bool dup = false;
    for (CVNode* earlier : toMove)
      if (earlier->GetName() == child->GetName()) dup = true;
    if (!dup) toMove.push_back(child);
  }
  for (CVNode* child : toMove) target->AddChild(source->DetachChild(child));
  for (size_t i = 0; i < source->GetChildCount(); ++i) {
    CVNode* child = source->GetChild(i);
    MergeNodes(findInTarget(child->GetName()), child);
  }
}

bool ControlledVocabularyDataModel::ImportVocabulary(const std::string& text, bool showMessages) {
  if (!IsLoadableVocabularyText(text, showMessages)) return false;
  auto temp = NewRoot();
  ParseVocabularyText(temp.get(), text);
  MergeNodes(m_root.get(), temp.get());
  temp.reset();
  m_root->SortChildren(true);
  Changed();
  return true;
}

bool ControlledVocabularyDataModel::ImportVocabularyFromFile(const std::string& path, bool showMessages) {
  std::string text;
  if (path.empty() || !ReadFileToString(path, text)) return false;
  return ImportVocabulary(text, showMessages);
}

bool ControlledVocabularyDataModel::LoadVocabulary(const std::string& path, bool showMessages) {
  std::string text;
  if (path.empty() || !ReadFileToString(path, text)) return false;
  if (!IsLoadableVocabularyText(text, showMessages)) return false;
  // The old nodes die here while m_found may still point at them; nothing may read that list until
  // Changed() empties it.
  m_root = NewRoot();
  ParseVocabularyText(m_root.get(), text);
  m_root->SortChildren(true);
  Changed();
  return true;
}

// When the rename fails m_rejected stays set, so later saves try again and also stop short of
// overwriting the file.
bool ControlledVocabularyDataModel::MoveRejectedAside() {
  if (!m_rejected) return true;
  const std::string path = VocabularyFilePath();
  const std::string aside = path + ".rejected";
  if (DiskUtils::PathExists(path) && std::rename(path.c_str(), aside.c_str()) != 0) {
    SKLog("vocabulary: cannot move the refused %s aside: %s; it is not overwritten", path.c_str(),
          std::strerror(errno));
    return false;
  }
  SKLog("vocabulary: the refused file was kept as %s", aside.c_str());
  m_rejected = false;
  return true;
}

bool ControlledVocabularyDataModel::SaveDataModel() {
  const std::string path = VocabularyFilePath();
  if (!MoveRejectedAside()) return false;
  std::string text;
  m_root->AppendText(text);
  if (!WriteVocabularyFileReplacing(path, text)) {
    SKLog("ControlledVocabularyDataModel::SaveDataModel() unable to open structured keywords file for writing!");
    AppUtils::MessageBox(kCouldNotCreate, MB_OK, 0);
    return false;
  }
  return true;
}

bool ControlledVocabularyDataModel::ExportVocabulary(const std::string& path) {
  if (path.empty()) return false;
  std::string text;
  m_root->AppendText(text);
  if (!WriteVocabularyFileReplacing(path, text)) {
    AppUtils::MessageBox(kCouldNotCreate, MB_OK, 0);
    return false;
  }
  return true;
}

// Ids count up and are not reused after a removal, so a stale id cannot remove a newer observer.
int ControlledVocabularyDataModel::AddObserver(std::function<void()> observer) {
  const int id = m_nextObserver++;
  m_observers.emplace_back(id, std::move(observer));
  return id;
}

void ControlledVocabularyDataModel::RemoveObserver(int id) {
  for (auto it = m_observers.begin(); it != m_observers.end(); ++it)
    if (it->first == id) {
      m_observers.erase(it);
      return;
    }
}

void ControlledVocabularyDataModel::Changed() {
  ++m_generation;
  // Emptied before the observers run, because its pointers may refer to nodes just deleted.
  m_found.clear();
  m_foundIndex = 0;
  // A copy: an observer may remove itself or others while it runs.
  auto observers = m_observers;
  for (auto& [id, observer] : observers) {
    // An observer removed earlier in this round is skipped, since what it captured may be gone;
    // one added during the round waits for the next change.
    bool still = false;
    for (auto& [liveId, live] : m_observers) still = still || liveId == id;
    if (still && observer) observer();
  }
}
