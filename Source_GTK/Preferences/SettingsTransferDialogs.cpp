// The settings archive's Export and Import windows, and the camera-card button.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsArchive.h"
#include "Settings/SettingsTransfer.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Preferences/PreferencesDialog.h"
#include "Source_GTK/Preferences/PreferencesTexts.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"

namespace {

constexpr char kExportFolderKey[] = "{099B55C2-ECF6-4362-BE42-85CCD2365FB2}";
constexpr char kImportFolderKey[] = "{ECDE7E11-E4B4-46C9-8146-B6BEF569BB14}";

// A list of categories, every one chosen at first, with Check All and Check None,
// Cancel and OK; `ok` answers whether the window may close.
class CategoryWindow : public Gtk::Window {
 public:
  // The list's rows and `items` are filled from the same vector in the same order; Chosen() pairs
  // them by index, so neither may be sorted or filtered alone. The box `extras` stays empty until
  // AddOption is called.
  CategoryWindow(const char* title, const char* intro, const std::vector<SettingsGroup>& rows)
      : outer(Gtk::ORIENTATION_VERTICAL, 8), introLabel(intro), items(rows) {
    set_title(title);
    set_border_width(12);
    set_default_size(460, 480);
    add(outer);
    introLabel.set_xalign(0);
    introLabel.set_line_wrap(true);
    outer.pack_start(introLabel, Gtk::PACK_SHRINK);
    columns.add(titleColumn);
    store = Gtk::ListStore::create(columns);
    for (const SettingsGroup& row : rows) (*store->append())[titleColumn] = row.displayPath;
    list.set_model(store);
    list.set_name("Categories");
    list.append_column("Category", titleColumn);
    list.set_headers_visible(false);
    list.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    list.get_selection()->select_all();
    scroller.add(list);
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    categories.setContent(scroller);
    outer.pack_start(categories, Gtk::PACK_EXPAND_WIDGET);
    outer.pack_start(extras, Gtk::PACK_SHRINK);
    buttons.set_layout(Gtk::BUTTONBOX_END);
    buttons.set_spacing(6);
    outer.pack_end(buttons, Gtk::PACK_SHRINK);
    Add("Check All", [this] { list.get_selection()->select_all(); });
    Add("Check None", [this] { list.get_selection()->unselect_all(); });
    Add("Cancel", [this] { SKModal::Abort(this); });
    Add("OK", [this] {
      // The window closes only if `ok` returns true. When it returns false, the window stays up
      // with its selection as it was, and the user can try again or cancel.
      if (ok && ok(Chosen())) {
        accepted = true;
        SKModal::Abort(this);
      }
    });
    // The close button acts as Cancel. Returning true stops GTK's own handling of the event, so
    // the window object stays whole until Run() has returned to its caller.
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      return true;
    });
  }

  // Returns the selected groups in list order. `i` advances for unselected rows too, which keeps
  // it in step with `items`: with rows A, B, C and B unselected, the result is A and C. With
  // nothing selected the list is empty, and OK still passes it on.
  std::vector<SettingsGroup> Chosen() {
    std::vector<SettingsGroup> chosen;
    size_t i = 0;
    for (const auto& row : store->children()) {
      if (list.get_selection()->is_selected(row)) chosen.push_back(items[i]);
      ++i;
    }
    return chosen;
  }

  // An "Options" strip over a bordered area holding the option, under the list.
  void AddOption(Gtk::Widget& option) {
    // The area is handed the address of these colors, so they are a member and not a local of this
    // method.
    optionsColors = {ThemePackedColor("TabBoxShadow"), ThemePackedColor("PanelBackground")};
    if (SKTheme::ColorFor("PanelBackground")) optionsArea.setRepresentedObject(&optionsColors);
    optionsArea.set_margin_top(kOptionsStrip);
    optionsArea.set_name("OptionsArea");
    option.set_margin_start(8);
    option.set_margin_top(6);
    option.set_margin_bottom(6);
    optionsArea.add(option);
    options.add(optionsArea);
    options.set_name("Options");
    extras.pack_start(options, Gtk::PACK_SHRINK);
  }

  // Call it after `ok` is set and the options are added, since show_all shows just the widgets
  // present by then. The result is true when OK was accepted, and false after Cancel or the close
  // button.
  bool Run() {
    SKTheme::skinWindow(*this);
    show_all();
    SKModal::RunForWindow(*this);
    hide();
    return accepted;
  }

  std::function<bool(const std::vector<SettingsGroup>&)> ok;
  Gtk::Box extras{Gtk::ORIENTATION_VERTICAL, 4};
  // The gradient strip is 15 high at the box's top; the options start under it.
  static constexpr int kOptionsStrip = 15;
  ArchiveTabBox categories{"Categories"};
  CGradientTabBox options{"Options"};
  BorderFillContainer optionsArea;
  SKBorderFillColors optionsColors;

 private:
  // The buttons live on the heap because the button box refers to them by address, and a growing
  // vector would move buttons stored by value.
  void Add(const char* title, std::function<void()> action) {
    auto& button = owned.emplace_back(std::make_unique<Gtk::Button>(title));
    button->signal_clicked().connect(std::move(action));
    buttons.pack_start(*button);
  }

  Gtk::Box outer;
  Gtk::Label introLabel;
  Gtk::ScrolledWindow scroller;
  Gtk::TreeView list;
  Gtk::ButtonBox buttons;
  Gtk::TreeModelColumnRecord columns;
  Gtk::TreeModelColumn<Glib::ustring> titleColumn;
  Glib::RefPtr<Gtk::ListStore> store;
  std::vector<SettingsGroup> items;
  std::vector<std::unique_ptr<Gtk::Button>> owned;
  bool accepted = false;
};

