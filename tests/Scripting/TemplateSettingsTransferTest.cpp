// The upload and export templates' settings in the settings archive: the accessors
// ask the templates' scripts for their folders and accounts, and the export and
// import carry the settings files and the accounts, never a password.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppFolders.h"
#include "RubyTestSupport.h"
#include "Scripting/TemplateSettingsAccessor.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsArchive.h"
#include "Settings/SettingsTransfer.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives the template accessors and then the archive code from end to end, first inside this
// process and last through the separate sktool program. The fixture lays down a known set of
// upload accounts under the preferences folder; the archive tests export them, delete the folders
// and import the archive, so that what is found afterwards came out of it. The same path carries
// an account name full of Ruby quoting characters, one with a tab and a stored password, which
// must arrive whole, split in two and not at all.
[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

// The name holds what would end or run a Ruby literal.
const std::string kOddName = "o'k \"#{exit}\" \\ ü";

// Builds the same starting state for each test. Accounts are written and read through
// SK::TemplateAccounts, so Remember and Account need no knowledge of its file format.
class TemplateSettingsTransfer : public testing::Test {
 protected:
  void SetUp() override {
    // The preferences folder is shared by the tests of the process, so what an earlier one left
    // there goes first.
    prefs = GetPreferencesFolder();
    for (const char* folder : {"upload-accounts", "upload-templates", "export-templates"})
      fs::remove_all(prefs + folder);
    // A user template beside the built-in "FTP" one.
    const std::string user = sktest::MakeTempDir("usertemplates");
    fs::create_directories(user + "/Site");
    // The directory is called Site but the template registers as My Site; the accessors report its
    // folder as My_Site, after the registered name. FIELDS declares site_password with the type
    // 'password', and the import below has to leave that value out.
    sktest::WriteFile(user + "/Site/template.rb",
                      "module SK; module SiteTemplate; FIELDS = [['site_user', 'User:', 'edit', ''], "
                      "['site_password', 'Password:', 'password', '']]; end; end\n"
                      "SK::Templates.register(:upload, 'My Site', SK::SiteTemplate)\n");
    CPreferences::GetPreferences()->SetString("UserUploadTemplatesPath", user);
    // Accounts as the upload dialog keeps them; one older file still holds a password.
    Remember("FTP", "anonymous@h", "{'ftp_server' => 'h', 'ftp_anonymous' => 'true'}");
    Remember("FTP", kOddName, "{'ftp_server' => 'odd', 'ftp_password' => 'hunter2'}");
    Remember("FTP", "tab\there", "{'ftp_server' => 't'}");
    // keep is not among the template's FIELDS; it tells a merge, which leaves it, from a replace,
    // which drops it.
    Remember("My Site", "me", "{'site_user' => 'me', 'keep' => 'local'}");
  }
  // Names and the folder go in as quoted literals, so kOddName arrives as text, but values is
  // pasted in as code and must be a Ruby hash literal. The closing nil keeps the return value of
  // remember out of the conversion to a query result. An error in the script leaves here as a
  // RubyException.
  void Remember(const std::string& tpl, const std::string& account, const std::string& values) {
    rubytest::Value("SK::TemplateAccounts.new(" + ruby_string_literal(tpl) + ", " + ruby_string_literal(prefs) +
                    ").remember(" + ruby_string_literal(account) + ", " + values + "); nil");
  }
  // One account's settings, "key=value;" in key order; "(none)" without it.
  std::string Account(const std::string& tpl, const std::string& account) {
    // Sorting fixes the order whatever order the hash has. An account without settings gives an
    // empty text, which stays distinct from '(none)'.
    return rubytest::Value("a = SK::TemplateAccounts.new(" + ruby_string_literal(tpl) + ", " +
                           ruby_string_literal(prefs) + ").all[" + ruby_string_literal(account) +
                           "]; a ? a.sort.map { |k, v| \"#{k}=#{v};\" }.join : '(none)'")
        .getstr();
  }
  // Ends in a path separator: folder names are appended to it directly.
  std::string prefs;
};

TEST_F(TemplateSettingsTransfer, AccessorsListExportAndImportAccountsWithoutPasswords) {
  UploadTemplateSettingsAccessor upload;
  std::vector<std::string> folders;
  upload.GetTemplateFoldersWithDisplayNames(folders, true);
  // The list is flat, folder and display name in turn, so two templates give four strings. The
  // next call reuses the vector and expects just its own two entries, so the call replaces the
  // contents.
  EXPECT_EQ(folders, (std::vector<std::string>{"FTP", "FTP", "PhotoShelter", "PhotoShelter"}));
  upload.GetTemplateFoldersWithDisplayNames(folders, false);
  EXPECT_EQ(folders, (std::vector<std::string>{"My_Site", "My Site"}));
  EXPECT_EQ(upload.GetTemplateSettingsRoot(true), "upload-templates");
  EXPECT_EQ(upload.GetMainDialogSettingsPath(), "upload-templates/main-dialog.yml");

  // The answer is split at tabs, so a name holding one comes back as two.
  std::vector<std::string> names;
  upload.QueryConnectionSettingsList(names, "FTP", true);
  EXPECT_EQ(names, (std::vector<std::string>{"anonymous@h", kOddName, "tab", "here"}));
  names.clear();
  upload.QueryConnectionSettingsList(names, "FTP", false);  // no user template of that folder
  EXPECT_TRUE(names.empty());

  // The export leaves the password out, even where an older file still held one.
  const std::string yaml = upload.ExportConnectionSettingsAccountData("FTP", true, kOddName);
  // odd is the account's server; finding it shows that the settings were exported and that the
  // password was left out of them.
  EXPECT_NE(yaml.find("odd"), std::string::npos) << yaml;
  EXPECT_EQ(yaml.find("hunter2"), std::string::npos) << yaml;
  EXPECT_EQ(upload.ExportConnectionSettingsAccountData("FTP", true, "nobody"), "");
  EXPECT_NE(upload.ExportConnectionSettingsAccountData("FTP", true, "anonymous@h"), "");  // others still export

  // Imported into the user template: the name arrives byte for byte.
  upload.ImportConnectionSettingsAccountData("My_Site", false, yaml, true);
  EXPECT_EQ(Account("My Site", kOddName), "ftp_server=odd;");

  // Merge keeps the local account's other settings; replace drops them.
  const std::string me = "---\nconnection_name: me\nsettings:\n  site_user: you\n  site_password: leaked\n";
  // site_user goes from me to you, keep stays, and site_password is dropped although the text
  // carries it.
  upload.ImportConnectionSettingsAccountData("My_Site", false, me, true);
  EXPECT_EQ(Account("My Site", "me"), "keep=local;site_user=you;");
  upload.ImportConnectionSettingsAccountData("My_Site", false, me, false);
  EXPECT_EQ(Account("My Site", "me"), "site_user=you;");

  // Empty text, objects, aliases, other shapes and a folder of no template change nothing.
  const std::string before = sktest::ReadFile(prefs + "upload-accounts/My_Site.yml");
  // These are imported in replace mode, where a partly accepted text would wipe the settings of
  // me; comparing the file as a whole catches any change.
  const std::vector<std::string> refused = {"",
                                            "--- !ruby/object:Object {}\n",
                                            "connection_name: me\nsettings: !ruby/hash:Hash {a: 1}\n",
                                            "connection_name: me\nsettings: &s {a: '1'}\nother: *s\n",
                                            "- me\n",
                                            "connection_name: me\nsettings:\n  a: [1, 2]\n",
                                            "connection_name: ''\nsettings: {}\n"};
  for (const std::string& bad : refused) {
    upload.ImportConnectionSettingsAccountData("My_Site", false, bad, false);
    EXPECT_EQ(sktest::ReadFile(prefs + "upload-accounts/My_Site.yml"), before) << bad;
  }
  // The text is valid, so it is the unknown folder alone that stops the import, and no account
  // file may be created for it.
  upload.ImportConnectionSettingsAccountData("Nowhere", false, me, false);
  EXPECT_FALSE(fs::exists(prefs + "upload-accounts/Nowhere.yml"));

  ExportTemplateSettingsAccessor gallery;
  gallery.GetTemplateFoldersWithDisplayNames(folders, true);
  EXPECT_EQ(folders, (std::vector<std::string>{"Basic", "Basic"}));
  EXPECT_EQ(gallery.GetTemplateSnapshotRoot(false), "export-templates/snapshots");
}

// Keeps rows from the given kind on, in their order. With 50 the rows that remain are the template
// ones, 51 to 56 here, and the number in front of the title shows up a row filed under the wrong
// kind.
std::vector<std::string> Titles(const std::vector<SettingsGroup>& rows, int32_t from) {
  std::vector<std::string> out;
  for (const SettingsGroup& row : rows)
    if (row.kind >= from) out.push_back(std::to_string(row.kind) + " " + row.displayPath);
  return out;
}

TEST_F(TemplateSettingsTransfer, ArchiveCarriesTemplateSettingsAndAccountsBothWays) {
  for (const char* program : {"unzip", "xmllint", "xxd"}) SK_SKIP_WITHOUT_PROGRAM(program);
  // Static because the program service is given its address, which must stay valid for as long as
  // it is installed; the last line of the test takes it out again.
  static const SettingsTransferServices templates = [] {
    SettingsTransferServices services;
    services.templateSettings = &MakeTemplateSettingsSource;
    return services;
  }();
  sktest::SetProgramService(&ProgramServices::settingsTransfer, &templates);
  rubytest::Value("SK::TemplateSettings.new(:upload, 'FTP', " + ruby_string_literal(prefs) +
                  ").save({'ftp_server' => 'h', 'ftp_port' => '21'}); "
                  "SK::TemplateSettings.new(:export, 'Basic', " +
                  ruby_string_literal(prefs) + ").save({'title' => 'T'}); nil");
  fs::create_directories(prefs + "upload-templates/snapshots/FTP");
  sktest::WriteFile(prefs + "upload-templates/snapshots/FTP/Mine.snap", "<snap/>");
  // A name with a leading dot is not offered as a snapshot, so the expected rows hold Mine alone.
  sktest::WriteFile(prefs + "upload-templates/snapshots/FTP/.hidden.snap", "x");

  std::vector<SettingsGroup> rows = ListExportRows(prefs, false);
  const std::vector<std::string> expected = {"51 Exporter Template:Basic:Settings",
                                             "54 Uploader Template:FTP:Settings",
                                             "55 Uploader Template:FTP:Snapshot:Mine",
                                             "56 Uploader Template:FTP:Connection:anonymous@h",
                                             "56 Uploader Template:FTP:Connection:" + kOddName,
                                             "56 Uploader Template:FTP:Connection:tab",
                                             "56 Uploader Template:FTP:Connection:here",
                                             "56 Uploader Template:My Site:Connection:me"};
  EXPECT_EQ(Titles(rows, 50), expected);

  const std::string archive = sktest::MakeTempDir("tplarchive") + "/a.skx";
  std::string error;
  ASSERT_TRUE(ExportSettings(rows, archive, prefs, false, error)) << error;
  // The catalog names the three files in list order.
  const sktest::RunResult catalog = sktest::Run(
      {"sh", "-c", "unzip -p \"$1\" catalog.xml | xmllint --xpath '/Contents/realNames/*/text()' -", "sh", archive});
  ASSERT_EQ(catalog.exitCode, 0) << catalog.err;
  EXPECT_EQ(catalog.out, "export-templates/Basic.yml\nupload-templates/FTP.yml\nupload-templates/snapshots/FTP/Mine.snap\n");
  // The accounts ride in prefs.xml, numbered without gaps (the two halves of the
  // tab name fail to export and leave none); no password anywhere.
  const sktest::RunResult xml = sktest::Run({"sh", "-c", "unzip -p \"$1\" prefs.xml", "sh", archive});
  ASSERT_EQ(xml.exitCode, 0);
  const std::string prefsFile = sktest::MakeTempDir("tplprefs") + "/prefs.xml";
  sktest::WriteFile(prefsFile, xml.out);
  const sktest::RunResult count =
      sktest::Run({"xmllint", "--xpath", "count(/SKPreferencesRoot/*[starts-with(name(), 'UploaderConnection_')])",
                   prefsFile});
  // Five connection rows went into the export, but tab and here match no stored account, which
  // leaves three: anonymous@h, the odd name and me. The text is cut at the newline xmllint may
  // add; without one, substr takes it whole.
  EXPECT_EQ(count.out.substr(0, count.out.find('\n')), "3") << count.err << xml.out;
  // Numbering starts at 0, so _1 is the second account of the list.
  const sktest::RunResult second = sktest::Run(
      {"xmllint", "--xpath", "string(/SKPreferencesRoot/UploaderConnection_1/@connection_name)", prefsFile});
  EXPECT_EQ(second.out.substr(0, second.out.rfind('\n')), kOddName);
  // The element holds the account's YAML as hex digits, and xxd turns them back into bytes. The
  // password has to be looked for in this decoded text too, since a plain search of prefs.xml
  // would not see it in hex.
  const sktest::RunResult plain = sktest::Run(
      {"sh", "-c", "xmllint --xpath 'string(/SKPreferencesRoot/UploaderConnection_1)' \"$1\" | xxd -r -p", "sh",
       prefsFile});
  EXPECT_NE(plain.out.find("ftp_server: odd"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("hunter2"), std::string::npos);
  EXPECT_EQ(xml.out.find("hunter2"), std::string::npos);

  // Import into an installation that has none of it.
  for (const char* folder : {"upload-accounts", "upload-templates", "export-templates"})
    fs::remove_all(prefs + folder);
  SettingsArchiveReader reader;
  ASSERT_EQ(reader.Open(archive), SettingsArchiveReader::OpenResult::Ok);
  // Six rows against eight on export: the two halves of the tab name did not reach the archive.
  std::vector<SettingsGroup> offered = ListImportRows(reader, false);
  EXPECT_EQ(Titles(offered, 50), (std::vector<std::string>{"51 Exporter Template:Basic:Settings",
                                                           "54 Uploader Template:FTP:Settings",
                                                           "55 Uploader Template:FTP:Snapshot:Mine",
                                                           "56 Uploader Template:FTP:Connection:anonymous@h",
                                                           "56 Uploader Template:FTP:Connection:" + kOddName,
                                                           "56 Uploader Template:My Site:Connection:me"}));
  SettingsImporter importer(reader, prefs, true, nullptr, nullptr);
  importer.Import(offered, false);
  EXPECT_EQ(sktest::ReadFile(prefs + "upload-templates/snapshots/FTP/Mine.snap"), "<snap/>");
  EXPECT_EQ(rubytest::Value("SK::TemplateSettings.new(:upload, 'FTP', " + ruby_string_literal(prefs) +
                            ").load.sort.inspect")
                .getstr(),
            "[[\"ftp_port\", \"21\"], [\"ftp_server\", \"h\"]]");
  EXPECT_EQ(Account("FTP", kOddName), "ftp_server=odd;");
  EXPECT_EQ(Account("FTP", "anonymous@h"), "ftp_anonymous=true;ftp_server=h;");
  EXPECT_EQ(Account("My Site", "me"), "keep=local;site_user=me;");
  sktest::SetProgramService(&ProgramServices::settingsTransfer, nullptr);
}

}  // namespace

namespace {

// sktool's settings-export, settings-list and settings-import start the scripting
// bridge, so the archive carries the templates' settings and accounts as the
// preferences window's does, and each command ends.
TEST_F(TemplateSettingsTransfer, SktoolSettingsCommandsCarryTemplateSettingsAndAccounts) {
  SK_SKIP_WITHOUT_PROGRAM("unzip");
  rubytest::Value("SK::TemplateSettings.new(:upload, 'FTP', " + ruby_string_literal(prefs) +
                  ").save({'ftp_server' => 'h', 'ftp_port' => '2121'}); nil");
  // The commit the program's timer makes half a second after a write: until then this
  // process holds the preferences database's write lock, and the commands would wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  CPreferences::FlushPreferencesDB();
  const std::string archive = sktest::MakeTempDir("sktoolarchive") + "/a.skx";
  const std::string settings = "Uploader Template:FTP:Settings";
  const std::string account = "Uploader Template:FTP:Connection:anonymous@h";
  const std::string odd = "Uploader Template:FTP:Connection:" + kOddName;
  // The order matters: the first command writes the archive that the other two read. printed is
  // empty where the output is not checked.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> printed;  // lines the command prints
  } cases[] = {
      {{"settings-export", archive}, {}},
      {{"settings-list", archive}, {settings, account, odd}},
      {{"settings-import", archive, "--replace", settings, account, odd}, {}},
  };
  for (const Case& c : cases) {
    // Removed after the export and just before the import, so the settings found at the end can
    // come only from the archive.
    if (c.args[0] == "settings-import")
      for (const char* folder : {"upload-accounts", "upload-templates"}) fs::remove_all(prefs + folder);
    // timeout stops a command that is still running after 120 seconds and then exits with a status
    // other than 0, so a bridge that keeps the process alive fails the test instead of blocking
    // it.
    std::vector<std::string> argv = {"timeout", "120", sktest::SktoolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const sktest::RunResult run = sktest::Run(argv);
    EXPECT_EQ(run.exitCode, 0) << c.args[0] << ": " << run.err;
    // A newline on both sides makes the match cover a whole line; the one put before the output
    // lets its first line match too.
    for (const std::string& line : c.printed)
      EXPECT_NE(("\n" + run.out).find("\n" + line + "\n"), std::string::npos) << c.args[0] << ": " << line << "\n"
                                                                              << run.out;
  }
  EXPECT_EQ(sktest::Run({"unzip", "-p", archive}).out.find("hunter2"), std::string::npos);
  EXPECT_EQ(rubytest::Value("SK::TemplateSettings.new(:upload, 'FTP', " + ruby_string_literal(prefs) +
                            ").load.sort.inspect")
                .getstr(),
            "[[\"ftp_port\", \"2121\"], [\"ftp_server\", \"h\"]]");
  EXPECT_EQ(Account("FTP", "anonymous@h"), "ftp_anonymous=true;ftp_server=h;");
  EXPECT_EQ(Account("FTP", kOddName), "ftp_server=odd;");
}

}  // namespace
