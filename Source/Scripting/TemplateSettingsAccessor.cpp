/*
 * Reads and moves template settings by evaluating Ruby expressions on `dlg` and turning the text
 * they return into C++ values. Control runs both ways: an accessor creates the script dialog on
 * first use and passes itself as the handler for queries that the script sends back. The upload
 * and export accessors differ in script class and in the queries they answer. AccessorSource puts
 * either one behind TemplateSettingsSource, so callers get empty answers instead of script
 * exceptions.
 */
#include "Scripting/TemplateSettingsAccessor.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/SKLog.h"
#include "Scripting/RubyBridge.h"
#include "Scripting/TemplateDialogs.h"
#include "Settings/SettingsTransfer.h"

TemplateSettingsAccessor::TemplateSettingsAccessor(const std::string& className) : m_className(className) {}

TemplateSettingsAccessor::~TemplateSettingsAccessor() = default;

// The base answers no query. Derived handlers end here, so false tells the caller that the query
// was not recognised.
bool TemplateSettingsAccessor::HandleRubyQuery(const std::vector<RubyQueryParam>& /*params*/,
                                               std::vector<RubyQueryParam>& /*results*/) {
  return false;
}

// Must run before an expression names `dlg`. The flag is set only after creation returns, so if
// creation throws, the next call tries again.
void TemplateSettingsAccessor::EnsureRubyDialog() {
  if (m_created) return;
  m_dialog.CreateRubyDialog(m_className, this);
  m_created = true;
}

namespace {
// Ruby spells its booleans this way; streaming the bool as a number would pass 1 or 0, and in Ruby
// 0 counts as true.
const char* Literal(bool flag) { return flag ? "true" : "false"; }
}  // namespace

// The rows come back as one flat list: [[a, b], [c, d]] is joined with tabs and split into a, b,
// c, d, so the caller has to regroup them. A tab inside a value would shift the entries after it.
// Script errors pass to the caller.
void TemplateSettingsAccessor::GetTemplateFoldersWithDisplayNames(std::vector<std::string>& out, bool flag) {
  EnsureRubyDialog();
  out.clear();
  // The doubled backslash leaves \t for Ruby, which expands it to a tab inside %{}.
  std::string joined = m_dialog.Context().Eval(std::string("dlg.query_template_folders_with_display_names(") +
                                               Literal(flag) + ").flatten.join(%{\\t})");
  if (!joined.empty()) AppUtils::SplitOnTabs(joined, out);
}

std::string TemplateSettingsAccessor::GetMainDialogSettingsPath() {
  EnsureRubyDialog();
  return m_dialog.Context().Eval("dlg.query_main_dialog_settings_path");
}

std::string TemplateSettingsAccessor::GetTemplateSettingsRoot(bool flag) {
  EnsureRubyDialog();
  return m_dialog.Context().Eval(std::string("dlg.query_template_settings_root(") + Literal(flag) + ")");
}

std::string TemplateSettingsAccessor::GetTemplateSnapshotRoot(bool flag) {
  EnsureRubyDialog();
  return m_dialog.Context().Eval(std::string("dlg.query_template_snapshot_root(") + Literal(flag) + ")");
}

// ---- the upload and export templates' accessors ----

namespace {
// Needs a non-empty list; both callers test that first.
const std::string& QueryName(const std::vector<RubyQueryParam>& params) { return params[0].getstr(); }
}  // namespace

UploadTemplateSettingsAccessor::UploadTemplateSettingsAccessor()
    : TemplateSettingsAccessor("UploaderTemplateSettingsAccessor") {}

bool UploadTemplateSettingsAccessor::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                                     std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  // The base is asked only when the shared folder queries do not match.
  return AnswerUploadTemplateFolderQuery(QueryName(params), results) ||
         TemplateSettingsAccessor::HandleRubyQuery(params, results);
}

// Unlike the folder query, this catches script errors itself and does not clear `out`: if the
// script fails or returns no names, the caller's contents stay.
void UploadTemplateSettingsAccessor::QueryConnectionSettingsList(std::vector<std::string>& out,
                                                                 const std::string& folder, bool builtin) {
  try {
    EnsureRubyDialog();
    const std::string joined = m_dialog.Context().Eval("dlg.query_connection_settings_list(" +
                                                       ruby_string_literal(folder) + "," + Literal(builtin) +
                                                       ").join(%{\\t})");
    if (!joined.empty()) AppUtils::SplitOnTabs(joined, out);
  } catch (const std::exception& e) {
    SKLog("Upload template accounts of %s: %s", folder.c_str(), e.what());
  }
}

// The account travels as YAML text, the form the import below loads again. An empty string means
// failure, and the import ignores it, so passing on a failed export changes nothing.
std::string UploadTemplateSettingsAccessor::ExportConnectionSettingsAccountData(const std::string& folder,
                                                                                bool builtin,
                                                                                const std::string& connection) {
  try {
    EnsureRubyDialog();
    return m_dialog.Context().Eval("dlg.export_connection_settings_account_data(" + ruby_string_literal(folder) +
                                   "," + Literal(builtin) + "," + ruby_string_literal(connection) + ").to_yaml");
  } catch (const std::exception& e) {
    SKLog("Upload account %s of %s not exported: %s", connection.c_str(), folder.c_str(), e.what());
    return std::string();
  }
}

