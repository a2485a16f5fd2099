// The text encodings offered for IIM data, and conversion between them. The names
// are those kept in the preferences; some reach iconv under another spelling and
// some are converted by tables of our own. Any thread.
#pragma once

#include <string>

int IPTCGetEncodingCount();
// Empty outside 0..count-1.
std::string IPTCGetEncodingName(int index);
std::string IPTCGetEncodingDisplayName(int index);
// Index of the row whose name equals `name` exactly; -1 when none.
int IPTCFindEncoding(const std::string& name);

// Converts `text` in place between two encoding names of the table (or any iconv
// name). Equal names change nothing. Characters the target lacks become "?". False
// when a name is unknown or the conversion fails; `text` is then unchanged.
bool IPTCConvertEncoding(std::string& text, const std::string& from, const std::string& to);
