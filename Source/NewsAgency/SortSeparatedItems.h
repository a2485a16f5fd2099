// Repeatable IPTC items edited as one text, put in order.
#pragma once

#include <string>

// Sorts the items of a repeatable field's text, split at the field separator
// (comma or semicolon only), ignoring case; the sort keeps equal items in order.
void SortSeparatedItems(std::string& text, char separator);
void SortSeparatedItems(std::string& text);