void UploadTemplateSettingsAccessor::ImportConnectionSettingsAccountData(const std::string& folder, bool builtin,
                                                                         const std::string& yaml, bool merge) {
  // Checked before the dialog is created, so an empty account never starts the script.
  if (yaml.empty()) return;
  try {
    EnsureRubyDialog();
    // The YAML text is embedded as a Ruby string and parsed on the script side, so the method
    // receives the loaded object, not text. Syntax errors in it are raised there and end in the
    // log below.
    m_dialog.Context().Eval("dlg.import_connection_settings_account_data(" + ruby_string_literal(folder) + "," +
                            Literal(builtin) + ",YAML.load(" + ruby_string_literal(yaml) + ")," + Literal(merge) +
                            ")");
  } catch (const std::exception& e) {
    SKLog("Upload account of %s not imported: %s", folder.c_str(), e.what());
  }
}

ExportTemplateSettingsAccessor::ExportTemplateSettingsAccessor()
    : TemplateSettingsAccessor("ExportTemplateSettingsAccessor") {}

bool ExportTemplateSettingsAccessor::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                                     std::vector<RubyQueryParam>& results) {
  // An empty list skips the name test and falls to the base, which returns false.
  if (!params.empty() && QueryName(params) == "get_template_search_paths") {
    AppendTwoStringResults(TemplateHTMLExportDialog::UserTemplateFolder(),
                           TemplateHTMLExportDialog::BuiltinTemplateFolder(), results);
    return true;
  }
  return TemplateSettingsAccessor::HandleRubyQuery(params, results);
}

namespace {

// Script errors become empty answers, so one failing template skips only itself.
class AccessorSource : public TemplateSettingsSource {
 public:
  explicit AccessorSource(bool upload) {
    if (upload)
      m_accessor = std::make_unique<UploadTemplateSettingsAccessor>();
    else
      m_accessor = std::make_unique<ExportTemplateSettingsAccessor>();
  }
  std::string MainDialogSettingsPath() override {
    return Guarded([&] { return m_accessor->GetMainDialogSettingsPath(); });
  }
  std::string SettingsRoot(bool builtin) override {
    return Guarded([&] { return m_accessor->GetTemplateSettingsRoot(builtin); });
  }
  std::string SnapshotRoot(bool builtin) override {
    return Guarded([&] { return m_accessor->GetTemplateSnapshotRoot(builtin); });
  }
  std::vector<std::string> FoldersWithDisplayNames(bool builtin) override {
    std::vector<std::string> out;
    try {
      m_accessor->GetTemplateFoldersWithDisplayNames(out, builtin);
    } catch (const std::exception& e) {
      SKLog("Template folders: %s", e.what());
      // A failure may come after some entries were stored; a partial list would break the grouping
      // of the rows.
      out.clear();
    }
    return out;
  }
  std::vector<std::string> Connections(const std::string& folder, bool builtin) override {
    std::vector<std::string> out;
    // With the export accessor the cast gives null, so the list stays empty; the two account
    // methods below likewise return empty text or do nothing.
    if (auto* upload = dynamic_cast<UploadTemplateSettingsAccessor*>(m_accessor.get()))
      upload->QueryConnectionSettingsList(out, folder, builtin);
    return out;
  }
  std::string ExportAccount(const std::string& folder, bool builtin, const std::string& name) override {
    auto* upload = dynamic_cast<UploadTemplateSettingsAccessor*>(m_accessor.get());
    return upload ? upload->ExportConnectionSettingsAccountData(folder, builtin, name) : std::string();
  }
  void ImportAccount(const std::string& folder, bool builtin, const std::string& yaml, bool merge) override {
    if (auto* upload = dynamic_cast<UploadTemplateSettingsAccessor*>(m_accessor.get()))
      upload->ImportConnectionSettingsAccountData(folder, builtin, yaml, merge);
  }

 private:
  // Serves the calls that return a string. Only std::exception and its subclasses are caught;
  // anything else passes through.
  template <class F>
  std::string Guarded(F&& f) {
    try {
      return f();
    } catch (const std::exception& e) {
      SKLog("Template settings: %s", e.what());
      return std::string();
    }
  }
  std::unique_ptr<TemplateSettingsAccessor> m_accessor;
};

}  // namespace

// Returns null when Ruby is not running, so callers must test the result. No script is run here:
// the dialog is created by the first question asked.
std::unique_ptr<TemplateSettingsSource> MakeTemplateSettingsSource(bool upload) {
  if (!RubyBridge::IsRunning()) return nullptr;
  return std::make_unique<AccessorSource>(upload);
}
