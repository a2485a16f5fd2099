// The news agency's custom fields of a record: lists of "name|term|identifier"
// entries. Pure functions over the caller's list; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using IPTCQWCustomList = std::vector<std::string>;

// out = part1 + "|" + part2 + "|" + part3.
void IPTCBuildQWCustomField(std::string& out, const std::string& part1, const std::string& part2,
                            const std::string& part3);
// part1 before the first "|", part3 after the last, part2 between them. 0, or 12294
// when the text holds no "|".
int IPTCExtractQWCustomField(const std::string& text, std::string& part1, std::string& part2, std::string& part3);
// Appends the entry unless the list holds it already.
void IPTCAddQWCustomField(IPTCQWCustomList& list, const std::string& part1, const std::string& part2,
                          const std::string& part3);
// Removes the first identical entry.
void IPTCDeleteQWCustomField(IPTCQWCustomList& list, const std::string& part1, const std::string& part2,
                             const std::string& part3);
void IPTCClearQWCustom(IPTCQWCustomList& list);
uint16_t IPTCGetQWCustomFieldCount(const IPTCQWCustomList& list);
// True when the sizes differ or an entry of `a` is not in `b` (order ignored).
bool IPTCQWCustomDiffer(const IPTCQWCustomList& a, const IPTCQWCustomList& b);
// Entry n (1-based) split into its parts; 12289 when n is 0 or above the count.
int IPTCGetNthQWCustomField(const IPTCQWCustomList& list, uint16_t n, std::string& part1, std::string& part2,
                            std::string& part3);
