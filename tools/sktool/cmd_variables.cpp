// The {variable} engine: expanding a template without a photo.
#include <cstdio>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/XMLDocument.h"
#include "Sktool.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"

SKTOOL_COMMAND(CmdExpand, "expand",
               "expand TEMPLATE [--code-file F]  -- expands a template without a photo, codes from F") {
  const sktool::Args positional = sktool::Positional(args, {"--code-file"});
  if (positional.size() != 1) return sktool::Fail("usage: expand TEMPLATE [--code-file F]");
  VariablesInstall();
  std::string codeFile;
  if (sktool::Option(args, "--code-file", codeFile)) {
    std::string bytes;
    if (!DiskUtils::PathExists(codeFile) || !ReadFileToString(codeFile, bytes))
      return sktool::Fail("cannot read code file: " + codeFile);
    CodeReplacement::Clear();
    CodeReplacement::LoadCodeFile(codeFile);
  }
  std::string text = positional[0];
  ExpandVariablesForImage(nullptr, nullptr, nullptr, nullptr, false, false, false, false, nullptr, false, text);
  std::printf("%s\n", text.c_str());
  return 0;
}
