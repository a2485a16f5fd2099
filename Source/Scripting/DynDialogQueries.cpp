// The query table of script-described dialogs, and the events and snapshots that
// need no window.
#include "Scripting/DynDialogQueries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cinttypes>
#include <cstring>
#include <unordered_set>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DesktopKeyring.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesNative.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"

namespace {

// Rows that need the dialog's widgets.
const std::unordered_set<std::string>& WindowQueries() {
  // Membership here makes ruby_to_cpp_dispatch insist on the window thread and pass the query to
  // HandleWindowQuery. The set is built on first use, which the language makes safe between
  // threads.
  static const std::unordered_set<std::string> names = {
      "control_get_text", "control_checked", "control_set_text", "control_setpos", "control_getpos",
      "control_set_range", "control_get_color_hex", "control_set_color_int", "control_get_selected_font_name",
      "control_set_selected_font_name", "control_get_selected_item_text", "control_set_selected_item_text",
      "control_get_selected_item_indices", "control_find_item", "control_get_item_at", "control_remove_item_at",
      "control_num_items", "control_reset_content", "control_add_item", "control_set_check", "control_redraw",
      "set_window_position", "set_window_size", "set_window_visible", "set_window_enabled", "set_window_title",
      "set_window_position_key", "set_content_dimensions", "set_snapshot_path", "set_focus",
      "get_clientrect_size", "columnbrowser_load_column_zero", "columnbrowser_reload_column",
      "columnbrowser_get_num_columns", "columnbrowser_get_selected_row_in_column",
      "columnbrowser_select_row_in_column", "columnbrowser_get_selected_path",
      "columnbrowser_restore_selected_path", "instantiate_control", "delete_control", "end_dialog",
      "deferred_do_modal", "dialog_set_timer", "dialog_kill_timer", "imagebutton_set_image",
      "imagebutton_set_background_color", "variables_button_clicked", "watermark_button_clicked",
      "run_stationery_pad_dialog", "run_sequence_dialog", "messagebox", "choose_directory", "choose_save_file",
      "choose_open_file"};
  return names;
}

// Rows that touch no window.
const std::unordered_set<std::string>& PlainQueries() {
  // These queries may also run asynchronously, away from the window thread. A new query needs its
  // name here as well as a branch in ruby_to_cpp_dispatch: without the name it is rejected before
  // the branches are reached.
  static const std::unordered_set<std::string> names = {
      "get_application_settings_path", "get_html_user_templates_path", "get_platform", "get_ui_theme",
      "get_pixel_resolution_unit", "get_pixel_resolution_units", "get_default_resolution",
      "replace_illegal_filename_chars", "replace_illegal_filename_chars_cross_platform",
      "replace_illegal_foldername_chars", "replace_illegal_foldername_chars_keeping_path_separators",
      "register_outer_dialog_id", "dialog_set_min_size", "reveal_main_dialog_after_init", "copy_folder",
      "build_directory_path", "read_binary_file", "write_binary_file", "file_stat", "delete_file",
      "vars_have_renaming_var?", "vars_have_sequence_var?", "launch_url", "launch_application_with_document",
      "shortcut_key_down?", "platform_supports_raw_rendering?", "preview_raw_rendering_enabled?", "encrypt",
      "decrypt", "secret_store", "secret_lookup"};
  return names;
}

const char* const kFamilies[] = {"control_", "set_", "get_", "replace_illegal_", "columnbrowser_"};

// Being noreturn, it ends the dispatch: nothing after the call runs for an unknown name.
[[noreturn]] void NoHandler(const std::string& name) {
  throw DynQueryException(StringPrintf("DynDialog::ruby_to_cpp_dispatch: No handler for query %s.", name.c_str()));
}

// Index 0 is the query's name, so the script's arguments start at 1. An argument the script left
// out reads as nil instead of running past the end of the vector.
const RubyQueryParam& Arg(const std::vector<RubyQueryParam>& params, size_t index) {
  return index < params.size() ? params[index] : RubyQueryParam::Nil();
}

CPreferences* Prefs() { return CPreferences::GetPreferences(); }

// The four queries differ only in the PathUtils function they use. The last branch takes what the
// three exact comparisons leave, which from the dispatcher is the variant that keeps path
// separators.
std::string ReplaceIllegal(const std::string& name, const std::vector<RubyQueryParam>& params) {
  std::string text = Arg(params, 1).getstr();
  int code = params.size() >= 3 ? params[2].to_int() : 0;
  // Only codes 1 to 127 fit a single plain character: 95 gives '_', while 0, 233 or a missing
  // argument gives '-'.
  char replacement = code > 0 && code < 128 ? static_cast<char>(code) : '-';
  if (name == "replace_illegal_filename_chars") {
    PathUtils::MakeLegalHFSFileName(text, replacement);
  } else if (name == "replace_illegal_filename_chars_cross_platform") {
    PathUtils::MakeLegalFileName(text, replacement);
  } else if (name == "replace_illegal_foldername_chars") {
    PathUtils::MakeLegalPath(text, replacement);
  } else {
    PathUtils::MakeLegalPosixPath(text, replacement);
  }
  return text;
}

// "/a/b//" becomes "/a/b", but "/" stays, because stripping stops at one character and the root is
// not turned into an empty path.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The answer is a flat list in which names and values alternate. An empty path or a file whose
// information cannot be read adds nothing, so the script recognises that case by the empty result.
void FileStat(const std::string& path, std::vector<RubyQueryParam>& results) {
  DiskUtils::FileInfo info;
  if (path.empty() || !DiskUtils::GetFileInfo(info, path)) return;
  const bool folder = (info.kindBits & DiskUtils::kKindFolder) != 0;
  auto add = [&](const char* key, RubyQueryParam value) {
    results.emplace_back(key);
    results.push_back(std::move(value));
  };
  add("attr_directory", folder);
  add("attr_hidden", false);
  add("attr_system", false);
  add("ctime", info.creationTime);
  add("mtime", info.modificationTime);
  add("perm_execute", (info.accessBits & DiskUtils::kAccessExecutable) != 0);
  add("perm_read", (info.accessBits & DiskUtils::kAccessReadable) != 0);
  add("perm_write", (info.accessBits & DiskUtils::kAccessWritable) != 0);
  add("resource_size", info.resourceSize);
  // A folder reports size 0 whatever dataSize holds. The int64_t zero gives both sides of the
  // choice an integer type.
  add("size", folder ? int64_t{0} : info.dataSize);
}

// ---- secrets ----

const SecretSchema* TemplateSchema() {
  // Storing and looking up must use the same schema and the same two attribute names, or saved
  // passwords are no longer found. It is static because the callers receive a pointer to it.
  static const SecretSchema schema = {"org.skarda.TemplatePassword",
                                      SECRET_SCHEMA_NONE,
                                      {{"template", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"connection", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

}  // namespace

bool IsDynDialogWindowQuery(const std::string& name) { return WindowQueries().count(name) != 0; }

// A name outside both sets is refused by ruby_to_cpp_dispatch, unless the dialog's owner has
// already answered it.
bool IsDynDialogQueryName(const std::string& name) {
  return WindowQueries().count(name) != 0 || PlainQueries().count(name) != 0;
}

void AppendTwoStringResults(const std::string& first, const std::string& second,
                            std::vector<RubyQueryParam>& results) {
  results.emplace_back(first);
  results.emplace_back(second);
}

std::string DynDialogObscure(const std::string& text) { return RevealLegacyConnectionSetting(text); }

// The second argument is the readable label; the attribute pair is what DynDialogSecretLookup
// searches by. Rewording the label therefore loses nothing, but changing the attributes would.
bool DynDialogSecretStore(const std::string& templateName, const std::string& connection, const std::string& secret) {
  // What the keyring does not take is kept for the run (and the user told once).
  DesktopKeyring::Store(TemplateSchema(), "Skarda template " + templateName + " (" + connection + ")", secret,
                        {{"template", templateName}, {"connection", connection}});
  return true;
}

// Whether something was found is judged by the optional and not by its text, so an empty secret is
// not confused with a missing one. When nothing is found, secret keeps its former value.
bool DynDialogSecretLookup(const std::string& templateName, const std::string& connection, std::string& secret) {
  std::optional<std::string> found;
  DesktopKeyring::Lookup(TemplateSchema(), {{"template", templateName}, {"connection", connection}}, found);
  if (!found) return false;
  secret = *found;
  return true;
}

// True means that the launch was started, not that the program opened the document. The
// application is either a desktop entry, known by its suffix, or an executable file; anything else
// returns false without an error being logged.
bool DynDialogLaunchApplicationWithDocument(const std::string& application, const std::string& document) {
  if (application.empty() || document.empty()) return false;
  GError* error = nullptr;
  bool launched = false;
  // The length test keeps size() - 8 from wrapping below zero for short paths. It also demands
  // something before the suffix: "a.desktop" has 9 characters and passes, while ".desktop" alone
  // has 8 and does not.
  if (application.size() > 8 && application.compare(application.size() - 8, 8, ".desktop") == 0) {
    // A desktop entry: GIO starts its program with the file, no shell involved.
    if (GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(application.c_str())) {
      GFile* file = g_file_new_for_path(document.c_str());
      GList* files = g_list_append(nullptr, file);
      launched = g_app_info_launch(G_APP_INFO(info), files, nullptr, &error);
      // This frees only the list's nodes. The GFile in it keeps its reference, which is released
      // on the next line.
      g_list_free(files);
      g_object_unref(file);
      g_object_unref(info);
    }
  } else if (g_file_test(application.c_str(), G_FILE_TEST_IS_EXECUTABLE) &&
             !g_file_test(application.c_str(), G_FILE_TEST_IS_DIR)) {
    // The program itself, the document its only argument; not waited for.
    gchar* argv[] = {const_cast<gchar*>(application.c_str()), const_cast<gchar*>(document.c_str()), nullptr};
    // The casts only satisfy GLib's non-const parameter type. The strings belong to the caller and
    // need to last no longer than the spawn call.
    GPid pid = 0;
    launched = g_spawn_async(nullptr, argv, nullptr,
                             static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr,
                             nullptr, &pid, &error);
    // With G_SPAWN_DO_NOT_REAP_CHILD the caller has to collect the child, or it would remain as a
    // zombie after it ends. The watch does so from the default main loop, without blocking here.
    if (launched) g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  }
  // Both ways of launching report through the same error, which has to be freed here. A desktop
  // entry that cannot be loaded sets none, so that case returns false silently.
  if (error) {
    SKLog("launch_application_with_document: %s", error->message);
    g_error_free(error);
  }
  return launched;
}

// ---- DynDialogCore ----

void DynDialogCore::RunVariablesPalette() {
  if (m_uiRunners.variablesPalette)
    m_uiRunners.variablesPalette(*this);
  else
    SKLog("variables_button_clicked: no variables palette is installed");
}

// The thread that constructs the dialog is recorded as its window thread, and window queries from
// other threads are refused later. Construct the dialog on the thread that owns its widgets.
DynDialogCore::DynDialogCore(const DynDialogUiRunners& runners)
    : m_context(std::make_unique<RubyContext>()), m_uiRunners(runners), m_windowThread(std::this_thread::get_id()) {
  m_context->SetQueryHandler(this);
}

// The order matters. New asynchronous queries are refused first, so the count can only fall; those
// still running use this object and must finish before its members go. Only then is the context
// terminated. The wait polls every 10 milliseconds and has no time limit.
DynDialogCore::~DynDialogCore() {
  m_context->SetAsyncQueriesAllowed(false);
  while (m_context->AsyncQueriesInFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_context->Terminate();
}

// Owner and query handler are set before the evaluation because the Ruby constructor may already
// send queries. The name goes straight into the script: "Foo" gives "dlg = SK::Foo.new". The
// snapshot methods later rely on that dlg variable. Exceptions from the evaluation are left to the
// caller.
void DynDialogCore::CreateRubyDialog(const std::string& className, RubyToCppQueryHandler* owner) {
  m_className = className;
  m_owner = owner;
  m_context->SetQueryHandler(this);
  m_context->EvalAsync("dlg = SK::" + className + ".new");
  m_context->WaitResult();
}

bool DynDialogCore::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                    std::vector<RubyQueryParam>& results) {
  {
    // The lock covers only the termination check and is released before the dispatch, so a query
    // that takes long, such as a dialog waiting for the user, does not hold it.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_context->Data()->terminating.load()) throw RubyException("This RubyContext is in a termination state.");
  }
  return ruby_to_cpp_dispatch(params, results);
}

// The caller's name serves only to make the exception's text useful; callers pass the query name.
void DynDialogCore::CheckRegistered(long id, const std::string& caller) const {
  if (!IsRegistered(id))
    throw DynQueryException(StringPrintf("No CWnd pointer for ctrl_id %ld, caller=%s", id, caller.c_str()));
}

// Answers window queries for a dialog without widgets: it checks ids as usual, returns neutral
// values where a script expects an answer, and ignores changes to controls. The first groups
// return early because their first argument is not a control id, or because, as with
// instantiate_control, they report an unknown id in their own words.
void DynDialogCore::HandleWindowQuery(const std::string& name, const std::vector<RubyQueryParam>& params,
                                      std::vector<RubyQueryParam>& results) {
  if (name == "messagebox") {
    results.emplace_back(
        static_cast<int64_t>(AppUtils::MessageBoxWithFlags(Arg(params, 1).getstr().c_str(), Arg(params, 2).to_int())));
    return;
  }
  if (name == "choose_directory" || name == "choose_save_file" || name == "choose_open_file") {
    // The chooser is told its kind by number: 0 for a directory, 1 for saving, 2 for opening.
    int kind = name == "choose_directory" ? 0 : name == "choose_save_file" ? 1 : 2;
    // The conditional covers the whole && expression. So choose_open_file without a third argument
    // allows creation, while an explicit value, and the other two kinds, go by to_bool.
    bool allowCreate = kind == 2 && Arg(params, 3).tag() == RubyQueryParam::DT_NIL ? true : Arg(params, 3).to_bool();
    std::string chosen;
    // A chooser that returns false, or none installed, leaves the results empty; no empty path is
    // sent that a script might take for a choice.
    if (m_uiRunners.choose &&
        m_uiRunners.choose(*this, kind, Arg(params, 1).getstr(), Arg(params, 2).getstr(), allowCreate, chosen))
      results.emplace_back(chosen);
    return;
  }
  if (name == "run_stationery_pad_dialog") {
    if (m_uiRunners.stationeryPad) m_uiRunners.stationeryPad(*this);
    return;
  }
  if (name == "run_sequence_dialog") {
    if (m_uiRunners.sequenceDialog) m_uiRunners.sequenceDialog(*this);
    return;
  }
  if (name == "instantiate_control") {
    // The id is checked before the general refusal, so a script with a wrong container id gets the
    // more precise message.
    long container = Arg(params, 1).to_int64();
    if (!IsRegistered(container))
      throw DynQueryException(
          StringPrintf("DynDialog::instantiate_control: m_id2cwnd NULL for dlg_id %ld", container));
    throw DynQueryException("DynDialog::instantiate_control: this dialog has no window");
  }
  // Every other row names a control first.
  long id = static_cast<long>(Arg(params, 1).to_int64());
  // Checked before the name is looked at, so an unknown id throws even for queries that would do
  // nothing here.
  CheckRegistered(id, name);
  if (name == "end_dialog") {
    OnEndDialog(Arg(params, 2).to_int());
  } else if (name == "deferred_do_modal") {
    // Reached only with a registered id, so the message is about the kind of dialog and not about
    // a missing one.
    throw DynQueryException(
        StringPrintf("DynDialog::ruby_to_cpp_dispatch: %s: dlg_id %ld is not a DynModalChildDialog.", name.c_str(), id));
  } else if (name.rfind("columnbrowser_", 0) == 0) {
    throw DynQueryException(StringPrintf(
        "DynDialog::ruby_to_cpp_dispatch: Control type not ColumnBrowser for query %s id %ld.", name.c_str(), id));
  } else if (name == "set_window_position_key") {
    m_positionKey = Arg(params, 2).getstr();
  } else if (name == "control_checked") {
    // Scripts read an answer from these queries, so a fixed one is given: unchecked here, black
    // for the colour and empty text below.
    results.emplace_back(false);
  } else if (name == "control_get_color_hex") {
    results.emplace_back("000000");
  } else if (name == "control_get_text" || name == "control_get_selected_font_name" ||
             name == "control_get_selected_item_text") {
    results.emplace_back("");
  } else if (name == "watermark_button_clicked") {
    // The runner works on this copy of the XML. Without a runner it goes back unchanged, so the
    // script carries on with the settings it sent.
    std::string xml = Arg(params, 2).getstr();
    if (m_uiRunners.watermark)
      m_uiRunners.watermark(*this, xml);
    else
      SKLog("watermark_button_clicked: no watermark dialog is installed; cancelled");
    results.emplace_back(xml);
  } else if (name == "variables_button_clicked") {
    // Only a button opens the palette; the dialog itself is not one.
  }
  // The rest change or report nothing on a window-less dialog.
}

bool DynDialogCore::ruby_to_cpp_dispatch(const std::vector<RubyQueryParam>& params,
                                         std::vector<RubyQueryParam>& results) {
  // Without a first parameter there is no query name to dispatch on, and false reports the query
  // as not handled.
  if (params.empty()) return false;
  // The owner is asked before the name is checked, so it can replace a built-in query or add names
  // that neither set contains. Returning false hands the query on to the code below.
  if (m_owner && m_owner->HandleRubyQuery(params, results)) return true;
  const std::string& name = params[0].getstr();
  if (!IsDynDialogQueryName(name)) NoHandler(name);
  if (IsDynDialogWindowQuery(name)) {
    // GTK widgets belong to the main thread; an asynchronous query cannot wait for it.
    if (std::this_thread::get_id() != m_windowThread)
      throw DynQueryException("DynDialog::ruby_to_cpp_dispatch: query " + name +
                              " touches the window and cannot run asynchronously.");
    HandleWindowQuery(name, params, results);
    return true;
  }
  // Comparing the position with 0 makes this a prefix test. The name has already passed the set
  // check, so only the four listed replace_illegal_ queries get here.
  if (name.rfind("replace_illegal_", 0) == 0) {
    results.emplace_back(ReplaceIllegal(name, params));
  } else if (name == "get_platform") {
    results.emplace_back("MACOSX");  // templates compare it
  } else if (name == "get_application_settings_path") {
    results.emplace_back(GetPreferencesFolder());
  } else if (name == "get_html_user_templates_path") {
    results.emplace_back(StoredApplicationSetting(Prefs(), &ApplicationSettings::userHTMLTemplatesPath));
  } else if (name == "get_ui_theme") {
    results.emplace_back(StoredAccessibilitySetting(Prefs(), &AccessibilitySettings::useLightUITheme) ? "LightUI" : "DarkUI");
  } else if (name == "get_pixel_resolution_unit") {
    results.emplace_back(StoredFileHandlingSetting(Prefs(), &FileHandlingSettings::pixelsPerInch) ? "inch" : "cm");
  } else if (name == "get_pixel_resolution_units") {
    results.emplace_back(StoredFileHandlingSetting(Prefs(), &FileHandlingSettings::pixelsPerInch) ? "inches" : "cm");
  } else if (name == "get_default_resolution") {
    results.emplace_back(
        static_cast<int64_t>(StoredFileHandlingSetting(Prefs(), &FileHandlingSettings::jpegResolution)));
  } else if (name == "register_outer_dialog_id") {
    m_dialogId = static_cast<uint64_t>(Arg(params, 1).to_int64());
  } else if (name == "dialog_set_min_size") {
    // Argument 1 is passed over; width and height are arguments 2 and 3. Values under 32 are
    // raised, so 10 by 400 becomes 32 by 400, and missing arguments cannot produce a negative
    // size.
    m_minWidth = std::max(32, Arg(params, 2).to_int());
    m_minHeight = std::max(32, Arg(params, 3).to_int());
    SetMinimumSize(m_minWidth, m_minHeight);
  } else if (name == "reveal_main_dialog_after_init") {
    m_reveal = Arg(params, 1).to_bool();
  } else if (name == "copy_folder") {
    // The foundation's own copy: no outside tool, so no path is read as an option.
    if (!DiskUtils::CopyFolder(StripTrailingSlashes(Arg(params, 1).getstr()),
                               StripTrailingSlashes(Arg(params, 2).getstr())))
      throw DynQueryException("Error copying folder");
    results.emplace_back(true);
  } else if (name == "build_directory_path") {
    std::string path = Arg(params, 1).getstr();
    // The path is given a closing slash if it lacks one: "/a/b" becomes "/a/b/". An empty argument
    // turns into "/".
    if (path.empty() || path.back() != '/') path += '/';
    if (!DiskUtils::CreateDirectoryPath(path))
      throw DynQueryException(StringPrintf("Error creating directory path %s.", path.c_str()));
  } else if (name == "read_binary_file") {
    std::string bytes;
    // A failed read is raised as an exception, because an empty string is also the valid content
    // of an empty file.
    if (!ReadFileToString(Arg(params, 1).getstr(), bytes))
      throw DynQueryException(StringPrintf("Error reading file %s.", Arg(params, 1).getstr().c_str()));
    results.emplace_back(bytes);
  } else if (name == "write_binary_file") {
    // The script passes the path first and the data second, while WriteStringToFile takes the data
    // first. The swapped order here is intended.
    if (!WriteStringToFile(Arg(params, 2).getstr(), Arg(params, 1).getstr()))
      throw DynQueryException(StringPrintf("Error writing file %s.", Arg(params, 1).getstr().c_str()));
  } else if (name == "file_stat") {
    FileStat(Arg(params, 1).getstr(), results);
  } else if (name == "delete_file") {
    results.emplace_back(DiskUtils::DeleteFile(Arg(params, 1).getstr()));
  } else if (name == "vars_have_renaming_var?") {
    results.emplace_back(HasPerPhotoVariable(Arg(params, 1).getstr()));
  } else if (name == "vars_have_sequence_var?") {
    results.emplace_back(HasSequenceVariable(Arg(params, 1).getstr()));
  } else if (name == "launch_url") {
    AppUtils::LaunchURL(Arg(params, 1).getstr());  // http, https and mailto only
  } else if (name == "launch_application_with_document") {
    DynDialogLaunchApplicationWithDocument(Arg(params, 1).getstr(), Arg(params, 2).getstr());
  } else if (name == "shortcut_key_down?") {
    results.emplace_back(AppUtils::IsOptionKeyDown());
  } else if (name == "platform_supports_raw_rendering?") {
    results.emplace_back(true);
  } else if (name == "preview_raw_rendering_enabled?") {
    CPreferences* p = Prefs();
    // Without preferences the answer comes from a default-constructed settings struct, so the
    // default value is kept in one place.
    results.emplace_back(p ? StoredRawPreviewSetting(p, &RawPreviewSettings::previewRawRenderingEnabled)
                           : RawPreviewSettings{}.previewRawRenderingEnabled);
  } else if (name == "encrypt" || name == "decrypt") {
    results.emplace_back(DynDialogObscure(Arg(params, 1).getstr()));
  } else if (name == "secret_store") {
    results.emplace_back(
        DynDialogSecretStore(Arg(params, 1).getstr(), Arg(params, 2).getstr(), Arg(params, 3).getstr()));
  } else if (name == "secret_lookup") {
    std::string secret;
    // A missing secret is answered with a default-constructed parameter in place of an empty
    // string, so the script can tell it from a stored empty secret.
    if (DynDialogSecretLookup(Arg(params, 1).getstr(), Arg(params, 2).getstr(), secret))
      results.emplace_back(secret);
    else
      results.emplace_back();
  }
  return true;
}

// Sends a window event into the Ruby dialog and waits until it has been handled. Exceptions from
// the script are logged and stop here, so the code that raised the event need not expect them.
void DynDialogCore::ForwardEvent(uint64_t id, const std::string& event, long argument) {
  // The context cannot evaluate in mid-query; such events are dropped, not nested.
  if (m_context->InQuery()) return;
  // The observer hears of the event before Ruby does, and not at all of events dropped in
  // mid-query.
  if (eventObserver) eventObserver(id, event, argument);
  try {
    // The event name becomes a Ruby symbol, so it must be a valid one: id 7, "clicked" and 0 give
    // "SK::Dlg::DynDialog.dispatch_event(7, :clicked, 0)".
    m_context->EvalAsync(StringPrintf("SK::Dlg::DynDialog.dispatch_event(%" PRIu64 ", :%s, %ld)", id, event.c_str(),
                                      argument));
    m_context->WaitResult();
  } catch (const RubyException& e) {
    SKLog("DynDialog::ForwardEvent(%" PRIu64 ", %s, %ld) caught RubyException: %s", id, event.c_str(), argument,
          e.what());
  } catch (...) {
    SKLog("DynDialog::ForwardEvent(%" PRIu64 ", %s, %ld) caught unknown exception", id, event.c_str(), argument);
  }
  // Comes after the evaluation has ended, and also after one that failed, since the exceptions
  // were caught above.
  handle_deferred_modal();
}

// Asks the script to serialise itself and stores the text under a TemplateSettings root. The
// document is reset only once the text is in hand, so a failure returns false and leaves its
// former content alone. CreateRubyDialog must have run first, since the call uses dlg.
bool DynDialogCore::SaveSnapshot(XMLDocument& document) {
  std::string serialized;
  try {
    m_context->EvalAsync("dlg.save_to_snapshot");
    const RubyQueryParam& value = m_context->WaitResult();
    // An answer of another type is thrown as a RubyException, so that the handler below logs it
    // and returns false as for an error in the script.
    if (value.tag() != RubyQueryParam::DT_STRING) throw RubyException("save_to_snapshot did not answer a String");
    serialized = value.getstr();
  } catch (const RubyException& e) {
    SKLog("DynDialog::SaveSnapshot() caught RubyException: %s", e.what());
    return false;
  } catch (...) {
    SKLog("DynDialog::SaveSnapshot() caught unknown exception");
    return false;
  }
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement("TemplateSettings");
  document.AddTextChild(root, "SerializedTemplate", serialized);
  return true;
}

// Reads back what SaveSnapshot writes. A missing root, another root name or a missing child
// returns false before any script runs, so the dialog keeps its state.
bool DynDialogCore::LoadSnapshot(const XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != "TemplateSettings") return false;
  xmlNodePtr child = document.FindChild(root, "SerializedTemplate");
  if (!child) return false;
  try {
    // The stored text is turned into a Ruby string literal, so quotes or other special characters
    // in it reach the script as data and do not break the expression.
    m_context->EvalAsync("dlg.restore_from_snapshot(" + ruby_string_literal(XMLDocument::GetContent(child)) + ")");
    m_context->WaitResult();
  } catch (const RubyException& e) {
    SKLog("DynDialog::LoadSnapshot() caught RubyException: %s", e.what());
    return false;
  } catch (...) {
    SKLog("DynDialog::LoadSnapshot() caught unknown exception");
    return false;
  }
  return true;
}
