// The query table of script-described dialogs, their snapshots and events, and
// the template settings accessor, on a dialog without a window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "Foundation/DesktopKeyring.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/XMLDocument.h"
#include "KeyringTestSupport.h"
#include "ProgramServiceOverride.h"
#include "RubyTestSupport.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/TemplateSettingsAccessor.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"

namespace {

[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

// A dialog whose script object exists, with `bridge` at hand for the test's code.
class Dialog : public DynDialogCore {
 public:
  // The class SK::<name> is made from the body (each test names its own).
  explicit Dialog(const std::string& name, const std::string& body = "", RubyToCppQueryHandler* owner = nullptr,
                  const DynDialogUiRunners& runners = {})
      : DynDialogCore(runners) {
    Context().Eval("module SK; class " + name + " < SK::Dlg::DynDialog; " + body + "; end; end; bridge = SK::Dlg.bridge; nil");
    CreateRubyDialog(name, owner);
  }
  std::string Eval(const std::string& code) { return Context().Eval(code); }
  // The error the code raises; "(no error)" when none.
  std::string Error(const std::string& code) {
    try {
      Context().Eval(code);
    } catch (const RubyException& e) {
      return e.what();
    }
    return "(no error)";
  }
};

TEST(DynDialogQueries, UnknownNamesAndControls) {
  Dialog dialog("UnknownDlg");
  for (const char* name : {"control_frobnicate", "set_nothing", "get_nothing", "columnbrowser_x", "frobnicate"})
    EXPECT_EQ(dialog.Error(std::string("bridge.") + name + "(1)"),
              std::string("DynDialog::ruby_to_cpp_dispatch: No handler for query ") + name + ".");
  // A control that is not registered; the dialog itself answers neutrally.
  EXPECT_EQ(dialog.Error("bridge.control_get_text(5, 0)"), "No CWnd pointer for ctrl_id 5, caller=control_get_text");
  EXPECT_EQ(dialog.Eval("[bridge.control_checked(dlg.dlg_id, 0), bridge.control_get_color_hex(dlg.dlg_id, 0), "
                        "bridge.control_getpos(dlg.dlg_id, 0)].inspect"),
            "[false, \"000000\", nil]");
  EXPECT_EQ(dialog.Error("bridge.columnbrowser_get_num_columns(dlg.dlg_id)"),
            "DynDialog::ruby_to_cpp_dispatch: Control type not ColumnBrowser for query columnbrowser_get_num_columns "
            "id " + std::to_string(dialog.DialogId()) + ".");
  EXPECT_EQ(dialog.Error("bridge.instantiate_control(77, 78, 'button', 0, 0, 10, 10, {})"),
            "DynDialog::instantiate_control: m_id2cwnd NULL for dlg_id 77");
}

TEST(DynDialogQueries, OwnerAnswersFirst) {
  rubytest::FunctionHandler owner([](const std::vector<RubyQueryParam>&, std::vector<RubyQueryParam>& results) {
    results.emplace_back("owner");
  });
  // The owner also answers the dialog's construction queries, so the id stays 0.
  Dialog dialog("OwnedDlg", "", &owner);
  EXPECT_EQ(dialog.Eval("bridge.get_platform"), "owner");
  EXPECT_EQ(dialog.Eval("bridge.anything_at_all"), "owner");
  EXPECT_EQ(dialog.DialogId(), 0u);
}

TEST(DynDialogQueries, PlainRows) {
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  Dialog dialog("PlainDlg");
  EXPECT_NE(dialog.DialogId(), 0u);
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"bridge.replace_illegal_filename_chars(%{.a/b:c})", "-a-b-c"},
      {"bridge.replace_illegal_filename_chars(%{.a/b:c}, 95)", "_a_b_c"},
      {"bridge.replace_illegal_filename_chars(%{a/b}, 0)", "a-b"},
      {"bridge.replace_illegal_filename_chars_cross_platform(%{a*b?c|d})", "a-b-c-d"},
      {"bridge.replace_illegal_foldername_chars(%{a/b:c}, 95)", "a/b_c"},
      {"bridge.replace_illegal_foldername_chars_keeping_path_separators(%{a\\\\b:c}, 95)", "a/b_c"},
      {"bridge.get_platform", "MACOSX"},
      {"bridge.platform_supports_raw_rendering?.inspect", "true"},
      {"bridge.vars_have_sequence_var?(%{IMG_{seqn}}).inspect", "true"},
      {"bridge.vars_have_sequence_var?(%{plain}).inspect", "false"},
      {"bridge.file_stat(%{/no/such/path}).inspect", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(dialog.Eval(c.code), c.expected) << c.code;

  dialog.Eval("bridge.dialog_set_min_size(0, 10, 10)");
  EXPECT_EQ(dialog.MinWidth(), 32);
  EXPECT_EQ(dialog.MinHeight(), 32);
  dialog.Eval("bridge.dialog_set_min_size(0, 500, 150)");
  EXPECT_EQ(dialog.MinWidth(), 500);
  for (auto [code, ends] : {std::pair{0, 2}, {1, 1}, {2, 2}}) {
    dialog.Eval("bridge.end_dialog(dlg.dlg_id, " + std::to_string(code) + ")");
    EXPECT_EQ(dialog.EndCode(), ends) << code;
  }
  dialog.Eval("bridge.set_window_position_key(dlg.dlg_id, 'Key')");
  EXPECT_EQ(dialog.WindowPositionKey(), "Key");
}

TEST(DynDialogQueries, FileRows) {
  Dialog dialog("FileDlg");
  std::string root = sktest::MakeTempDir("dyn files");
  std::string source = root + "/-src folder";
  ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((source + "/sub dir").c_str(), 0755), 0);
  sktest::WriteFile(source + "/sub dir/a b.txt", std::string("x\0y", 3));
  const std::string lit = ruby_string_literal(source + "/");
  const std::string dest = ruby_string_literal(root + "/-dest copy/");
  EXPECT_EQ(dialog.Eval("bridge.copy_folder(" + lit + ", " + dest + ").inspect"), "true");
  EXPECT_EQ(sktest::ReadFile(root + "/-dest copy/sub dir/a b.txt"), std::string("x\0y", 3));
  EXPECT_EQ(dialog.Error("bridge.copy_folder(" + ruby_string_literal(root + "/missing") + ", " + dest + ")"),
            "Error copying folder");
  EXPECT_EQ(dialog.Eval("h = Hash[*bridge.file_stat(" + lit + ")]; [h['attr_directory'], h['size']].inspect"),
            "[true, 0]");
  EXPECT_EQ(dialog.Eval("bridge.write_binary_file(" + ruby_string_literal(root + "/w.bin") +
                        ", %{a\\0b}); bridge.read_binary_file(" + ruby_string_literal(root + "/w.bin") + ")"),
            std::string("a\0b", 3));
  EXPECT_EQ(dialog.Error("bridge.read_binary_file(%{/no/such})"), "Error reading file /no/such.");
}

// Obscuring is its own inverse, keeps zero bytes, and is the upload feature's
// older obscuring, so what either stored stays readable.
TEST(DynDialogQueries, EncryptIsTheUploadObscuring) {
  Dialog dialog("CryptDlg");
  const std::string clear("pass\0word\xff\x01 and more", 20);
  std::string obscured = dialog.Eval("bridge.encrypt(" + ruby_string_literal(clear) + ")");
  ASSERT_EQ(obscured.size(), clear.size());
  EXPECT_NE(obscured, clear);
  EXPECT_EQ(dialog.Eval("bridge.decrypt(" + ruby_string_literal(obscured) + ")"), clear);
  EXPECT_EQ(RevealLegacyConnectionSetting(obscured), clear);
  EXPECT_EQ(dialog.Eval("bridge.encrypt('')"), "");
}

// A snapshot keeps any text; a failing script writes none; another root is ignored.
TEST(DynDialogQueries, Snapshots) {
  Dialog dialog("SnapDlg",
                "def save_to_snapshot; raise 'broken' if $broken; @s || %{}; end; "
                "def restore_from_snapshot(t); @s = t; end");
  const std::string text = "say \"hi\" & 'bye'\nline two\t\xc3\xa9t\xc3\xa9 <x>";
  dialog.Eval("dlg.restore_from_snapshot(" + ruby_string_literal(text) + ")");
  XMLDocument saved;
  ASSERT_TRUE(dialog.SaveSnapshot(saved));
  std::string xml;
  ASSERT_TRUE(saved.SaveToString(xml));
  dialog.Eval("dlg.restore_from_snapshot('other')");
  XMLDocument reread;
  ASSERT_TRUE(reread.LoadFromString(xml));
  ASSERT_TRUE(dialog.LoadSnapshot(reread));
  EXPECT_EQ(dialog.Eval("dlg.save_to_snapshot"), text);

  XMLDocument foreign;
  ASSERT_TRUE(foreign.LoadFromString("<Other><SerializedTemplate>x</SerializedTemplate></Other>"));
  EXPECT_FALSE(dialog.LoadSnapshot(foreign));
  EXPECT_EQ(dialog.Eval("dlg.save_to_snapshot"), text);

  dialog.Eval("$broken = true");
  XMLDocument none;
  EXPECT_FALSE(dialog.SaveSnapshot(none));
  EXPECT_EQ(none.GetRootElement(), nullptr);
  dialog.Eval("$broken = false");
}

// Events reach the script by id; a raising handler is logged and the dialog goes on.
TEST(DynDialogQueries, Events) {
  Dialog dialog("EventDlg",
                "attr_reader :seen; def handle_event(id, ev, *a); (@seen ||= []) << [ev, *a]; "
                "raise 'boom' if ev == :click; super; end; def closebox_clicked; end");
  dialog.ForwardEvent(dialog.DialogId(), "init_dialog", 0);
  dialog.ForwardEvent(dialog.DialogId(), "click", 0);
  dialog.ForwardEvent(dialog.DialogId(), "timer", 7);
  dialog.ForwardEvent(dialog.DialogId(), "closebox", 0);
  EXPECT_EQ(dialog.Eval("dlg.seen.inspect"), "[[:init_dialog, 0], [:click, 0], [:timer, 7], [:closebox, 0]]");
  EXPECT_EQ(dialog.EndCode(), 0);
}

// The accessor makes its script object once, on first use.
TEST(TemplateSettingsAccessor, AsksTheScriptOnce) {
  rubytest::Value(
      "module SK; class CountingAccessor < SK::Dlg::DynDialog; @@made = 0; def self.made; @@made; end; "
      "def initialize; super; @@made += 1; end; "
      "def query_template_folders_with_display_names(user); [['/a', 'A ' + user.to_s], ['/b', 'B']]; end; "
      "def query_main_dialog_settings_path; nil; end; "
      "def query_template_settings_root(user); user ? '/root/user' : '/root/all'; end; "
      "def query_template_snapshot_root(user); bridge.get_platform + user.to_s; end; end; end");
  TemplateSettingsAccessor accessor("CountingAccessor");
  std::vector<std::string> folders;
  accessor.GetTemplateFoldersWithDisplayNames(folders, true);
  EXPECT_EQ(folders, (std::vector<std::string>{"/a", "A true", "/b", "B"}));
  EXPECT_EQ(accessor.GetMainDialogSettingsPath(), "");
  EXPECT_EQ(accessor.GetTemplateSettingsRoot(false), "/root/all");
  EXPECT_EQ(accessor.GetTemplateSnapshotRoot(true), "MACOSXtrue");
  EXPECT_EQ(rubytest::Value("SK::CountingAccessor.made").to_int(), 1);

  TemplateSettingsAccessor missing("NoSuchAccessor");
  EXPECT_THROW(missing.GetMainDialogSettingsPath(), RubyException);
  EXPECT_THROW(missing.GetMainDialogSettingsPath(), RubyException);  // tried again, fails again
}

}  // namespace

