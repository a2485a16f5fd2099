// The web-view module over WebKit2GTK: web views, uncached loads with a time-out,
// and the navigation decisions handed to the program.
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "Source_GTK/Framework/SimpleBrowserModule.h"

namespace {

struct Policy {
  SKWebPolicyFn fn = nullptr;
  void* userData = nullptr;
};

// The pending time-out of a view's latest load; a source of 0 means that none is waiting.
struct LoadTimer {
  guint source = 0;
};

const char kPolicyKey[] = "sk-web-policy";
const char kTimerKey[] = "sk-web-load-timer";

void FreePolicy(gpointer data) { delete static_cast<Policy*>(data); }

// Runs when a new load replaces the timer or the view is destroyed. Removing the source keeps
// OnLoadTimeout from being called with a view that no longer exists.
void FreeTimer(gpointer data) {
  auto* timer = static_cast<LoadTimer*>(data);
  if (timer->source) g_source_remove(timer->source);
  delete timer;
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  // Other decisions, such as those on responses, are left to WebKit: FALSE means not handled here.
  // The same happens for a view without a policy handler.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* policy = static_cast<Policy*>(g_object_get_data(G_OBJECT(view), kPolicyKey));
  if (!policy || !policy->fn) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : "";
  // A link that asks for a new window is a click as well; the view never opens windows.
  const int clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // The handler is asked first in both cases, but its yes counts only for a navigation in the view
  // itself. A request for a new window is reported and then ignored whatever the answer.
  if (policy->fn(policy->userData, clicked, uri ? uri : "") && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* Create() {
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  return view;
}

gboolean OnLoadTimeout(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; otherwise FreeTimer
  // would later try to remove a source that is gone.
  if (auto* timer = static_cast<LoadTimer*>(g_object_get_data(G_OBJECT(view), kTimerKey))) timer->source = 0;
  if (webkit_web_view_is_loading(view)) webkit_web_view_stop_loading(view);
  return G_SOURCE_REMOVE;
}

void Load(GtkWidget* widget, const char* uri, double timeoutSeconds) {
  if (!widget || !uri) return;
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  WebKitURIRequest* request = webkit_uri_request_new(uri);
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "Pragma", "no-cache");
  }
  webkit_web_view_load_request(view, request);
  g_object_unref(request);
  auto* timer = new LoadTimer;
  // Replacing the data frees the previous timer and removes its source.
  g_object_set_data_full(G_OBJECT(view), kTimerKey, timer, FreeTimer);
  // A time-out of 2.5 seconds becomes 2500 ms. Zero or less sets no limit, though the previous
  // load's timer has been removed all the same.
  if (timeoutSeconds > 0) timer->source = g_timeout_add(guint(timeoutSeconds * 1000), OnLoadTimeout, view);
}

const char* CurrentURI(GtkWidget* widget) {
  const char* uri = widget ? webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget)) : nullptr;
  return uri ? uri : "";
}

void SetPolicyHandler(GtkWidget* widget, SKWebPolicyFn fn, void* userData) {
  if (!widget) return;
  auto* policy = new Policy{fn, userData};
  // Setting a handler again frees the earlier record; the signal stays connected from Create and
  // reads whichever record is current.
  g_object_set_data_full(G_OBJECT(widget), kPolicyKey, policy, FreePolicy);
}

int IsLoading(GtkWidget* widget) { return widget && webkit_web_view_is_loading(WEBKIT_WEB_VIEW(widget)) ? 1 : 0; }

struct AlertHandler {
  SKWebAlertFn fn = nullptr;
  void* userData = nullptr;
  gulong signal = 0;
};

const char kAlertKey[] = "sk-web-alert";

void FreeAlert(gpointer data) { delete static_cast<AlertHandler*>(data); }

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* handler = static_cast<AlertHandler*>(data);
  if (handler->fn) handler->fn(handler->userData, webkit_script_dialog_get_message(dialog));
  return TRUE;  // handled: the page's dialogs are messages to the program, never shown
}