// The importer's callback; its context argument is unused, and ImportPreferences passes null for
// it. Only IDNO gives false, every other result counts as consent.
bool AskReplace(void*) {
  return GetAfxMessageBoxSeam().AfxMessageBox(kReplaceLocalItemsQuestion, MB_YESNO, 0) != IDNO;
}

void ShowMessage(const char* text) { GetAfxMessageBoxSeam().AfxMessageBox(text, MB_OK, 0); }

}  // namespace

namespace PreferencesDialog {

// Lists the categories, then asks for the file name from inside the OK handler, so the category
// window is still open while the user picks a file.
void ExportPreferences() {
  // The dialogs whose keys travel by a copy of their own.
  InstallPreferencesTransfersOfDialogs();
  const std::string folder = AppUtils::GetPreferencesFolderPath();
  const bool military = GetGeneralSettings().militaryMode;
  CategoryWindow window("Export Settings", "Choose the settings to export:", ListExportRows(folder, military, GetGeneralSettings().catalogMode));
  // Captures by reference are fine here, since the handler runs inside window.Run() while these
  // locals exist. A cancelled file chooser returns false without a message, a failed export
  // returns false after one; both leave the categories on screen.
  window.ok = [&](const std::vector<SettingsGroup>& chosen) {
    std::string path;
    if (!DiskUtils::ChooseSaveFile("", kSettingsArchiveFileTypes, "Choose a file name to export into",
                                   kSettingsArchiveProposedName, path, kExportFolderKey))
      return false;
    std::string error;
    if (!ExportSettings(chosen, path, folder, military, error)) {
      SKLog("Export Preferences: %s", error.c_str());
      ShowMessage(kExportFailedMessage);
      return false;
    }
    return true;
  };
  window.Run();
}

// The order is the reverse of the export: the file comes first, because the list of categories is
// read from the archive. Cancelling the chooser, or an archive that does not open, ends the import
// before any window is shown.
void ImportPreferences() {
  // The dialogs whose keys travel by a copy of their own.
  InstallPreferencesTransfersOfDialogs();
  std::string path;
  if (!DiskUtils::ChooseFile("", kSettingsArchiveFileTypes, "Choose a file to Import:", path, kImportFolderKey,
                             true))
    return;
  SettingsArchiveReader reader;
  const SettingsArchiveReader::OpenResult result = reader.Open(path);
  if (result != SettingsArchiveReader::OpenResult::Ok) {
    ShowMessage(SettingsArchiveReader::MessageFor(result));
    return;
  }
  const bool military = GetGeneralSettings().militaryMode;
  CategoryWindow window("Import Settings", "Choose the settings to import:", ListImportRows(reader, military, GetGeneralSettings().catalogMode));
  Gtk::CheckButton merge("Merge with the local settings (off: replace them)");
  merge.set_name("DoMergeOnImport");
  // The stored choice sets just the starting state; the import reads the button itself when OK is
  // pressed.
  merge.set_active(StoredMergeOnImport(CPreferences::GetPreferences()));
  window.AddOption(merge);
  bool relaunch = false;
  window.ok = [&](const std::vector<SettingsGroup>& chosen) {
    SettingsImporter importer(reader, AppUtils::GetPreferencesFolderPath(), merge.get_active(), &AskReplace,
                              nullptr);
    importer.Import(chosen, military);
    // Kept in a local because the importer is gone when this handler returns, while the question
    // of a relaunch is settled after the window has closed.
    relaunch = importer.NeedsRelaunch();
    return true;
  };
  window.Run();
  // The importer reads from this archive during Run(), so it can be closed no earlier than here.
  // It is closed before the application is asked to quit below.
  reader.Close();
  if (relaunch) {
    ShowMessage(kRelaunchAfterImportMessage);
    AppUtils::CloseApplication();
  }
}

}  // namespace PreferencesDialog

