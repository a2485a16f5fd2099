// The C interface of the web-view module (libskarda-webview.so, WebKit2GTK). The
// module is loaded on the first web view, so that a start-up without one never
// maps WebKit. Main thread only.
#pragma once

#include <gtk/gtk.h>

extern "C" {

// A navigation the view is about to make: 1 when the user clicked a link.
// Answers 1 to load it in the view, 0 to ignore it.
typedef int (*SKWebPolicyFn)(void* userData, int linkClicked, const char* uri);
// A script dialog the page raised (alert, confirm, prompt): its message text.
typedef void (*SKWebAlertFn)(void* userData, const char* message);
// The end of a script run: isString 1 with the answer's text, else 0 and null.
typedef void (*SKWebScriptFn)(void* userData, int isString, const char* text);
// A page asked for an address of a scheme the program answers itself: `request`
// must be answered once with finishRequest (now or later, main thread); `view` is
// the asking view (may be null).
typedef void (*SKWebSchemeFn)(void* userData, void* request, const char* uri, GtkWidget* view);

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
  // Every script dialog of the view goes to `fn` and is never shown (null: WebKit's own).
  void (*setAlertHandler)(GtkWidget* view, SKWebAlertFn fn, void* userData);
  // Runs the script in the page; `done` (may be null) gets the answer, once, later.
  void (*evaluateScript)(GtkWidget* view, const char* script, SKWebScriptFn done, void* userData);
  // Every view's requests for "scheme:" go to `fn`; a second call for a scheme does nothing.
  void (*registerScheme)(const char* scheme, SKWebSchemeFn fn, void* userData);
  // The answer: the bytes and their type, or, with `errorMessage`, a failure.
  void (*finishRequest)(void* request, const void* data, size_t length, const char* mimeType,
                        const char* errorMessage);
};

inline constexpr int kSKWebViewModuleVersion = 3;

// The module's one exported symbol.
const SKWebViewModule* SKWebViewModuleGet(void);
}
