// A menu as an ordered list of (command id, title) items, filled by a caller and
// then read back by id or turned into a native menu. Not a window object; one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMenu {
 public:
  CMenu() = default;
  virtual ~CMenu() = default;

  // Flags are ignored. Ids need not be unique. Answers 1.
  int AppendMenu(uint32_t flags, int32_t id, const char* title);
  uint32_t GetMenuItemCount() const { return static_cast<uint32_t>(m_ids.size()); }
  // Throws std::out_of_range for an index at or beyond the count.
  int32_t GetMenuItemID(uint32_t index) const;
  // Copies the title of the first item with the id and answers its length in
  // bytes; 0 with the string untouched when no item has the id. Flags are ignored.
  int GetMenuString(int32_t id, std::string& title, uint32_t flags = 0) const;
  const std::string& GetMenuItemTitle(uint32_t index) const { return m_titles.at(index); }

 private:
  std::vector<std::string> m_titles;
  std::vector<int32_t> m_ids;
};
