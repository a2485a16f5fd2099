#include "Source_GTK/Framework/PanelFileTypes.h"

#include <gtkmm/filefilter.h>

#include <algorithm>
#include <cctype>

std::string CaseFreePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '\\';
      pattern += static_cast<char>(c);
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

void ApplyPanelFileTypes(Gtk::FileChooser& panel, const std::vector<std::string>& types, const std::string& defaultType) {
  std::vector<std::string> listed;
  for (const std::string& type : types)
    // An empty piece names no extension to match.
    if (!type.empty()) listed.push_back(type);
  if (listed.empty()) return;
  auto all = Gtk::FileFilter::create();
  std::string names, patterns;
  for (size_t i = 0; i < listed.size(); ++i) {
    all->add_pattern(CaseFreePattern(listed[i]));
    names += (i == 0 ? "" : i + 1 == listed.size() ? " and " : ", ") + listed[i];
    patterns += (i == 0 ? "*." : "; *.") + listed[i];
  }
  auto same = [&](const std::string& type) {
    return type.size() == defaultType.size() &&
           std::equal(type.begin(), type.end(), defaultType.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
  };
  if (listed.size() < 2 || std::none_of(listed.begin(), listed.end(), same)) {
    panel.set_filter(all);
    return;
  }
  all->set_name(names + " files (" + patterns + ")");
  panel.add_filter(all);
  Glib::RefPtr<Gtk::FileFilter> start;
  for (const std::string& type : listed) {
    auto one = Gtk::FileFilter::create();
    one->add_pattern(CaseFreePattern(type));
    one->set_name(type + " files (*." + type + ")");
    panel.add_filter(one);
    if (!start && same(type)) start = one;
  }
  panel.set_filter(start);
}
