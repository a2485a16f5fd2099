// The C interface of the web-view module (libskarda-webview.so, WebKit2GTK). The
// module is loaded on the first web view, so that a start-up without one never
// maps WebKit. Main thread only.
#pragma once

#include <gtk/gtk.h>

extern "C" {

// A navigation the view is about to make: 1 when the user clicked a link.
// Answers 1 to load it in the view, 0 to ignore it.
typedef int (*SKWebPolicyFn)(void* userData, int linkClicked, const char* uri);

struct SKWebViewModule {
  int version;
  // A new web view (a floating reference, as any new widget).
  GtkWidget* (*create)(void);
  // Loads the address ignoring cached data; gives up after `timeoutSeconds`.
  void (*load)(GtkWidget* view, const char* uri, double timeoutSeconds);
  // The address the view shows or loads; "" when none.
  const char* (*currentURI)(GtkWidget* view);
  // Every navigation of the view is put to `fn` (null: all load).
  void (*setPolicyHandler)(GtkWidget* view, SKWebPolicyFn fn, void* userData);
  // True while a load runs.
  int (*isLoading)(GtkWidget* view);
};

inline constexpr int kSKWebViewModuleVersion = 1;

// The module's one exported symbol.
const SKWebViewModule* SKWebViewModuleGet(void);
}
