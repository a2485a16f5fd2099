// The watermark settings dialog: the text watermark (text with variables, font,
// colour, style, position, opacity, box) and the logo (file, anchors, opacity,
// scaling) with a live sample of the text's font, style, alignment, colour and
// opacity. It edits a copy: the caller's record changes only on an OK whose logo
// check passes. Modal, kept above the window that opened it; the window keeps its
// place under "WatermarkingDialog". Main thread only.
#pragma once

#include <string>

class Watermarker;
struct WatermarkDialogServices;
namespace Gtk {
class Window;
}

// True when OK took the new settings into `record`.
bool RunWatermarkingDialog(Gtk::Window* parent, Watermarker& record);
// The same on settings as XML text ("WatermarkSettings"), rewritten on OK.
bool RunWatermarkingDialogXML(Gtk::Window* parent, std::string& settingsXml);
// The dialog being shown (tests), else null.
Gtk::Window* GetRunningWatermarkingDialog();
// The dialog and its logo check as every Watermark… button opens them, the
// scripted dialogs' included (the program services hand them over).
const WatermarkDialogServices& WatermarkingDialogServices();
