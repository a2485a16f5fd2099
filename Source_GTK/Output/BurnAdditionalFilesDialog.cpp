/*
 * Edits the list of additional files in a list store that is the only copy until OK. The
 * constructor fills it from the stored settings through ReadSnapshot, the same way a chosen
 * snapshot is loaded, and Settings gathers it back for both snapshots and OnOK. Only OnOK writes
 * the stored settings, so Cancel drops the edits.
 */
#include "Source_GTK/Output/BurnAdditionalFilesDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "Foundation/PathUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Output/BurnPhotosToDiscDialog.h"

namespace {
// The folder the chooser last showed.
constexpr const char* kFolderKey = "{6FB8BD05-DC34-4051-BB3D-CD13DA39D989}";
}  // namespace

CBurnAdditionalFilesDialog::CBurnAdditionalFilesDialog()
    : m_window("Additional Files to Burn", true), m_removeButton("Remove") {
  m_store = Gtk::ListStore::create(m_columns);
  m_filesList.set_model(m_store);
  m_filesList.append_column("File", m_columns.path);
  m_filesList.set_headers_visible(false);
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  box->set_border_width(12);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_size_request(440, 180);
  scroller->add(m_filesList);
  box->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* add = Gtk::manage(new Gtk::Button("Add..."));
  buttons->pack_start(*add, Gtk::PACK_SHRINK);
  buttons->pack_start(m_removeButton, Gtk::PACK_SHRINK);
  buttons->pack_end(m_snapshotNative, Gtk::PACK_SHRINK);
  box->pack_start(*buttons, Gtk::PACK_SHRINK);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(*Gtk::manage(new Gtk::Label("Burn files to:")), Gtk::PACK_SHRINK);
  m_burnFilesToCombo.append("First disc only");
  m_burnFilesToCombo.append("Every disc");
  m_burnFilesToCombo.set_active(0);
  row->pack_start(m_burnFilesToCombo, Gtk::PACK_SHRINK);
  box->pack_start(*row, Gtk::PACK_SHRINK);
  m_window.get_content_area()->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
  m_window.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  m_window.add_button("OK", Gtk::RESPONSE_OK);
  m_window.set_default_response(Gtk::RESPONSE_OK);
  m_window.show_all_children();

  add->signal_clicked().connect([this] { OnAdd(); });
  m_removeButton.signal_clicked().connect([this] { OnRemove(); });
  // The menu button works on the native handle of m_snapshotNative and calls back into this
  // object, so both are set up before the user can open the menu.
  m_snapshotMenuButton.Attach(SKNativeObject(&m_snapshotNative));
  m_snapshotMenuButton.SetSnapshotHandler(this, nullptr);
  m_snapshotMenuButton.SetSnapshotFolder("BurnAdditionalFilesSettings");

  XMLDocument stored;
  // Stored text that doesn't parse leaves an empty list and "First disc only", the state set
  // above.
  if (stored.LoadFromString(LoadAdditionalFilesSettings())) ReadSnapshot(stored);
  m_placement.Restore();
}

// The menu button is a member and outlives this body, so its pointer back to the dialog is cleared
// before the members go.
CBurnAdditionalFilesDialog::~CBurnAdditionalFilesDialog() { m_snapshotMenuButton.m_handler = nullptr; }

// Answers true even when the document holds no usable settings; the current list and pop-up then
// stay as they are, since nothing is cleared until the read has succeeded.
bool CBurnAdditionalFilesDialog::ReadSnapshot(const XMLDocument& document) {
  BurnAdditionalFilesSettings settings;
  if (!ReadAdditionalFilesDocument(document, settings)) return true;
  m_burnFilesToCombo.set_active(settings.burnFilesToAllDiscs ? 1 : 0);
  // Loading replaces the list rather than adding to it.
  m_store->clear();
  for (const std::string& path : settings.paths) AddPath(path);
  m_filesList.get_selection()->unselect_all();
  return true;
}

BurnAdditionalFilesSettings CBurnAdditionalFilesDialog::Settings() {
  BurnAdditionalFilesSettings settings;
  // The row number is -1 when nothing is active, which max turns into 0, first disc only; row 1
  // means every disc.
  settings.burnFilesToAllDiscs = std::max(0, m_burnFilesToCombo.get_active_row_number());
  for (const Gtk::TreeRow& row : m_store->children())
    settings.paths.push_back(Glib::ustring(row[m_columns.path]));
  return settings;
}

void CBurnAdditionalFilesDialog::WriteSnapshot(XMLDocument& document) {
  WriteAdditionalFilesDocument(document, Settings());
}

// Appends without looking for the path in the list, so adding a file twice gives two rows.
void CBurnAdditionalFilesDialog::AddPath(const std::string& path) {
  Gtk::TreeRow row = *m_store->append();
  row[m_columns.path] = path;
}

void CBurnAdditionalFilesDialog::OnAdd() {
  Gtk::FileChooserDialog chooser(m_window, "Choose a file to add:", Gtk::FILE_CHOOSER_ACTION_OPEN);
  chooser.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  chooser.add_button("Add", Gtk::RESPONSE_OK);
  chooser.set_create_folders(true);
  CPreferences* prefs = CPreferences::GetPreferences();
  const std::string last = prefs ? prefs->GetString(kFolderKey, "") : std::string();
  // Without a remembered folder the chooser keeps its own starting place.
  if (!last.empty()) chooser.set_current_folder(last);
  if (RunBurnModal(chooser) != Gtk::RESPONSE_OK) return;
  const std::string path = chooser.get_filename();
  if (path.empty()) return;
  // Remembers the folder, not the file: /home/a/x.txt stores /home/a. Cancel leaves the old folder
  // in place.
  if (prefs) prefs->SetString(kFolderKey, PathUtils::GetParentPath(path));
  AddPath(path);
}

void CBurnAdditionalFilesDialog::OnRemove() {
  Gtk::TreeIter selected = m_filesList.get_selection()->get_selected();
  // With no row selected Remove does nothing.
  if (!selected) return;
  m_store->erase(selected);
  m_filesList.get_selection()->unselect_all();
}

void CBurnAdditionalFilesDialog::OnOK() {
  StoreAdditionalFilesSettings(FormatAdditionalFilesSettings(Settings()));
  m_accepted = true;
}

bool CBurnAdditionalFilesDialog::Run() {
  // RunBurnModal saves the window placement after Cancel too; the file settings are stored on OK
  // alone.
  if (RunBurnModal(m_window, &m_placement) == Gtk::RESPONSE_OK) OnOK();
  return m_accepted;
}

void RunBurnAdditionalFilesDialog() {
  CBurnAdditionalFilesDialog dialog;
  dialog.Run();
}
