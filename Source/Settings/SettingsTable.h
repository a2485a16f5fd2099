// A settings group as one table of rows: each row names its key, the kind of value
// it is stored as, its default, the member of the group that holds it and what is
// done with it (kept in a settings archive, copied by a transfer, never written).
// The settings store walks the tables to load, save, export, import and transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "Settings/CPreferences.h"

class SettingsStore;

// How a value is stored: the typed getter and setter of CPreferences it goes through.
enum class SettingKind : uint8_t { Bool, Int, Color, Double, String, StringList };
inline constexpr size_t kSettingKinds = 6;

enum SettingFlag : uint8_t {
  // Written into a settings archive by an export and taken from one by an import.
  kSettingArchived = 1,
  // Copied key by key by the group's transfer (the old-preferences conversion).
  kSettingTransferred = 2,
  // Set up outside the program: read, never written.
  kSettingReadOnly = 4,
  // A load from an instance without the key keeps the group's value (its default
  // only in a new group).
  kSettingKeptWhenMissing = 8,
  // Written, never loaded: the group takes its value from elsewhere.
  kSettingWriteOnly = 16,
  // A list a transfer copies only when the source holds it (else the target's stays).
  kSettingCopiedWhenStored = 32,
};

// A list's default is the empty list (nullptr).
using SettingDefault = std::variant<bool, int32_t, uint32_t, double, const char*, std::nullptr_t>;

// A member is a pointer to a member of the group, or for an element of a list the
// group holds (a row per element), a function answering that element. The first
// six alternatives and the last six are each in the kinds' order.
template <class Group>
struct SettingRow {
  using List = std::vector<std::string>;
  using Member = std::variant<bool Group::*, int32_t Group::*, uint32_t Group::*, double Group::*,
                              std::string Group::*, List Group::*, bool& (*)(Group&), int32_t& (*)(Group&),
                              uint32_t& (*)(Group&), double& (*)(Group&), std::string& (*)(Group&),
                              List& (*)(Group&)>;
  const char* key;
  SettingKind kind;
  SettingDefault defaultValue;
  Member member;
  uint8_t flags;
};

// The element function of a row for `Group`'s list `List`, element `Index`.
template <class Group, auto List, size_t Index>
constexpr auto& SettingElement(Group& group) {
  return (group.*List)[Index];
}