namespace PreferencesTexts {

namespace {

// A desktop entry that opens the card's folder in this program, in the user's
// applications folder.
bool WriteCameraCardEntry() {
  char exe[4096];
  // readlink adds no terminator, so the string is built from the returned length. A result of -1
  // is a failure, and 0 would leave no program to name.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  const std::string program(exe, static_cast<size_t>(n));
  // Quoting rules of desktop entries: backslash, quote, backtick and dollar are escaped.
  std::string quoted = "\"";
  // The surrounding quotes keep a path with spaces as one argument: /opt/my app/x stays whole
  // instead of becoming two words.
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  const std::string folder = std::string(g_get_user_data_dir()) + "/applications";
  // An existing folder counts as success; the mode applies just to folders created here.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  // The launcher puts the card's path in place of %f, and NoDisplay keeps the entry out of the
  // menus. The MimeType must stay the type SetCameraCardHandler registers.
  const std::string text = "[Desktop Entry]\nType=Application\nName=Skarda (camera cards)\nExec=" + quoted +
                           " %f\nNoDisplay=true\nMimeType=x-content/image-dcf;\n";
  return WriteStringToFile(text, folder + "/" + kCameraCardDesktopId);
}

}  // namespace

// Makes the program the user's default for camera cards, writing the desktop entry first if GIO
// does not know one of that name. An entry that is already there is used as it stands.
void SetCameraCardHandler() {
  GDesktopAppInfo* info = g_desktop_app_info_new(kCameraCardDesktopId);
  if (!info && WriteCameraCardEntry()) {
    // GIO learns of a new entry from its folder watch, a moment after the write: the
    // entry is asked for again until it is seen (at most two seconds).
    for (int i = 0; i < 100 && !info; ++i) {
      info = g_desktop_app_info_new(kCameraCardDesktopId);
      if (!info) g_usleep(20000);
    }
  }
  GError* error = nullptr;
  // Without an entry the call is skipped and `error` stays null, so nothing is logged, but the
  // user still gets the failure message below.
  const bool ok = info && g_app_info_set_as_default_for_type(G_APP_INFO(info), "x-content/image-dcf", &error);
  if (error) {
    SKLog("Camera card handler: %s", error->message);
    g_error_free(error);
  }
  if (info) g_object_unref(info);
  if (!ok) ShowMessage(kCameraCardHandlerFailed);
}

}  // namespace PreferencesTexts
