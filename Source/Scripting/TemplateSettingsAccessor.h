// Where upload and export templates keep their settings, asked of the template
// classes' own script code through a hidden dynamic dialog that is never shown.
// The script object is made on first use, once. Main thread.
#pragma once

#include <memory>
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

// The upload templates' accessor: their folders, and the listing, export and import
// of their connection accounts for the settings transfer.
class UploadTemplateSettingsAccessor : public TemplateSettingsAccessor {
 public:
  UploadTemplateSettingsAccessor();
  // The template search paths and the legacy connection blobs; the rest to the base.
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  // Swallows script errors: the list stays as far as it got.
  virtual void QueryConnectionSettingsList(std::vector<std::string>& out, const std::string& folder, bool builtin);
  // The account's YAML; empty when the script fails.
  virtual std::string ExportConnectionSettingsAccountData(const std::string& folder, bool builtin,
                                                          const std::string& connection);
  // Nothing for an empty text; script errors (YAML that is not plain data) are swallowed.
  virtual void ImportConnectionSettingsAccountData(const std::string& folder, bool builtin, const std::string& yaml,
                                                   bool merge);
};

class ExportTemplateSettingsAccessor : public TemplateSettingsAccessor {
 public:
  ExportTemplateSettingsAccessor();
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
};

class TemplateSettingsSource;
// The settings transfer's view of the two accessors; null while the scripting
// bridge does not run.
std::unique_ptr<TemplateSettingsSource> MakeTemplateSettingsSource(bool upload);
