// The hand-off of a message to xdg-email: the argument vector, the refused
// recipients, and what a recording xdg-email-hook.sh receives from the real xdg-email.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Output/EmailSend.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

// Message boxes are answered at once with a fixed value, so a send that alerts doesn't wait for a
// user. The texts are kept in order, which lets a test check both that an alert came and what it
// said.
class SendRecordingBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

// Brackets mark where each argument begins and ends, so a space inside one can be told from the
// gap between two: {"--attach", "/f/a b.jpg"} gives "[--attach] [/f/a b.jpg]". An empty argument
// would still show, as "[]".
std::string JoinedArgs(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) out += (out.empty() ? "" : " ") + std::string("[") + arg + "]";
  return out;
}

// The expected order is fixed: --utf8 first, the options next, the To addresses last without an
// option name. An empty subject or body leaves out its option, and each Bcc address and each file
// gets an option of its own.
TEST(SendEmail, BuildsTheArgumentVector) {
  struct Case {
    EmailMessage message;
    std::string expected;
  };
  const Case cases[] = {
      {{"", "", {}, {}, {}, {}, false}, "[--utf8]"},
      {{"Body", "Subject", {"a@x.org", "b@x.org"}, {"c@x.org"}, {"d@x.org", "e@x.org"}, {"/f/1.jpg", "/f/2.jpg"}, true},
       "[--utf8] [--subject] [Subject] [--body] [Body] [--cc] [c@x.org] [--bcc] [d@x.org] [--bcc] [e@x.org] "
       "[--attach] [/f/1.jpg] [--attach] [/f/2.jpg] [a@x.org] [b@x.org]"},
      {{"", "Only subject", {}, {}, {}, {"/f/a b.jpg"}, false}, "[--utf8] [--subject] [Only subject] [--attach] [/f/a b.jpg]"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinedArgs(SendEmail::BuildArguments(c.message)), c.expected);
}

TEST(SendEmail, RefusesRecipientsThatXdgEmailWouldMisread) {
  // An accepted address holds exactly one @, with or without a display name. A leading dash would
  // be read as an option, a mailto: prefix in any case as a finished URI, ? and & as further URI
  // fields, and a line break as another header line.
  const std::pair<const char*, bool> cases[] = {
      {"desk@example.org", true},
      {"J\xC3\xB6rg <joerg@example.de>", true},
      {"", false},
      {"no-at-sign", false},
      {"two@@example.org", false},
      {"a@b@example.org", false},
      {"-x@example.org", false},
      {"--attach=/etc/passwd@x", false},
      {"mailto:x@example.org", false},
      {"MailTo:x@example.org", false},
      {"x@example.org?attach=/etc/passwd", false},
      {"x@example.org&attach=/etc/passwd", false},
      {"x@example.org\r\nBcc: y@example.org", false},
      {"x@example.org\nz", false},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(SendEmail::IsAcceptableRecipient(address), ok) << address;
  EmailMessage message{"", "", {"ok@x.org", "mailto:bad@x.org"}, {"-cc@x.org"}, {"fine@x.org", "none"}, {}, false};
  // Refused addresses come back in the order To, Cc, Bcc, with the acceptable ones left out.
  EXPECT_EQ(JoinedArgs(SendEmail::RefusedRecipients(message)), "[mailto:bad@x.org] [-cc@x.org] [none]");
}

class SendEmailHook : public ::testing::Test {
 protected:
  // Both programs are looked for before anything is set up. GoogleTest calls TearDown after a skip
  // too, so TearDown must not rely on what the later lines here create.
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdg-email");
    SK_SKIP_WITHOUT_PROGRAM("python3");
    hookFolder = sktest::MakeTempDir("hook");
    uris = hookFolder + "/uris";
    WriteHook(0);
    // The hook folder goes in front, so the shell finds this hook before any other of the same
    // name on the PATH.
    const std::string path = hookFolder + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    jobFolder = sktest::MakeTempDir("job") + "/";
    sktest::WriteFile(jobFolder + "photo one.jpg", "jpeg");
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  }
  void TearDown() override {
    // The service holds a pointer to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    SendEmail::SetProgramForTesting("");
  }
  // The script appends its first argument to the record and then exits with the given code, so a
  // failing hook leaves a record as well. Calling this again replaces the script but keeps the
  // record.
  void WriteHook(int exitCode) {
    sktest::WriteFile(hookFolder + "/xdg-email-hook.sh",
                      "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + uris + "'\nexit " + std::to_string(exitCode) + "\n");
    std::filesystem::permissions(hookFolder + "/xdg-email-hook.sh", std::filesystem::perms::owner_all);
  }
  // The recorded URIs decoded by Python, one "key=value" per line ("to" from the path).
  std::string Decoded() {
    // A line break inside a value is printed as "|", so a body of several lines stays on one
    // output line. Blank values are kept, which makes an empty field visible.
    const char* script =
        "import sys, urllib.parse\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    parts = urllib.parse.urlsplit(line.rstrip('\\n'))\n"
        "    print('to=' + urllib.parse.unquote(parts.path))\n"
        "    for k, v in urllib.parse.parse_qsl(parts.query, keep_blank_values=True):\n"
        "        print(k + '=' + v.replace('\\r\\n', '\\n').replace('\\n', '|'))\n";
    const sktest::RunResult r = sktest::Run({"python3", "-c", script, uris});
    // An ASSERT would not compile here, because it returns without a value and this method returns
    // a string.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  std::string hookFolder, uris, jobFolder;
  SendRecordingBoxes boxes;
};

TEST_F(SendEmailHook, TextsArriveUnchangedThroughTheRealXdgEmail) {
  // This file would appear only if some shell on the way ran the $(touch ...) in the subject.
  const std::string marker = hookFolder + "/ran";
  EmailMessage message;
  message.subject = "He said \"hi\" & '$(touch " + marker + ")' caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F";
  message.body = "line one\nline two; `id` $HOME";
  message.to = {"desk@example.org", "second@example.org"};
  message.cc = {"cc@example.org"};
  message.files = {jobFolder + "photo one.jpg"};
  ASSERT_TRUE(SendEmail().Send(message, jobFolder));
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The attachment is expected under its resolved path, which differs from jobFolder when the
  // temporary folder is reached through a link.
  const std::string real = std::filesystem::canonical(jobFolder + "photo one.jpg").string();
  // The first recipient is the path of the URI and so prints first; the second follows the
  // attachment, as To addresses end the argument vector.
  EXPECT_EQ(Decoded(), "to=desk@example.org\n"
                       "subject=" + message.subject + "\n"
                       "body=line one|line two; `id` $HOME\n"
                       "cc=cc@example.org\n"
                       "attach=" + real + "\n"
                       "to=second@example.org\n");
}

TEST_F(SendEmailHook, AFailedHandOffAlertsAndAnAttachmentOutsideTheFolderStartsNothing) {
  WriteHook(3);
  EmailMessage message;
  message.to = {"desk@example.org"};
  EXPECT_FALSE(SendEmail().Send(message, jobFolder));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("There was an error while creating the email."), std::string::npos);

  WriteHook(0);
  boxes.texts.clear();
  // The hook that exited with 3 has already written a record. It is removed so that a record found
  // later can only come from the sends below.
  std::filesystem::remove(uris);
  // This path begins with the text of jobFolder but leads out of it, so comparing prefixes alone
  // would let it through.
  message.files = {jobFolder + "../elsewhere.jpg"};
  EXPECT_FALSE(SendEmail().Send(message, jobFolder));
  message.files = {"/etc/passwd"};
  message.to = {"mailto:x@example.org?attach=/etc/passwd"};
  EXPECT_FALSE(SendEmail().Send(message, jobFolder));
  EXPECT_FALSE(std::filesystem::exists(uris));

  SendEmail::SetProgramForTesting(hookFolder + "/no-such-xdg-email");
  message.files.clear();
  message.to = {"desk@example.org"};
  EXPECT_FALSE(SendEmail().Send(message, jobFolder));
  // The count covers the three sends since the list was cleared: together they give exactly one
  // alert.
  EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(SendEmail, StartUpCleanUpDeletesTheAttachmentsFolder) {
  // The file lies one folder down, so the clean-up has to delete a tree that isn't empty.
  const std::string folder = EmailAttachmentsFolder() + "123/";
  std::filesystem::create_directories(folder);
  sktest::WriteFile(folder + "a.jpg", "x");
  SendPhotosDialog_CleanupLeftoverAttachments();
  EXPECT_FALSE(std::filesystem::exists(EmailAttachmentsFolder()));
  SendPhotosDialog_CleanupLeftoverAttachments();  // nothing there: nothing happens
}

}  // namespace
