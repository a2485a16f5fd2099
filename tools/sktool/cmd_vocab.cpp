// The structured keyword vocabulary: read and write back a file, find in it, build
// an entry's path, and the start-up load and quit save of the user's file.
#include <cstdio>
#include <string>

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Keywords/ControlledVocabularyDataModel.h"
#include "Keywords/StructuredKeywordsBase.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

// Runs the vocabulary commands, each on a tree of keyword entries. Three of them load a named file
// into a model of their own through this helper, then write it back, search it or build a path
// from it. The helper checks the text before parsing and returns 0 or the exit code of a failure
// already reported, which callers pass on unchanged. The load-save command instead works on the
// program's shared model and its file.
int ReadInto(ControlledVocabularyDataModel& model, const std::string& path) {
  std::string text;
  if (!ReadFileToString(path, text)) return sktool::Fail("cannot read " + path);
  if (!IsLoadableVocabularyText(text, false)) return sktool::Fail(path + " is not a vocabulary text");
  ControlledVocabularyDataModel::ParseVocabularyText(model.GetRoot(), text);
  return 0;
}

int Normalize(const sktool::Args& args) {
  if (args.size() != 1) return sktool::Fail("usage: vocab normalize FILE");
  ControlledVocabularyDataModel model;
  if (int rc = ReadInto(model, args[0])) return rc;
  std::string text;
  model.GetRoot()->AppendText(text);
  // Written by length and not as a format string, so percent signs in keywords come out as they
  // are.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int Find(const sktool::Args& args) {
  const sktool::Args rest = sktool::Positional(args);
  if (rest.size() != 2) return sktool::Fail("usage: vocab find [--exact] TEXT FILE");
  ControlledVocabularyDataModel model;
  if (int rc = ReadInto(model, rest[1])) return rc;
  std::vector<CVNode*> found;
  model.GetRoot()->Find(rest[0], sktool::Flag(args, "--exact"), found);
  for (const CVNode* node : found) std::printf("%s\n", node->GetPath().c_str());
  // No match is exit status 1 with no message, so a script can test for an entry.
  return found.empty() ? 1 : 0;
}

int Path(const sktool::Args& args) {
  const sktool::Args rest = sktool::Positional(args, {"--synonyms", "--separator"});
  if (rest.size() != 2) return sktool::Fail("usage: vocab path [--reverse] [--synonyms 0|1|2] [--separator S] ENTRY FILE");
  std::string synonyms = "2", separator;
  sktool::Option(args, "--synonyms", synonyms);
  const bool userSeparator = sktool::Option(args, "--separator", separator);
  // The base class takes a yes or no for the separator and not a text. That is why one spelling is
  // accepted and only the fact that it was given is passed on.
  if (userSeparator && separator != " | ") return sktool::Fail("the only other separator is \" | \"");
  ControlledVocabularyDataModel model;
  if (int rc = ReadInto(model, rest[1])) return rc;
  // Borrows the local model, which is declared earlier and so outlives it.
  StructuredKeywordsBase vocab(SettingsStore::Current().structuredKeywords, &model);
  std::vector<CVNode*> found;
  // Always an exact search here, as a path is wanted for one particular entry; if several match,
  // the first is used.
  model.GetRoot()->Find(rest[0], true, found);
  if (found.empty()) return sktool::Fail("no entry " + rest[0]);
  // Any value other than "0" or "1" counts as 2, which is also the default.
  vocab.synonymsIndex = synonyms == "0" ? 0 : synonyms == "1" ? 1 : 2;
  vocab.useSeparator = userSeparator;
  vocab.SelectNode(found.front());
  std::printf("%s\n", vocab.SelectedPath(sktool::Flag(args, "--reverse")).c_str());
  return 0;
}

// Asks for the shared model, which stands for the start-up load, then saves and releases it as on
// quitting. Whether the file was refused is noted before the save and the release, because the
// model must not be used after them.
int LoadSave() {
  ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::GetDataModel();
  const bool rejected = model->HoldsRejectedFile();
  const bool saved = model->SaveDataModel();
  ControlledVocabularyDataModel::SaveAndRelease();
  std::printf("%s%s\n", saved ? "saved " : "not saved ", ControlledVocabularyDataModel::VocabularyFilePath().c_str());
  if (rejected) std::printf("the refused file was moved aside as .rejected\n");
  return saved ? 0 : 1;
}

}  // namespace

SKTOOL_COMMAND(CmdVocab, "vocab",
               "vocab normalize FILE | find [--exact] TEXT FILE | path [--reverse] [--synonyms 0|1|2] "
               "[--separator \" | \"] ENTRY FILE | load-save  -- the structured keyword vocabulary") {
  if (args.empty()) return sktool::Fail("usage: vocab normalize|find|path|load-save ...");
  const sktool::Args rest(args.begin() + 1, args.end());
  if (args[0] == "normalize") return Normalize(rest);
  if (args[0] == "find") return Find(rest);
  if (args[0] == "path") return Path(rest);
  // With extra arguments load-save does not match and ends in the unknown command message.
  if (args[0] == "load-save" && rest.empty()) return LoadSave();
  return sktool::Fail("unknown vocab command " + args[0]);
}