void SetAlertHandler(GtkWidget* widget, SKWebAlertFn fn, void* userData) {
  if (!widget) return;
  // The signal carries a pointer to the old record, so it is disconnected before the next step
  // frees that record. A null function stops after this and leaves the view without a handler.
  if (auto* old = static_cast<AlertHandler*>(g_object_get_data(G_OBJECT(widget), kAlertKey)))
    g_signal_handler_disconnect(widget, old->signal);
  g_object_set_data(G_OBJECT(widget), kAlertKey, nullptr);
  if (!fn) return;
  auto* handler = new AlertHandler{fn, userData, 0};
  g_object_set_data_full(G_OBJECT(widget), kAlertKey, handler, FreeAlert);
  handler->signal = g_signal_connect(widget, "script-dialog", G_CALLBACK(OnScriptDialog), handler);
}

// Carries the callback across the asynchronous call; OnScriptDone deletes it after use.
struct ScriptRun {
  SKWebScriptFn done;
  void* userData;
};

void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<ScriptRun*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) g_error_free(error);
  // Only a string counts as a result. A script that ends in a number or undefined reports 0 and
  // null, just as one that fails does.
  if (value && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    // The text is freed right after the callback, which must copy what it wants to keep.
    if (run->done) run->done(run->userData, 1, text);
    g_free(text);
  } else if (run->done) {
    run->done(run->userData, 0, nullptr);
  }
  if (value) g_object_unref(value);
  delete run;
}

void EvaluateScript(GtkWidget* widget, const char* script, SKWebScriptFn done, void* userData) {
  if (!widget || !script) {
    // Reported at once, before this function returns; with a valid view and script the callback
    // comes later, from the main loop.
    if (done) done(userData, 0, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script, -1, nullptr, nullptr, nullptr, OnScriptDone,
                                      new ScriptRun{done, userData});
}

struct SchemeHandler {
  SKWebSchemeFn fn;
  void* userData;
};

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* handler = static_cast<SchemeHandler*>(data);
  // The extra reference lets the handler answer after this function has returned. Each request
  // needs exactly one FinishRequest to release it.
  g_object_ref(request);  // released by FinishRequest
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  handler->fn(handler->userData, request, webkit_uri_scheme_request_get_uri(request), view ? GTK_WIDGET(view) : nullptr);
}

void RegisterScheme(const char* scheme, SKWebSchemeFn fn, void* userData) {
  // Scheme to its handler, for the life of the process, as the context keeps the scheme.
  static GHashTable* registered = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  // The first registration of a scheme stays in force; a second one with another function is
  // ignored.
  if (!scheme || !fn || g_hash_table_contains(registered, scheme)) return;
  // Allocated with g_new because the table releases its values with g_free.
  auto* handler = g_new(SchemeHandler, 1);
  *handler = SchemeHandler{fn, userData};
  g_hash_table_insert(registered, g_strdup(scheme), handler);
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), scheme, OnSchemeRequest, handler, nullptr);
}

void FinishRequest(void* data, const void* bytes, size_t length, const char* mimeType, const char* errorMessage) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  if (!request) return;
  if (errorMessage) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, errorMessage);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    // The bytes are copied, so the caller may free its buffer as soon as FinishRequest returns;
    // the stream frees the copy.
    GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(bytes, length), gssize(length), g_free);
    webkit_uri_scheme_request_finish(request, stream, gint64(length), mimeType);
    g_object_unref(stream);
  }
  g_object_unref(request);
}

// The entries are matched by position, so their order must follow the fields of SKWebViewModule.
const SKWebViewModule kModule = {kSKWebViewModuleVersion, Create,          Load,           CurrentURI,
                                 SetPolicyHandler,        IsLoading,       SetAlertHandler, EvaluateScript,
                                 RegisterScheme,          FinishRequest};

}  // namespace

// C linkage and default visibility keep the name plain and exported, so it can be looked up in the
// built library.
extern "C" __attribute__((visibility("default"))) const SKWebViewModule* SKWebViewModuleGet(void) { return &kModule; }
