// The menus of the large previews' overlay widgets: Colour Class (swatches, keys 1-8
// and 0), Rating (Five Stars ... None) and the photo's info text, one line an item.
// Captions are plain text: underscores and markup in metadata show as they are.
// The items act through the callbacks given. Main thread only.
#pragma once

#include <gtkmm/menu.h>

#include <cstdint>
#include <functional>
#include <string>

class CSKDoc;
class KIVImageInfoRec;

// Fills the menu (the current class is checked); `set` gets 0-8.
void BuildMenuForColorClass(Gtk::Menu& menu, int current, std::function<void(int)> set);
// Fills the menu (the current rating is checked); `set` gets 0-5.
void BuildMenuForRating(Gtk::Menu& menu, int current, std::function<void(int)> set);
// The photo's info text, one item a non-empty line; null without a record or when
// the item's IPTC cannot be read. The caller owns the menu.
Gtk::Menu* BuildInfoMenuForImage(CSKDoc* document, uint32_t cell, KIVImageInfoRec* info);
// The info text's lines for the photo (empty lines left out); false as above.
bool InfoMenuLines(CSKDoc* document, uint32_t cell, KIVImageInfoRec* info, std::vector<std::string>& lines);
