// The file-type filters of an open or save panel, shared by the in-process panels and
// the navigation agent (a program of its own that links gtkmm only, so this file
// uses nothing else). Main thread only.
#pragma once

#include <gtkmm/filechooser.h>

#include <string>
#include <vector>

// A glob matching the extension in any letter case ("*.[jJ][pP][gG]"): GTK 3 filter
// patterns are case-sensitive.
std::string CaseFreePattern(const std::string& extension);

// Filters the panel to the listed extensions (empty pieces name none; nothing listed
// leaves the panel unfiltered). With a default type among several, the panel offers
// the listed types together and each on its own, and starts with the default's: the
// kind the user chose last.
void ApplyPanelFileTypes(Gtk::FileChooser& panel, const std::vector<std::string>& types,
                         const std::string& defaultType = "");
