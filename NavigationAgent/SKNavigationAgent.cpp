/*
 * Turns launch switches into one GTK file chooser and the user's choice into lines on standard
 * output. ModeForSwitch and ScanArguments only parse and need no display; Run then picks one
 * choose or save method, which sets up a panel, its file types and its starting folder. That
 * method hands the panel to RunPanel, which blocks in the modal loop while a timer calls back into
 * fireFrontmostTimer. The agent keeps no state between calls: settings arrive as arguments, paths
 * return through reference parameters, and Run alone writes the answer.
 */
#include "SKNavigationAgent.h"

#include "Source_GTK/Framework/PanelFileTypes.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Where applications live on this system: their desktop entries.
constexpr char kApplicationsFolder[] = "/usr/share/applications";
// This is also the longest the panel usually stays behind the starting program before the next
// tick raises it.
constexpr unsigned kFrontmostIntervalMs = 100;

// The text after a four-character prefix, unset when it is not UTF-8.
std::optional<std::string> OptionValue(const char* argument) {
  // The caller must have matched the four-character prefix first, or this would point past the
  // end. A bare "-dp:" gives an empty string, which is set and so differs from a missing option.
  std::string value(argument + 4);
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return std::nullopt;
  return value;
}

// Empty pieces are kept: "jpg,,png" gives "jpg", "" and "png". Empty text gives one empty piece,
// so the result always has at least one element.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// An unset list leaves the panel without any type setup, while a list holding one empty piece is
// still passed on.
void ApplyTypes(Gtk::FileChooserDialog& panel, const std::optional<std::vector<std::string>>& types, const std::string& defaultType = "") {
  if (types) ApplyPanelFileTypes(panel, *types, defaultType);
}

// The process that owns an X window, from the _NET_WM_PID its toolkit sets; 0 when unknown.
long WindowProcess(GdkWindow* window) {
  GdkAtom actualType = nullptr;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  long pid = 0;
  if (gdk_property_get(window, gdk_atom_intern_static_string("_NET_WM_PID"),
                       gdk_atom_intern_static_string("CARDINAL"), 0, 1, FALSE, &actualType, &format, &length,
                       &data) &&
      data) {
    // Format-32 properties arrive as longs.
    if (format == 32 && length >= static_cast<gint>(sizeof(long))) std::memcpy(&pid, data, sizeof pid);
    // GDK hands over an allocated copy of the property, so it is freed here even when its format
    // or length was not usable and pid stayed 0.
    g_free(data);
  }
  return pid;
}

}  // namespace

SKNavigationAgent::Mode SKNavigationAgent::ModeForSwitch(const char* first) {
  if (!first) return Mode::None;
  // Whole strings are compared, so "-chDir" does not also catch "-chDirList" and the order of
  // these tests does not matter.
  if (std::strcmp(first, "-chDir") == 0) return Mode::ChooseDirectory;
  if (std::strcmp(first, "-chDirList") == 0) return Mode::ChooseDirectories;
  if (std::strcmp(first, "-chApp") == 0) return Mode::ChooseApplication;
  if (std::strcmp(first, "-chFile") == 0) return Mode::ChooseFile;
  if (std::strcmp(first, "-chList") == 0) return Mode::ChooseFiles;
  if (std::strcmp(first, "-svFile") == 0) return Mode::SaveFile;
  return Mode::None;
}

SKNavigationLaunchSettings SKNavigationAgent::ScanArguments(int argc, char** argv) {
  SKNavigationLaunchSettings settings;
  // The scan begins at the mode switch itself, which does no harm because no mode switch starts
  // with an option prefix.
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Four is the length of every prefix and of "-anf" itself, so a shorter argument can match
    // nothing below.
    if (std::strlen(argument) < 4) continue;
    if (std::strncmp(argument, "-dp:", 4) == 0) {
      settings.defaultPath = OptionValue(argument);
    } else if (std::strncmp(argument, "-dn:", 4) == 0) {
      settings.defaultName = OptionValue(argument);
    } else if (std::strncmp(argument, "-pr:", 4) == 0) {
      settings.title = OptionValue(argument);
    } else if (std::strncmp(argument, "-tp:", 4) == 0) {
      // "-tp:jpg,png" gives two entries. A later "-tp:" whose value is not UTF-8 clears an earlier
      // list, in line with the last occurrence winning.
      std::optional<std::string> value = OptionValue(argument);
      if (value)
        settings.allowedTypes = SplitAtCommas(*value);
      else
        settings.allowedTypes.reset();
    } else if (std::strncmp(argument, "-de:", 4) == 0) {
      settings.defaultType = OptionValue(argument);
    } else if (std::strncmp(argument, "-anf", 4) == 0) {
      settings.allowNewFolder = true;
    }
  }
  return settings;
}