// The walks over one group's rows. Each row's kind, default and member agree
// (MakeSettingsTable checks every row), so the alternatives taken below match.
namespace SettingsRows {

// The group's value a row names.
template <class T, class Group>
T& Value(const typename SettingRow<Group>::Member& member, Group& group) {
  if (const auto* pointer = std::get_if<T Group::*>(&member)) return group.**pointer;
  return std::get<T& (*)(Group&)>(member)(group);
}
// A save only reads the value; the element functions answer it for a changeable group.
template <class T, class Group>
const T& Value(const typename SettingRow<Group>::Member& member, const Group& group) {
  return Value<T>(member, const_cast<Group&>(group));
}

template <class Group>
void LoadRow(const SettingRow<Group>& row, Group& group, CPreferences* p) {
  switch (row.kind) {
    case SettingKind::Bool:
      Value<bool>(row.member, group) = p->GetBool(row.key, std::get<bool>(row.defaultValue));
      break;
    case SettingKind::Int:
      Value<int32_t>(row.member, group) = p->GetInt(row.key, std::get<int32_t>(row.defaultValue));
      break;
    case SettingKind::Color:
      Value<uint32_t>(row.member, group) = p->GetColor(row.key, std::get<uint32_t>(row.defaultValue));
      break;
    case SettingKind::Double:
      Value<double>(row.member, group) = p->GetDouble(row.key, std::get<double>(row.defaultValue));
      break;
    case SettingKind::String:
      Value<std::string>(row.member, group) = p->GetString(row.key, std::get<const char*>(row.defaultValue));
      break;
    case SettingKind::StringList:
      if (!p->GetStringArray(row.key, Value<std::vector<std::string>>(row.member, group)))
        Value<std::vector<std::string>>(row.member, group).clear();
      break;
  }
}

template <class Group>
void SaveRow(const SettingRow<Group>& row, const Group& group, CPreferences* p) {
  switch (row.kind) {
    case SettingKind::Bool:
      p->SetBool(row.key, Value<bool>(row.member, group));
      break;
    case SettingKind::Int:
      p->SetInt(row.key, Value<int32_t>(row.member, group));
      break;
    case SettingKind::Color:
      p->SetColor(row.key, Value<uint32_t>(row.member, group));
      break;
    case SettingKind::Double:
      p->SetDouble(row.key, Value<double>(row.member, group));
      break;
    case SettingKind::String:
      p->SetString(row.key, Value<std::string>(row.member, group));
      break;
    case SettingKind::StringList:
      p->SetStringArray(row.key, Value<std::vector<std::string>>(row.member, group));
      break;
  }
}

// The stored value of `from` (its default when missing) written into `to`.
template <class Group>
void TransferRow(const SettingRow<Group>& row, CPreferences* from, CPreferences* to) {
  switch (row.kind) {
    case SettingKind::Bool:
      to->SetBool(row.key, from->GetBool(row.key, std::get<bool>(row.defaultValue)));
      break;
    case SettingKind::Int:
      to->SetInt(row.key, from->GetInt(row.key, std::get<int32_t>(row.defaultValue)));
      break;
    case SettingKind::Color:
      to->SetColor(row.key, from->GetColor(row.key, std::get<uint32_t>(row.defaultValue)));
      break;
    case SettingKind::Double:
      to->SetDouble(row.key, from->GetDouble(row.key, std::get<double>(row.defaultValue)));
      break;
    case SettingKind::String:
      to->SetString(row.key, from->GetString(row.key, std::get<const char*>(row.defaultValue)));
      break;
    case SettingKind::StringList: {
      std::vector<std::string> list;
      if (!from->GetStringArray(row.key, list) && (row.flags & kSettingCopiedWhenStored)) break;
      to->SetStringArray(row.key, list);
      break;
    }
  }
}

// The row of `member`, or null.
template <class Group, size_t N, class T>
const SettingRow<Group>* RowOf(const SettingRow<Group> (&rows)[N], T Group::*member) {
  for (const SettingRow<Group>& row : rows)
    if (const auto* held = std::get_if<T Group::*>(&row.member); held && *held == member) return &row;
  return nullptr;
}

// Writes the group's value of `member` alone into `p`.
template <class Group, size_t N, class T>
void SaveValue(const SettingRow<Group> (&rows)[N], T Group::*member, const Group& group, CPreferences* p) {
  if (const SettingRow<Group>* row = RowOf(rows, member)) SaveRow(*row, group, p);
}

// Loads the row from `p`, keeping the group's value when `p` has none.
template <class Group>
void LoadRowKeeping(const SettingRow<Group>& row, Group& group, CPreferences* p) {
  SettingRow<Group> keeping = row;
  std::string text;  // holds a string row's value while it is the fallback
  switch (row.kind) {
    case SettingKind::Bool: keeping.defaultValue = Value<bool>(row.member, group); break;
    case SettingKind::Int: keeping.defaultValue = Value<int32_t>(row.member, group); break;
    case SettingKind::Color: keeping.defaultValue = Value<uint32_t>(row.member, group); break;
    case SettingKind::Double: keeping.defaultValue = Value<double>(row.member, group); break;
    case SettingKind::String:
      text = Value<std::string>(row.member, group);
      keeping.defaultValue = text.c_str();
      break;
    case SettingKind::StringList:
      // A list missing from the instance is left as it is.
      p->GetStringArray(row.key, Value<std::vector<std::string>>(row.member, group));
      return;
  }
  LoadRow(keeping, group, p);
}

// Loads `member` alone from `p`, keeping the group's value when `p` has none.
template <class Group, size_t N, class T>
void LoadValueKeeping(const SettingRow<Group> (&rows)[N], T Group::*member, Group& group, CPreferences* p) {
  if (const SettingRow<Group>* row = RowOf(rows, member)) LoadRowKeeping(*row, group, p);
}

// What `p` stores for the row of `member` (the row's default when missing), for a
// reader of an instance other than the one the group was loaded from; without an
// instance, the value of a new group. T{} when no row holds the member.
template <class Group, size_t N, class T>
T StoredValue(const SettingRow<Group> (&rows)[N], T Group::*member, CPreferences* p) {
  const SettingRow<Group>* row = RowOf(rows, member);
  if (!row) return T{};
  Group group{};
  if (p) LoadRow(*row, group, p);
  return group.*member;
}

// Writes `value` as the row of `member` into `p` (nothing without an instance).
template <class Group, size_t N, class T>
void StoreValue(const SettingRow<Group> (&rows)[N], T Group::*member, const T& value, CPreferences* p) {
  const SettingRow<Group>* row = RowOf(rows, member);
  if (!row || !p) return;
  Group group{};
  group.*member = value;
  SaveRow(*row, group, p);
}

// A group holding every row's default: what a first start reads.
template <class Group, size_t N>
Group DefaultRows(const SettingRow<Group> (&rows)[N]) {
  Group group{};
  for (const SettingRow<Group>& row : rows) {
    switch (row.kind) {
      case SettingKind::Bool: Value<bool>(row.member, group) = std::get<bool>(row.defaultValue); break;
      case SettingKind::Int: Value<int32_t>(row.member, group) = std::get<int32_t>(row.defaultValue); break;
      case SettingKind::Color: Value<uint32_t>(row.member, group) = std::get<uint32_t>(row.defaultValue); break;
      case SettingKind::Double: Value<double>(row.member, group) = std::get<double>(row.defaultValue); break;
      case SettingKind::String:
        Value<std::string>(row.member, group) = std::get<const char*>(row.defaultValue);
        break;
      case SettingKind::StringList: Value<std::vector<std::string>>(row.member, group).clear(); break;
    }
  }
  return group;
}

// The walks of a group no store holds, a window's or tool's own that is loaded when
// it opens: a load takes every row but the write-only ones (a row kept when missing
// keeps the group's value), a save writes every row but the read-only ones, a
// transfer copies the transferred rows (stored value or default).
template <class Group>
void LoadRowOfGroup(const SettingRow<Group>& row, Group& group, CPreferences* p) {
  if (row.flags & kSettingWriteOnly) return;
  if (row.flags & kSettingKeptWhenMissing)
    LoadRowKeeping(row, group, p);
  else
    LoadRow(row, group, p);
}
template <class Group, size_t N>
void LoadRows(const SettingRow<Group> (&rows)[N], Group& group, CPreferences* p) {
  for (const SettingRow<Group>& row : rows) LoadRowOfGroup(row, group, p);
}
template <class Group, size_t N>
void SaveRows(const SettingRow<Group> (&rows)[N], const Group& group, CPreferences* p) {
  for (const SettingRow<Group>& row : rows)
    if (!(row.flags & kSettingReadOnly)) SaveRow(row, group, p);
}
template <class Group, size_t N>
void TransferRows(const SettingRow<Group> (&rows)[N], CPreferences* from, CPreferences* to) {
  for (const SettingRow<Group>& row : rows)
    if ((row.flags & kSettingTransferred) && !(row.flags & kSettingReadOnly)) TransferRow(row, from, to);
}

// The group as `p` holds it, each missing row at its default (all of them without
// an instance).
template <class Group, size_t N>
Group LoadedRows(const SettingRow<Group> (&rows)[N], CPreferences* p) {
  Group group = DefaultRows(rows);
  if (p) LoadRows(rows, group, p);
  return group;
}

}  // namespace SettingsRows

