#include "Source_GTK/Framework/SKPanelKeys.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include "Foundation/AppUtils.h"

void SKCloseOnEscape(Gtk::Window& window) {
  // After the default handler: the focused widget and the mnemonics see the key first.
  window.signal_key_press_event().connect(
      [&window](GdkEventKey* event) {
        const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
        // A panel has no menu bar to carry the Quit item's key.
        if ((event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q) && mods == GDK_CONTROL_MASK) {
          AppUtils::GetShellSeam().Terminate();
          return true;
        }
        if (event->keyval != GDK_KEY_Escape || mods != 0) return false;
        gtk_window_close(window.gobj());
        return true;
      },
      true);
}

void SKSetDefaultButton(Gtk::Window& window, Gtk::Button& button) {
  button.set_can_default(true);
  window.set_default(button);
}
