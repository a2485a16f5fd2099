/*
 * Answers the update script's queries in C++ and runs that script without a window.
 * QWRunUpdateWithoutWindow evaluates it in the context of a HiddenUpdate, whose query handler
 * tries QWAnswerUpdateQuery first and hands what that refuses to DynDialogCore. The script's three
 * results come back as one text, which is cut into the outcome.
 */
#include "NewsAgency/QWUpdateRun.h"

#include "Foundation/DiskUtils.h"
#include "NewsAgency/QWCustomData.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/RubyException.h"

bool QWAnswerUpdateQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results,
                         int updateType, int& updateResult, const std::string& url) {
  if (params.empty()) return false;
  const std::string& query = params[0].getstr();
  if (query == "get_qw_update_url") {
    results.emplace_back(url);
    return true;
  }
  const std::string argument = params.size() > 1 ? params[1].getstr() : std::string();
  std::vector<QWUpdateAnswer> answers;
  // A refused query returns before results is touched, so the next handler gets it as it came.
  if (!QWHandleUpdateQuery(query, argument, updateType, updateResult, answers)) return false;
  for (const QWUpdateAnswer& answer : answers) {
    if (answer.isBool)
      results.emplace_back(answer.flag);
    else
      results.emplace_back(answer.text);
  }
  return true;
}

namespace {

class HiddenUpdate : public DynDialogCore {
 public:
  HiddenUpdate(int type, std::string url) : m_type(type), m_url(std::move(url)) {}
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override {
    if (QWAnswerUpdateQuery(params, results, m_type, m_result, m_url)) return true;
    return DynDialogCore::HandleRubyQuery(params, results);
  }

 private:
  int m_type;
  int m_result = 0;
  std::string m_url;
};

}  // namespace

QWUpdateOutcome QWRunUpdateWithoutWindow(int type, const std::string& url) {
  QWUpdateOutcome outcome;
  DiskUtils::CreateDirectoryPath(QWGetDatabaseFolderPath() + "/");
  HiddenUpdate update(type, url);
  std::string text;
  try {
    text = update.Context().Eval(
        "o = SK::QW::NetworkUpdate.new(SK::Dlg.bridge).run\n"
        "[o.result, o.installed_path.to_s, o.message].join(\"\\n\")");
  } catch (const RubyException& e) {
    // ran stays false here, which tells a script that broke off from one that ran and reported a
    // failure in result.
    outcome.error = e.what();
    return outcome;
  }
  outcome.ran = true;
  // Only the first two newlines separate, so the message, being last, may hold more of them.
  // "up_to_date\n\nDone" gives the result "up_to_date", an empty path and the message "Done"; with
  // fewer than two newlines only result is filled.
  const size_t first = text.find('\n');
  const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
  outcome.result = text.substr(0, first);
  if (second != std::string::npos) {
    outcome.installedPath = text.substr(first + 1, second - first - 1);
    outcome.message = text.substr(second + 1);
  }
  return outcome;
}
