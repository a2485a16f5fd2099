#include "Scripting/TemplateSettingsAccessor.h"

#include "Foundation/AppUtilsCommon.h"

TemplateSettingsAccessor::TemplateSettingsAccessor(const std::string& className) : m_className(className) {}

TemplateSettingsAccessor::~TemplateSettingsAccessor() = default;

bool TemplateSettingsAccessor::HandleRubyQuery(const std::vector<RubyQueryParam>& /*params*/,
                                               std::vector<RubyQueryParam>& /*results*/) {
  return false;
}

void TemplateSettingsAccessor::EnsureRubyDialog() {
  if (m_created) return;
  m_dialog.CreateRubyDialog(m_className, this);
  m_created = true;
}

namespace {
const char* Literal(bool flag) { return flag ? "true" : "false"; }
}  // namespace

void TemplateSettingsAccessor::GetTemplateFoldersWithDisplayNames(std::vector<std::string>& out, bool flag) {
  EnsureRubyDialog();
  out.clear();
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