// A row without its member, for the walks that need no group.
struct SettingRowInfo {
  const char* key;
  SettingKind kind;
  SettingDefault defaultValue;
  uint8_t flags;
};

// One converted group: its name, the store's member that holds it and its rows.
// Load and save take every row (a read-only row is only loaded), or with `flags`
// only the rows that have one of them (export and import: kSettingArchived); a
// transfer copies the transferred rows.
struct SettingsTable {
  const char* name;
  size_t rows;
  void (*load)(SettingsStore& store, CPreferences* p, uint8_t flags);
  void (*save)(const SettingsStore& store, CPreferences* p, uint8_t flags);
  void (*transfer)(CPreferences* from, CPreferences* to);
  SettingRowInfo (*row)(size_t index);
};

// Each row's member and default are the alternatives its kind names (the kinds
// are in the variants' order, twice in the member's), so the walks' std::get never
// fails.
template <class Group, size_t N>
constexpr bool SettingRowsAgree(const SettingRow<Group> (&rows)[N]) {
  for (const SettingRow<Group>& row : rows) {
    const size_t kind = static_cast<size_t>(row.kind);
    if (row.member.index() % kSettingKinds != kind || row.defaultValue.index() != kind) return false;
  }
  return true;
}

// The table of the store's group `Member` (a pointer to a member of SettingsStore),
// over `Rows`. `Mend`, when given, brings loaded values into their range after a
// load. Needs SettingsStore's definition where it is used.
template <class Group, auto Member, const auto& Rows, void (*Mend)(Group&) = nullptr>
constexpr SettingsTable MakeSettingsTable(const char* name) {
  static_assert(SettingRowsAgree(Rows), "a row's member or default is not of its kind");
  SettingsTable t{};
  t.name = name;
  t.rows = std::size(Rows);
  // `flags` 0 walks every row; otherwise only the rows that have one of them.
  t.load = [](SettingsStore& store, CPreferences* p, uint8_t flags) {
    for (const SettingRow<Group>& row : Rows)
      if ((!flags || (row.flags & flags)) && !(row.flags & kSettingWriteOnly)) {
        if (row.flags & kSettingKeptWhenMissing)
          SettingsRows::LoadRowKeeping(row, store.*Member, p);
        else
          SettingsRows::LoadRow(row, store.*Member, p);
      }
    if constexpr (Mend != nullptr) Mend(store.*Member);
  };
  t.save = [](const SettingsStore& store, CPreferences* p, uint8_t flags) {
    for (const SettingRow<Group>& row : Rows)
      if (!(row.flags & kSettingReadOnly) && (!flags || (row.flags & flags)))
        SettingsRows::SaveRow(row, store.*Member, p);
  };
  t.transfer = [](CPreferences* from, CPreferences* to) {
    for (const SettingRow<Group>& row : Rows)
      if ((row.flags & kSettingTransferred) && !(row.flags & kSettingReadOnly))
        SettingsRows::TransferRow(row, from, to);
  };
  t.row = [](size_t i) { return SettingRowInfo{Rows[i].key, Rows[i].kind, Rows[i].defaultValue, Rows[i].flags}; };
  return t;
}

