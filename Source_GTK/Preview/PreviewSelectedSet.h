// The preview's Select and Deselect: the photo joins or leaves the sheet's
// selection, and the sheet hears of it. Main thread only.
#pragma once

#include <cstdint>

#include "Preview/FilmstripModel.h"

// Only the selected-set strip (view type 1) with a viewed photo can let it go.
bool PreviewCanDismissSelectedItem(const PreviewFilmstrip& strip);
// Clears the viewed photo's selection flag.
void PreviewDismissSelectedItem(PreviewFilmstrip& strip, ContactSheetViewRef sheet);
// Selects every photo the selected-set strip shows, then the cell, so that the
// set only grows.
void PreviewAddItemToSelection(PreviewFilmstrip& selectedSetStrip, uint32_t cell, ContactSheetViewRef sheet);
