// The catalogue of variable codes offered to users: rows of code names with a help
// text, grouped under category headings. The variables palette lists one table;
// the completion word list takes every name. Constant data; any thread.
#pragma once

#include <string>
#include <vector>

// One row. `names` holds the long name first and the aliases after it, separated by
// ", ". A names text ending in "]" is a category heading. A row with both texts
// empty ends the table.
struct VariableCodeTable {
  const char* names;
  const char* description;
};

// 302 rows (8 headings, 294 codes) before the end row.
extern const VariableCodeTable* const kVariableCodeTable;
// 285 rows (8 headings, 277 codes); differs only in the "IPTC Fields" category.
extern const VariableCodeTable* const kMilitaryVariableCodeTable;

// The table that `MilitaryMode` selects.
const VariableCodeTable* GetVariableCodeTable(bool militaryMode);
// Rows before the end row.
int GetVariableCodeRowCount(const VariableCodeTable* table);
bool IsVariableCodeHeading(const VariableCodeTable& row);
// The category name of a heading ("Camera" for "Camera]"); "" for a code row.
std::string GetVariableCodeHeadingName(const VariableCodeTable& row);
// The names of a code row, long name first; nothing for a heading.
void GetVariableCodeNames(const VariableCodeTable& row, std::vector<std::string>& names);

// Appends "{name}" for every name and alias of every code row of the table that
// `militaryMode` selects, in table order; headings and empty names add nothing.
// Entries already in the list stay, and nothing is sorted or made unique.
void BuildVariableNameList(std::vector<std::string>& list, bool militaryMode);