namespace {

// Template passwords go to the desktop's secret store: one process stores, the
// keyring's own tool, a second process and this one read it back.
TEST(DynDialogQueries, SecretsLiveInTheKeyring) {
  if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
    SK_MISSING("the program " << missing);
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  const std::string sktool = sktest::SktoolPath();
  auto eval = [&](const std::string& code) {
    const sktest::RunResult run = sktest::Run({"timeout", "120", sktool, "dyndialog-eval", code});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  };
  EXPECT_EQ(eval("bridge.secret_store(%{My Template}, %{conn one}, %{p\"w $1})"), "true\n");
  const sktest::RunResult tool =
      sktest::Run({"secret-tool", "lookup", "template", "My Template", "connection", "conn one"});
  EXPECT_EQ(tool.exitCode, 0) << tool.err;
  EXPECT_EQ(tool.out, "p\"w $1");
  EXPECT_EQ(eval("bridge.secret_lookup(%{My Template}, %{conn one})"), "\"p\\\"w $1\"\n");
  EXPECT_EQ(eval("bridge.secret_lookup(%{My Template}, %{other})"), "nil\n");
  std::string secret;
  EXPECT_TRUE(DynDialogSecretLookup("My Template", "conn one", secret));
  EXPECT_EQ(secret, "p\"w $1");
}

// Stored and looked up in this process, through the program's functions: the
// password is in the keyring (its own tool reads it), not only in memory.
TEST(DynDialogQueries, TemplatePasswordsRoundTripThroughTheKeyring) {
  if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
    SK_MISSING("the program " << missing);
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  sktest::KeptBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  EXPECT_TRUE(DynDialogSecretStore("PhotoShelter", "me@example.com@https://example.com", "ünïcode pw ' \" $x"));
  const sktest::RunResult tool = sktest::Run(
      {"secret-tool", "lookup", "template", "PhotoShelter", "connection", "me@example.com@https://example.com"});
  EXPECT_EQ(tool.exitCode, 0) << tool.err;
  EXPECT_EQ(tool.out, "ünïcode pw ' \" $x");
  // A new run (memory forgotten) still finds it: it is the keyring's.
  DesktopKeyring::ResetRunForTests();
  std::string secret;
  EXPECT_TRUE(DynDialogSecretLookup("PhotoShelter", "me@example.com@https://example.com", secret));
  EXPECT_EQ(secret, "ünïcode pw ' \" $x");
  EXPECT_FALSE(DynDialogSecretLookup("PhotoShelter", "someone@else", secret));
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// A fresh desktop's keyring has no default collection: storing makes it ask for a new
// keyring's password, and nobody answers. The store ends at the bound (the prompt
// taken down) with the main loop running meanwhile, the password is kept for the run,
// and the user is told once for two passwords. Without a bound the store would wait
// forever: the test's own guard ends the prompt after 30 s and fails.
TEST(DynDialogQueries, AKeyringPromptNobodyAnswersEndsAtTheBound) {
  if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
    SK_MISSING("the program " << missing);
  sktest::SecretService keyring(sktest::SecretService::Mode::kPrompting);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  const KeyringWaits waits{std::chrono::seconds(4)};
  sktest::SetProgramService(&ProgramServices::keyringWaits, &waits);
  sktest::KeptBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  int ticks = 0;
  const guint ticker = g_timeout_add(
      100,
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  sktest::PromptGuard guard(keyring, std::chrono::seconds(30));
  EXPECT_TRUE(DynDialogSecretStore("FTP", "me@example.net", "first unkept"));
  const auto took = guard.Stop();
  g_source_remove(ticker);
  EXPECT_FALSE(guard.expired()) << "the store waited on the prompt until the guard took it down";
  EXPECT_TRUE(guard.sawPrompt()) << "the keyring showed no prompt";
  EXPECT_GE(took, waits.answer);
  EXPECT_GT(ticks, 0) << "the main loop stood still while the keyring was asked";
  EXPECT_TRUE(sktest::WaitUntil([&] { return !keyring.PromptShowing(); }, 10)) << "the prompt stays";

  // The keyring is left alone for the rest of the run: no second prompt, no wait.
  sktest::PromptGuard second(keyring, std::chrono::seconds(30));
  EXPECT_TRUE(DynDialogSecretStore("FTP", "you@example.net", "second unkept"));
  EXPECT_LT(second.Stop(), waits.answer);
  EXPECT_FALSE(second.sawPrompt());

  std::string secret;
  EXPECT_TRUE(DynDialogSecretLookup("FTP", "me@example.net", secret));
  EXPECT_EQ(secret, "first unkept");
  EXPECT_TRUE(DynDialogSecretLookup("FTP", "you@example.net", secret));
  EXPECT_EQ(secret, "second unkept");
  EXPECT_EQ(boxes.asked,
            (std::vector<std::string>{DesktopKeyring::KeptUntilQuitText(DesktopKeyring::Answer::kNoAnswer)}));
  const std::string notice = boxes.asked.empty() ? "" : boxes.asked.front();
  EXPECT_NE(notice.find("until it quits"), std::string::npos) << notice;
  // Not in the keyring, and nowhere on disk.
  EXPECT_NE(sktest::Run({"secret-tool", "lookup", "template", "FTP", "connection", "me@example.net"}).exitCode, 0);
  EXPECT_EQ(sktest::Run({"grep", "-rlF", "first unkept", sktest::TempRoot()}).out, "");
  sktest::SetProgramService(&ProgramServices::keyringWaits, nullptr);
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
}

}  // namespace

namespace {

// The program gets the document as its one argument, whatever the path holds:
// no shell reads it, and a leading "-" stays a path.
TEST(DynDialogQueries, LaunchApplicationWithDocumentPassesOneArgument) {
  const std::string dir = sktest::MakeTempDir("launch");
  const std::string app = dir + "/echo args.sh", out = dir + "/args.txt";
  sktest::WriteFile(app, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out + ".tmp\" && mv \"" + out + ".tmp\" \"" +
                             out + "\"\n");
  ASSERT_EQ(chmod(app.c_str(), 0755), 0);
  const std::string documents[] = {dir + "/a photo; $(touch " + dir + "/pwned).jpg", "-rf " + dir + "/x.jpg"};
  for (const std::string& document : documents) {
    std::remove(out.c_str());
    EXPECT_TRUE(DynDialogLaunchApplicationWithDocument(app, document));
    for (int i = 0; i < 500 && access(out.c_str(), F_OK) != 0; ++i) usleep(10000);
    EXPECT_EQ(sktest::ReadFile(out), "1|" + document + "|");
  }
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
  EXPECT_FALSE(DynDialogLaunchApplicationWithDocument(dir + "/missing", documents[0]));
  EXPECT_FALSE(DynDialogLaunchApplicationWithDocument(dir, documents[0]));
}

// The program's own dialogs the table opens are the ones the dialog was made with;
// a dialog made without them answers as cancelled and opens nothing.
std::vector<std::string> gOpened;
bool ChooseFolder(DynDialogCore&, int kind, const std::string& initialFolder, const std::string& title, bool,
                  std::string& chosen) {
  gOpened.push_back("choose " + std::to_string(kind) + " " + initialFolder + " " + title);
  chosen = "/chosen";
  return true;
}
void OpenPad(DynDialogCore&) { gOpened.push_back("pad"); }
void OpenSequence(DynDialogCore&) { gOpened.push_back("sequence"); }
void OpenPalette(DynDialogCore&) { gOpened.push_back("palette"); }
bool EditWatermark(DynDialogCore&, std::string& xml) {
  gOpened.push_back("watermark " + xml);
  xml = "<edited/>";
  return true;
}

TEST(DynDialogQueries, TheProgramsDialogsAreTheOnesTheDialogWasMadeWith) {
  const DynDialogUiRunners given{&ChooseFolder, &OpenPad, &OpenSequence, &OpenPalette, &EditWatermark};
  struct Case {
    bool withRunners;
    const char* answers;
    std::vector<std::string> opened;
  } cases[] = {
      {true, "[\"/chosen\", \"<edited/>\"]",
       {"choose 0 /start Pick", "pad", "sequence", "watermark <w/>", "palette"}},
      {false, "[nil, \"<w/>\"]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withRunners);
    gOpened.clear();
    Dialog dialog(c.withRunners ? "GivenDlg" : "BareDlg", "", nullptr, c.withRunners ? given : DynDialogUiRunners{});
    EXPECT_EQ(dialog.Eval("c = bridge.choose_directory('/start', 'Pick'); bridge.run_stationery_pad_dialog; "
                          "bridge.run_sequence_dialog; "
                          "[c, bridge.watermark_button_clicked(dlg.dlg_id, '<w/>')].inspect"),
              c.answers);
    dialog.RunVariablesPalette();
    EXPECT_EQ(gOpened, c.opened);
  }
}

}  // namespace
