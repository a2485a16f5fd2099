// Where upload and export templates keep their settings, asked of the template
// classes' own script code through a hidden dynamic dialog that is never shown.
// The script object is made on first use, once. Main thread.
#pragma once

#include <string>
#include <vector>

#include "Scripting/DynDialogQueries.h"

class TemplateSettingsAccessor : public RubyToCppQueryHandler {
 public:
  explicit TemplateSettingsAccessor(const std::string& className);
  ~TemplateSettingsAccessor() override;

  // Answers nothing, so the hidden dialog's table answers the script.
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  // Folder, display name, folder, display name…
  virtual void GetTemplateFoldersWithDisplayNames(std::vector<std::string>& out, bool flag);
  virtual std::string GetMainDialogSettingsPath();
  virtual std::string GetTemplateSettingsRoot(bool flag);
  virtual std::string GetTemplateSnapshotRoot(bool flag);
  // Makes the script object unless it exists; a failure leaves it to the next call.
  virtual void EnsureRubyDialog();

 protected:
  std::string m_className;
  bool m_created = false;
  DynDialogCore m_dialog;
};