// Each path returns true because a false result would remove the timeout source; RunPanel ends the
// ticking by disconnecting. A panel that is already active is left alone.
bool SKNavigationAgent::fireFrontmostTimer(Gtk::Dialog* panel) {
  if (!panel || panel->is_active()) return true;
  // Only the program that started us gets the panel pulled back in front; any
  // other program may come forward normally.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GdkWindow* active = gdk_screen_get_active_window(gdk_screen_get_default());
  G_GNUC_END_IGNORE_DEPRECATIONS
  bool bringForward = true;
  // With no active window the panel is raised. When there is one, its process must be our parent;
  // an owner that cannot be read counts as 0, which is not an ordinary parent's number, so the
  // panel stays where it is.
  if (active) {
    bringForward = WindowProcess(active) == static_cast<long>(getppid());
    // The active window comes with a reference that belongs to the caller; without this each tick
    // would leak one.
    g_object_unref(active);
  }
  if (bringForward) panel->present();
  return true;
}

namespace {

// Runs the panel modally with the front-keeping timer ticking; true for the OK answer.
bool RunPanel(SKNavigationAgent& agent, Gtk::FileChooserDialog& panel) {
  // The callback holds references to the agent and the panel, so the connection must not outlive
  // this call. It fires from inside run(), on the same thread, because run() spins the main loop.
  sigc::connection timer =
      Glib::signal_timeout().connect([&agent, &panel] { return agent.fireFrontmostTimer(&panel); },
                                     kFrontmostIntervalMs);
  panel.present();
  const int response = panel.run();
  // Disconnected before the panel is hidden; a tick after that point could present it again.
  timer.disconnect();
  panel.hide();
  // Closing the window or pressing Escape gives another response code, so both count as a cancel.
  return response == Gtk::RESPONSE_ACCEPT;
}

// An open panel: local files only, with the standard buttons.
void SetUpOpenPanel(Gtk::FileChooserDialog& panel, bool multiple, const std::optional<std::string>& title,
                    bool allowNewFolder) {
  // The panel's action, fixed when it was constructed, decides the label of the accept button.
  const bool folders = panel.get_action() == Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER;
  panel.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  panel.add_button(folders ? "_Select" : "_Open", Gtk::RESPONSE_ACCEPT);
  panel.set_default_response(Gtk::RESPONSE_ACCEPT);
  panel.set_select_multiple(multiple);
  panel.set_local_only(true);
  panel.set_create_folders(allowNewFolder);
  // Without a title option the text given to the panel's constructor stays.
  if (title) panel.set_title(*title);
}

// The given folder, else the given file's folder, else home: with none the toolkit
// opens on "Recent", where a folder can be neither selected nor typed.
void StartIn(Gtk::FileChooserDialog& panel, const std::optional<std::string>& folder) {
  // The error_code overloads report a missing or unreadable path as "not a folder" instead of
  // throwing.
  std::error_code ec;
  const std::string path = folder ? *folder : std::string();
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // "/data/a.png" is no folder, so the panel opens on "/data". A bare "a.png" has an empty parent
  // and goes to home, as does a path whose parent does not exist.
  if (!path.empty() && std::filesystem::is_directory(path, ec)) panel.set_current_folder(path);
  else if (!path.empty() && !parent.empty() && std::filesystem::is_directory(parent, ec))
    panel.set_current_folder(parent.string());
  else panel.set_current_folder(Glib::get_home_dir());
}

// A confirmed panel can still have no local file name; the empty string then makes the caller
// report a cancel.
bool FirstPath(Gtk::FileChooserDialog& panel, std::string& path) {
  path = panel.get_filename();
  return !path.empty();
}

}  // namespace