// The table of a group no store holds (a window's or tool's own, loaded with
// SettingsRows::LoadRows when it opens): its name, rows and transfer; no store load
// or save. The transfer copies the transferred rows, each the stored value or its
// default; with `Mend`, the values are brought into their form first, as the
// group's own load and save would write them. Nothing is copied without both
// instances. Registered from its folder (SettingsTransferSteps.h).
template <class Group, const auto& Rows, void (*Mend)(Group&) = nullptr>
constexpr SettingsTable MakeFeatureSettingsTable(const char* name) {
  static_assert(SettingRowsAgree(Rows), "a row's member or default is not of its kind");
  SettingsTable t{};
  t.name = name;
  t.rows = std::size(Rows);
  t.transfer = [](CPreferences* from, CPreferences* to) {
    if (!from || !to) return;
    if constexpr (Mend == nullptr) {
      SettingsRows::TransferRows(Rows, from, to);
    } else {
      Group group{};
      for (const SettingRow<Group>& row : Rows)
        if (row.flags & kSettingTransferred) SettingsRows::LoadRow(row, group, from);
      Mend(group);
      for (const SettingRow<Group>& row : Rows)
        if ((row.flags & kSettingTransferred) && !(row.flags & kSettingReadOnly))
          SettingsRows::SaveRow(row, group, to);
    }
  };
  t.row = [](size_t i) { return SettingRowInfo{Rows[i].key, Rows[i].kind, Rows[i].defaultValue, Rows[i].flags}; };
  return t;
}

// The table of a feature group no store holds whose copy is not each transferred
// row's stored value or default (a default computed when the group starts, a value
// kept from another group when the key is missing, a row copied only under a
// condition): `Read` gives the group as the copy takes it from one instance and
// `Write` writes it into the other as the feature's own save does. The rows name
// every key the copy writes. Nothing is copied without both instances.
template <class Group, const auto& Rows, Group (*Read)(CPreferences* from),
          void (*Write)(const Group& group, CPreferences* to)>
constexpr SettingsTable MakeFeatureSettingsTableThrough(const char* name) {
  static_assert(SettingRowsAgree(Rows), "a row's member or default is not of its kind");
  SettingsTable t{};
  t.name = name;
  t.rows = std::size(Rows);
  t.transfer = [](CPreferences* from, CPreferences* to) {
    if (from && to) Write(Read(from), to);
  };
  t.row = [](size_t i) { return SettingRowInfo{Rows[i].key, Rows[i].kind, Rows[i].defaultValue, Rows[i].flags}; };
  return t;
}
