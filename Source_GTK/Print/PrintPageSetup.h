// The page setup and print settings a print run starts from. The page setup is
// the application's shared one, which the shell hands over in the program services
// (it stores it in the preferences); the print settings (printer, copies) are kept
// for the session. Main thread only.
#pragma once

typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrintSettings GtkPrintSettings;

// The shell's shared page setup; without it (or a null call) a default kept here.
struct PrintPageSetupServices {
  GtkPageSetup* (*get)() = nullptr;
  bool (*store)(GtkPageSetup* setup) = nullptr;
};

// Never null; not owned by the caller.
GtkPageSetup* PrintPageSetup();
GtkPrintSettings* PrintSessionSettings();
// Keeps what the print dialog ended with (null keeps the current one).
void KeepPrintInfo(GtkPageSetup* setup, GtkPrintSettings* settings);
// Drops the print settings kept for the session (the printer, the file printed
// to): the next print dialog starts as a new program's does.
void ForgetPrintSessionSettings();
// The imageable area of a page setup in points: the paper less its margins.
void PageSetupImageableSize(GtkPageSetup* setup, double* width, double* height);
