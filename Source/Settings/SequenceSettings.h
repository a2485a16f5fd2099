// The global sequence's stored text and its recent texts, for the variables engine's
// sequence (Variables/CSequence.h) and the quick file's conversion below it.
#pragma once

#include <string>
#include <vector>

class CPreferences;

struct SequenceSettings {
  std::string sequence;
  std::vector<std::string> menu;  // the recent texts, newest first
};
// Null preferences give a first start's values.
SequenceSettings LoadSequenceSettings(CPreferences* preferences);
// The stored text in `text`, left as it is when none is stored.
void LoadSequenceStringKeeping(CPreferences* preferences, std::string& text);
void StoreSequenceString(CPreferences* preferences, const std::string& text);
void StoreSequenceSettings(CPreferences* preferences, const SequenceSettings& settings);
// Copies the text (a first start's when none is stored) and the recent texts when
// they are stored.
void TransferSequenceSettings(CPreferences* from, CPreferences* to);
