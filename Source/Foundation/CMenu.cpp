#include "Foundation/CMenu.h"

#include <stdexcept>

int CMenu::AppendMenu(uint32_t, int32_t id, const char* title) {
  m_titles.emplace_back(title ? title : "");
  m_ids.push_back(id);
  return 1;
}

int32_t CMenu::GetMenuItemID(uint32_t index) const {
  if (index >= m_ids.size()) throw std::out_of_range("CMenu::GetMenuItemID: index beyond the items");
  return m_ids[index];
}

int CMenu::GetMenuString(int32_t id, std::string& title, uint32_t) const {
  for (size_t i = 0; i < m_ids.size(); ++i) {
    if (m_ids[i] != id) continue;
    title = m_titles[i];
    return static_cast<int>(title.size());
  }
  return 0;
}
