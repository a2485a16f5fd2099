/*
 * Connects the application services to GTK and GDK: the beep, the modifier keys, the application
 * chooser and the alert. ReadKeymap turns the live keyboard state into the AppUtils modifier word,
 * both for direct reads and for the snapshot. SKFollowModifierKeys fills that snapshot once and
 * the keymap signal then renews it.
 */
#include "Source_GTK/Framework/AppUtilsNative.h"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include "Foundation/AppUtils.h"
#include "Source_GTK/Framework/AfxMessageBox.h"

namespace {

uint16_t ReadKeymap() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  unsigned state = gdk_keymap_get_modifier_state(keymap);
  // Caps Lock is asked for separately and merged in, so the conversion sees one state. Without a
  // display the word is 0, as if no key were held.
  if (gdk_keymap_get_caps_lock_state(keymap)) state |= GDK_LOCK_MASK;
  return SKModifierWordFromGdkState(state);
}

class NativeServices : public AppNativeSeam {
 public:
  void PlayAlertSound() override {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
  }

  uint16_t ReadModifierWord() override { return ReadKeymap(); }

  // An image editor is an application that opens JPEG files; its desktop file
  // is what the launcher later starts.
  bool ChooseApplication(const std::string& prompt, std::string& path) override {
    GtkWidget* dialog = gtk_app_chooser_dialog_new_for_content_type(nullptr, GTK_DIALOG_MODAL, "image/jpeg");
    gtk_app_chooser_dialog_set_heading(GTK_APP_CHOOSER_DIALOG(dialog), prompt.c_str());
    bool chosen = false;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
      GAppInfo* info = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog));
      // Only a desktop-file application has a file name, and even that may be null. In either case
      // path stays untouched and the answer is false.
      const char* file = info && G_IS_DESKTOP_APP_INFO(info) ? g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info))
                                                             : nullptr;
      if (file) {
        path = file;
        chosen = true;
      }
      // The chooser hands over a reference. It is dropped after the copy into path, because the
      // file name belongs to info.
      if (info) g_object_unref(info);
    }
    gtk_widget_destroy(dialog);
    return chosen;
  }

  void ShowAlert(const std::string& title, const std::string& message) override {
    Glib::ustring nativeTitle(title);
    AfxMessageBox(&nativeTitle, Glib::ustring(message), MB_OK, 0);
  }
};

void OnKeymapStateChanged(GdkKeymap*, gpointer) { AppUtils::SetKeyModifierSnapshot(ReadKeymap()); }

}  // namespace

uint16_t SKModifierWordFromGdkState(unsigned state) {
  uint16_t word = 0;
  if (state & GDK_CONTROL_MASK) word |= AppUtils::kCommandKeyBit;
  if (state & GDK_SHIFT_MASK) word |= AppUtils::kShiftKeyBit;
  if (state & GDK_LOCK_MASK) word |= AppUtils::kAlphaLockBit;
  if (state & GDK_MOD1_MASK) word |= AppUtils::kOptionKeyBit;
  // Ctrl with Alt sets three bits: Command, Option and Control.
  if ((state & GDK_CONTROL_MASK) && (state & GDK_MOD1_MASK)) word |= AppUtils::kControlKeyBit;
  return word;
}

AppNativeSeam& SKAppUtilsNative() {
  static NativeServices services;
  return services;
}

void SKFollowModifierKeys() {
  static bool following = false;
  GdkDisplay* display = gdk_display_get_default();
  // The flag is set only once a display exists, so a call made too early doesn't block a later
  // one.
  if (!display || following) return;
  following = true;
  g_signal_connect(gdk_keymap_get_for_display(display), "state-changed", G_CALLBACK(OnKeymapStateChanged), nullptr);
  // The signal reports changes only, so the first snapshot is taken here.
  AppUtils::SetKeyModifierSnapshot(ReadKeymap());
}
