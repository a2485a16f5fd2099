// What the harnesses over every camera file share: the files, their kinds, and the
// holding of a harness's list of faults not yet mended.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skfidelity {

// Every file of the shared test data under a folder (the folder's own notes, the GPS
// logs and the colour profiles left out), by name relative to the test data, sorted.
std::vector<std::string> CameraFiles();

std::string Lower(std::string s);
// The extension of a name, in lower case, with its dot.
std::string Ext(const std::string& relative);
bool IsJPEG(const std::string& relative);
bool IsRaw(const std::string& relative);
bool IsMovie(const std::string& relative);
// The folders of files made damaged on purpose and of files that once broke a reader.
bool IsDamaged(const std::string& relative);

// One entry of a harness's list of faults not yet mended: a failure whose message
// holds `scope` (the trace line that names the command and the file) and `words` is
// expected. `shown` is how the entry is named when it no longer occurs; `mayNotShow`
// spares that report (a damaged file is read under time limits).
struct OpenEntry {
  std::string scope, words, shown;
  bool mayNotShow = false;
};

// Runs `body` with its failures held: a failure some entry expects is noted against
// the last such entry in the list's order, every other one fails the test as it was,
// and an entry no failure met fails it as mended.
void HoldOpenFaults(const std::vector<OpenEntry>& entries, const std::function<void()>& body);

}  // namespace skfidelity
