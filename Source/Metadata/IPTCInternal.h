// Helpers shared by the IPTC modules of this folder only. Any thread.
#pragma once

#include <string>
#include <vector>

// Logs "Unexpected exception in <where>" through the IPTC log function.
void IPTCLogUnexpected(const char* where, const char* file, int line);
#define IPTC_LOG_UNEXPECTED(where) IPTCLogUnexpected(where, __FILE__, __LINE__)

namespace iptc_detail {

void TrimTrailingChars(std::string& text, const char* set);

// "a | b" -> "a|b" for keyword items written to IIM; text without "|" unchanged.
void CompactKeywordHierarchy(std::string& text);
// "a|b" -> "a | b" for keyword items read from IIM; text without "|" unchanged.
void ExpandKeywordHierarchy(std::string& text);

}  // namespace iptc_detail
