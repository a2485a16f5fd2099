// Checks of a feature's settings table (a group no store holds): its rows are the
// keys, kinds and defaults the feature stored before it was a table, and its
// transfer copies the transferred rows (the stored value, or the default when the
// source lacks it) and nothing else.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace feature_settings_test {

// A row as the feature wrote it before: its key, kind, default (as text: "1"/"0"
// for a switch, decimal for a number) and whether a transfer copies it.
struct ExpectedRow {
  const char* key;
  SettingKind kind;
  std::string defaultText;
  bool transferred;
};

inline std::string DefaultText(const SettingRowInfo& row) {
  switch (row.kind) {
    case SettingKind::Bool: return std::get<bool>(row.defaultValue) ? "1" : "0";
    case SettingKind::Int: return std::to_string(std::get<int32_t>(row.defaultValue));
    case SettingKind::Color: return std::to_string(std::get<uint32_t>(row.defaultValue));
    case SettingKind::Double: return std::to_string(std::get<double>(row.defaultValue));
    case SettingKind::String: return std::get<const char*>(row.defaultValue);
    case SettingKind::StringList: return "(list)";
  }
  return "?";
}

// What `p` holds for the row; "(missing)" when it holds nothing (read with two
// different fallbacks).
inline std::string StoredText(CPreferences* p, const SettingRowInfo& row) {
  std::string a, b;
  switch (row.kind) {
    case SettingKind::Bool:
      a = p->GetBool(row.key, false) ? "1" : "0";
      b = p->GetBool(row.key, true) ? "1" : "0";
      break;
    case SettingKind::Int:
      a = std::to_string(p->GetInt(row.key, 0x7ead));
      b = std::to_string(p->GetInt(row.key, 0x7eae));
      break;
    case SettingKind::Color:
      a = std::to_string(p->GetColor(row.key, 0x7ead));
      b = std::to_string(p->GetColor(row.key, 0x7eae));
      break;
    case SettingKind::Double:
      a = std::to_string(p->GetDouble(row.key, 0.5));
      b = std::to_string(p->GetDouble(row.key, 0.25));
      break;
    case SettingKind::String:
      a = p->GetString(row.key, "(a)");
      b = p->GetString(row.key, "(b)");
      break;
    case SettingKind::StringList: {
      std::vector<std::string> list;
      return p->GetStringArray(row.key, list) ? "(list)" : "(missing)";
    }
  }
  return a == b ? a : "(missing)";
}

// A value of the row's kind that is not its default.
inline void WriteOther(CPreferences* p, const SettingRowInfo& row) {
  switch (row.kind) {
    case SettingKind::Bool: p->SetBool(row.key, !std::get<bool>(row.defaultValue)); break;
    case SettingKind::Int: p->SetInt(row.key, std::get<int32_t>(row.defaultValue) - 7); break;
    case SettingKind::Color: p->SetColor(row.key, std::get<uint32_t>(row.defaultValue) ^ 0x00FF00FFu); break;
    case SettingKind::Double: p->SetDouble(row.key, std::get<double>(row.defaultValue) + 1.5); break;
    case SettingKind::String:
      p->SetString(row.key, std::string(std::get<const char*>(row.defaultValue)) + "-other");
      break;
    case SettingKind::StringList: p->SetStringArray(row.key, {"other"}); break;
  }
}

inline std::vector<SettingRowInfo> RowsOf(const SettingsTable& table) {
  std::vector<SettingRowInfo> rows;
  for (size_t i = 0; i < table.rows; ++i) rows.push_back(table.row(i));
  return rows;
}

inline void ExpectRows(const SettingsTable& table, const std::vector<ExpectedRow>& expected) {
  SCOPED_TRACE(table.name);
  const std::vector<SettingRowInfo> rows = RowsOf(table);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(std::string(rows[i].key), expected[i].key);
    EXPECT_EQ(rows[i].kind, expected[i].kind);
    EXPECT_EQ(DefaultText(rows[i]), expected[i].defaultText);
    EXPECT_EQ((rows[i].flags & kSettingTransferred) != 0, expected[i].transferred);
  }
}

// From an empty source every transferred row arrives as its default; from a source
// holding other values, as those values (or as `mended` names, for a row the
// transfer brings into its form); a row not transferred never arrives.
inline void ExpectTransferCopiesTheTransferredRows(
    const SettingsTable& table, const std::vector<std::pair<std::string, std::string>>& mended = {}) {
  SCOPED_TRACE(table.name);
  using Prefs = std::unique_ptr<CPreferences>;
  Prefs empty(CPreferences::CreateXMLPreferences()), defaults(CPreferences::CreateXMLPreferences());
  Prefs source(CPreferences::CreateXMLPreferences()), copy(CPreferences::CreateXMLPreferences());
  for (const SettingRowInfo& row : RowsOf(table)) WriteOther(source.get(), row);
  table.transfer(empty.get(), defaults.get());
  table.transfer(source.get(), copy.get());
  for (const SettingRowInfo& row : RowsOf(table)) {
    SCOPED_TRACE(row.key);
    if (row.flags & kSettingTransferred) {
      EXPECT_EQ(StoredText(defaults.get(), row), DefaultText(row));
      std::string want = StoredText(source.get(), row);
      for (const auto& [key, text] : mended)
        if (key == row.key) want = text;
      EXPECT_EQ(StoredText(copy.get(), row), want);
    } else {
      EXPECT_EQ(StoredText(defaults.get(), row), "(missing)");
      EXPECT_EQ(StoredText(copy.get(), row), "(missing)");
    }
  }
  // Without both instances nothing is copied and nothing fails.
  table.transfer(nullptr, copy.get());
  table.transfer(source.get(), nullptr);
}

}  // namespace feature_settings_test
