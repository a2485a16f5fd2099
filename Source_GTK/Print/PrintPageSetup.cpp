/*
 * Hands out the page setup and print settings for a print run and takes back what the run ended
 * with. The fallback setup and the settings are statics made on first request and later replaced
 * by copies, so callers should fetch them anew rather than keep the pointers.
 */
#include "Source_GTK/Print/PrintPageSetup.h"

#include <gtk/gtk.h>

#include "Foundation/ProgramServices.h"

namespace {

GtkPageSetup* s_fallback = nullptr;
GtkPrintSettings* s_settings = nullptr;

const PrintPageSetupServices& Shared() {
  static const PrintPageSetupServices none;
  const PrintPageSetupServices* shared = GetProgramServices().printPageSetup;
  return shared ? *shared : none;
}

}  // namespace

GtkPageSetup* PrintPageSetup() {
  if (Shared().get)
    if (GtkPageSetup* setup = Shared().get()) return setup;
  if (!s_fallback) s_fallback = gtk_page_setup_new();
  return s_fallback;
}

GtkPrintSettings* PrintSessionSettings() {
  if (!s_settings) s_settings = gtk_print_settings_new();
  return s_settings;
}

void KeepPrintInfo(GtkPageSetup* setup, GtkPrintSettings* settings) {
  // A setup that is already the current one needs no storing.
  if (setup && setup != PrintPageSetup()) {
    if (Shared().store) {
      Shared().store(setup);
    } else {
      // The copy is made before the old object is released, and leaves the caller's own object
      // independent of the one kept here.
      GtkPageSetup* copy = gtk_page_setup_copy(setup);
      if (s_fallback) g_object_unref(s_fallback);
      s_fallback = copy;
    }
  }
  if (settings && settings != s_settings) {
    GtkPrintSettings* copy = gtk_print_settings_copy(settings);
    if (s_settings) g_object_unref(s_settings);
    s_settings = copy;
  }
}

void ForgetPrintSessionSettings() {
  if (s_settings) g_object_unref(s_settings);
  s_settings = nullptr;
}

void PageSetupImageableSize(GtkPageSetup* setup, double* width, double* height) {
  // The page width and height already leave out the margins.
  if (width) *width = setup ? gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS) : 0;
  if (height) *height = setup ? gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS) : 0;
}
