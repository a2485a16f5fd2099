/*
 * Keeps one page set-up in memory and converts it to and from key-file text in the preferences.
 * Loading and storing both swap it in through Replace, and readers get a default made on first
 * request.
 */
#include "Source_GTK/Shell/SharedPageSetup.h"

#include <vector>

#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Print/PrintPageSetup.h"

namespace {

constexpr char kGroup[] = "Page Setup";
// Far above any page set-up GTK writes; a larger value is not one of ours.
constexpr size_t kMaxBytes = 64 * 1024;

GtkPageSetup* gShared = nullptr;

// Takes over the caller's reference and drops the old one; null just empties the slot.
void Replace(GtkPageSetup* setup) {
  if (gShared) g_object_unref(gShared);
  gShared = setup;
}

}  // namespace

bool LoadSharedPageSetup() {
  CPreferences* prefs = CPreferences::GetPreferences();
  size_t length = 0;
  // The call without a buffer serves to learn the size; the second one below fills the bytes.
  if (!prefs || !prefs->GetBinaryData(kPageSetupInfoKey, nullptr, length) || length == 0) return false;
  if (length > kMaxBytes) {
    SKLog("page setup: stored value of %zu bytes ignored", length);
    return false;
  }
  std::vector<char> bytes(length);
  if (!prefs->GetBinaryData(kPageSetupInfoKey, bytes.data(), length)) return false;
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  GtkPageSetup* setup = nullptr;
  if (g_key_file_load_from_data(file, bytes.data(), length, G_KEY_FILE_NONE, &error))
    setup = gtk_page_setup_new_from_key_file(file, kGroup, &error);
  if (error) {
    SKLog("page setup: stored value not read: %s", error->message);
    g_error_free(error);
  }
  g_key_file_free(file);
  // A failed parse leaves the current shared set-up in place.
  if (!setup) return false;
  Replace(setup);
  return true;
}

GtkPageSetup* SharedPageSetup() {
  if (!gShared) gShared = gtk_page_setup_new();
  return gShared;
}

bool StoreSharedPageSetup(GtkPageSetup* setup) {
  if (!setup) return false;
  // The copy is made before the old set-up is released, so passing the shared one itself works. It
  // stays in force even when the write to the preferences fails.
  Replace(gtk_page_setup_copy(setup));
  GKeyFile* file = g_key_file_new();
  gtk_page_setup_to_key_file(gShared, file, kGroup);
  gsize length = 0;
  gchar* text = g_key_file_to_data(file, &length, nullptr);
  g_key_file_free(file);
  CPreferences* prefs = CPreferences::GetPreferences();
  const bool stored = text && prefs && prefs->SetBinaryData(kPageSetupInfoKey, text, length);
  g_free(text);
  return stored;
}

void ReleaseSharedPageSetup() { Replace(nullptr); }

const PrintPageSetupServices& SharedPageSetupServices() {
  static const PrintPageSetupServices services{&SharedPageSetup, &StoreSharedPageSetup};
  return services;
}