bool SKNavigationAgent::chooseDirectory(std::string& path, const std::optional<std::string>& defaultPath,
                                        const std::optional<std::string>& title, bool allowNewFolder) {
  Gtk::FileChooserDialog panel("Choose Folder", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  SetUpOpenPanel(panel, false, title, allowNewFolder);
  StartIn(panel, defaultPath);
  // FirstPath runs only after a confirmation, so a cancel leaves the caller's path untouched. The
  // other single-choice methods end the same way.
  return RunPanel(*this, panel) && FirstPath(panel, path);
}

bool SKNavigationAgent::chooseDirectories(std::vector<std::string>& paths,
                                          const std::optional<std::string>& defaultPath,
                                          const std::optional<std::string>& title, bool allowNewFolder) {
  Gtk::FileChooserDialog panel("Choose Folders", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  SetUpOpenPanel(panel, true, title, allowNewFolder);
  StartIn(panel, defaultPath);
  if (!RunPanel(*this, panel)) return false;
  // Paths are added after whatever the vector already holds, and only once the panel was
  // confirmed.
  for (const std::string& folder : panel.get_filenames()) paths.push_back(folder);
  return true;
}

// Takes no starting folder: the panel opens on the system's desktop entries, lists only
// "*.desktop" files and offers no folder creation. The path returned is that of the entry, not of
// the program it launches.
bool SKNavigationAgent::chooseApplication(std::string& path, const std::optional<std::string>& title) {
  Gtk::FileChooserDialog panel("Choose Application", Gtk::FILE_CHOOSER_ACTION_OPEN);
  SetUpOpenPanel(panel, false, title, false);
  auto filter = Gtk::FileFilter::create();
  filter->add_pattern("*.desktop");
  panel.set_filter(filter);
  panel.set_current_folder(kApplicationsFolder);
  return RunPanel(*this, panel) && FirstPath(panel, path);
}

bool SKNavigationAgent::chooseFile(std::string& path, const std::optional<std::string>& defaultPath,
                                   const std::optional<std::string>& title,
                                   const std::optional<std::vector<std::string>>& types, bool allowNewFolder,
                                   const std::optional<std::string>& defaultType) {
  Gtk::FileChooserDialog panel("Open", Gtk::FILE_CHOOSER_ACTION_OPEN);
  SetUpOpenPanel(panel, false, title, allowNewFolder);
  // An unset default type is passed as an empty string, the same value ApplyTypes uses when none
  // is given.
  ApplyTypes(panel, types, defaultType.value_or(""));
  StartIn(panel, defaultPath);
  return RunPanel(*this, panel) && FirstPath(panel, path);
}

bool SKNavigationAgent::chooseFiles(std::vector<std::string>& paths, const std::optional<std::string>& defaultPath,
                                    const std::optional<std::string>& title,
                                    const std::optional<std::vector<std::string>>& types, bool allowNewFolder) {
  Gtk::FileChooserDialog panel("Open", Gtk::FILE_CHOOSER_ACTION_OPEN);
  SetUpOpenPanel(panel, true, title, allowNewFolder);
  // No default type is passed here, so "-de:" has an effect in the single-file panel only.
  ApplyTypes(panel, types);
  StartIn(panel, defaultPath);
  if (!RunPanel(*this, panel)) return false;
  for (const std::string& file : panel.get_filenames()) paths.push_back(file);
  return true;
}

// Sets the panel up by itself instead of through SetUpOpenPanel, since saving needs its own button
// label and has no multiple selection.
bool SKNavigationAgent::saveFile(std::string& path, const std::optional<std::string>& defaultPath,
                                 const std::optional<std::string>& defaultName,
                                 const std::optional<std::string>& title,
                                 const std::optional<std::vector<std::string>>& types) {
  Gtk::FileChooserDialog panel("Save", Gtk::FILE_CHOOSER_ACTION_SAVE);
  panel.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  panel.add_button("_Save", Gtk::RESPONSE_ACCEPT);
  panel.set_default_response(Gtk::RESPONSE_ACCEPT);
  panel.set_local_only(true);
  // The toolkit asks before it accepts the name of an existing file, so a path returned from here
  // may already exist and has been confirmed by the user.
  panel.set_do_overwrite_confirmation(true);
  if (title) panel.set_title(*title);
  ApplyTypes(panel, types);
  StartIn(panel, defaultPath);
  // Only fills in the name field, so the file need not exist; the user can still change it.
  if (defaultName) panel.set_current_name(*defaultName);
  return RunPanel(*this, panel) && FirstPath(panel, path);
}

// Shows one panel and then writes exactly one kind of answer: chosen paths, CANCEL or ERROR.
// Mode::None returns before any output.
void SKNavigationAgent::Run(Mode mode, const SKNavigationLaunchSettings& s) {
  std::string path;
  std::vector<std::string> paths;
  bool confirmed = false;
  bool multiple = false;
  switch (mode) {
    case Mode::None:
      return;
    case Mode::ChooseDirectory:
      confirmed = chooseDirectory(path, s.defaultPath, s.title, s.allowNewFolder);
      break;
    case Mode::ChooseDirectories:
      multiple = true;
      // Only an initial capacity; more than 32 folders can be chosen.
      paths.reserve(32);
      confirmed = chooseDirectories(paths, s.defaultPath, s.title, s.allowNewFolder);
      break;
    case Mode::ChooseApplication:
      confirmed = chooseApplication(path, s.title);
      break;
    case Mode::ChooseFile:
      confirmed = chooseFile(path, s.defaultPath, s.title, s.allowedTypes, s.allowNewFolder, s.defaultType);
      break;
    case Mode::ChooseFiles:
      multiple = true;
      paths.reserve(32);
      confirmed = chooseFiles(paths, s.defaultPath, s.title, s.allowedTypes, s.allowNewFolder);
      break;
    case Mode::SaveFile:
      confirmed = saveFile(path, s.defaultPath, s.defaultName, s.title, s.allowedTypes);
      break;
  }
  // A single answer is put into the list too, so the check and the output below serve both kinds.
  // After a cancel the list holds one empty string, which is never printed because confirmed is
  // false.
  if (!multiple) paths.assign(1, path);
  // One answer is one line: a name holding a line break would reach the caller as
  // two paths, so the whole answer is refused.
  for (const std::string& chosen : paths) {
    // All paths are checked before the first one is printed, so a refusal yields ERROR alone and
    // never a partial list of CHOSEN lines.
    if (confirmed && chosen.find_first_of("\r\n") != std::string::npos) {
      std::fputs("SKNavigationAgent: a chosen name holds a line break; refused\n", stderr);
      std::fputs("ERROR\n", stdout);
      return;
    }
  }
  if (!confirmed) {
    std::fputs("CANCEL\n", stdout);
  } else {
    for (const std::string& chosen : paths) std::printf("CHOSEN:%s\n", chosen.c_str());
  }
}
