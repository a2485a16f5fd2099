// The page setup and print settings a print run starts from. The page setup is
// the application's shared one, which the shell hands in (it stores it in the
// preferences); the print settings (printer, copies) are kept for the session.
// Main thread only.
#pragma once

typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrintSettings GtkPrintSettings;

using PrintPageSetupGetter = GtkPageSetup* (*)();
using PrintPageSetupStorer = bool (*)(GtkPageSetup* setup);
// Installs the shell's shared page setup; nulls fall back to a default kept here.
void SetPrintPageSetupHooks(PrintPageSetupGetter get, PrintPageSetupStorer store);

// Never null; not owned by the caller.
GtkPageSetup* PrintPageSetup();
GtkPrintSettings* PrintSessionSettings();
// Keeps what the print dialog ended with (null keeps the current one).
void KeepPrintInfo(GtkPageSetup* setup, GtkPrintSettings* settings);
// The imageable area of a page setup in points: the paper less its margins.
void PageSetupImageableSize(GtkPageSetup* setup, double* width, double* height);
