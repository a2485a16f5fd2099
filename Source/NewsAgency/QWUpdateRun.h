// The program's side of the news-agency update script: the answers to its queries
// and, for tools, its work run without a window.
#pragma once

#include <string>
#include <vector>

#include "Scripting/RubyQueryParam.h"

// The update script's queries about the database and its address; false for any
// other query. `url` answers get_qw_update_url.
bool QWAnswerUpdateQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results,
                         int updateType, int& updateResult, const std::string& url);

struct QWUpdateOutcome {
  bool ran = false;  // false: the script itself failed (error holds why)
  std::string result;  // "up_to_date", "newer_available" or a failure's word
  std::string installedPath;
  std::string message;
  std::string error;
};
// Asks `url` as the update dialog does, in a script context of its own; type 1
// downloads and installs a newer database. Needs the scripting bridge running.
QWUpdateOutcome QWRunUpdateWithoutWindow(int type, const std::string& url);
