// The recursive scan behind the window-less progress poll, the multi-folder
// definition it opens and the folder use state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ThreadedScan.h"
#include "Foundation/XMLDocument.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

// Takes the multi-folder definition a new document would open.
struct CapturingDocs : AppShellSeam {
  int calls = 0;
  std::vector<std::string> paths;
  std::string name;
  DocumentHandle* NewMultiFolderDocument(XMLDocument& document, int, const std::string& n) override {
    ++calls;
    name = n;
    xmlNodePtr root = document.GetRootElement();
    XMLDocument::GetStringArray(document.FindChild(root, "PathsArray"), paths);
    // The name travels twice, as an argument and inside the definition, and both must agree.
    EXPECT_EQ(XMLDocument::GetContent(document.FindChild(root, "InternalName")), n);
    // No document is really opened, so the code under test gets a null handle back.
    return nullptr;
  }
};

}  // namespace

TEST(ThreadedScan, OpensTheVisibleFolderTreeAsOneSheet) {
  std::string root = sktest::MakeTempDir("Shoot");
  // mkdir makes one level at a time, so a parent has to stand before its child in the list.
  for (const char* d : {"/a", "/a/b", "/.hidden", "/.hidden/inside", "/c"}) mkdir((root + d).c_str(), 0755);
  sktest::WriteFile(root + "/a/1.jpg", "1");
  // The link points at a visible folder. If the walk followed it, "/link" would turn up among the
  // paths and fail the comparison below.
  symlink((root + "/a").c_str(), (root + "/link").c_str());
  CapturingDocs docs;
  {
    ScopedProgramService shell(&ProgramServices::shell, &docs);
    AppUtils::OpenFolderRecursively(root, true);
  }
  ASSERT_EQ(docs.calls, 1);
  // The sheet is named after the last component of the root path: "/x/Shoot" would give "Shoot".
  EXPECT_EQ(docs.name, root.substr(root.rfind('/') + 1));
  // This has to be an ASSERT: paths[0] and begin() + 1 below are valid only when there is at least
  // one path.
  ASSERT_FALSE(docs.paths.empty());
  EXPECT_EQ(docs.paths[0], root);
  // The root must come first, but the order of the others depends on how the directory is read, so
  // they are compared as a set.
  std::set<std::string> rest(docs.paths.begin() + 1, docs.paths.end());
  EXPECT_EQ(rest, (std::set<std::string>{root + "/a", root + "/a/b", root + "/c"}));
}

TEST(ThreadedScan, FolderWithoutSubfoldersGivesItself) {
  std::string root = sktest::MakeTempDir("flat");
  sktest::WriteFile(root + "/x.jpg", "x");
  CapturingDocs docs;
  {
    ScopedProgramService shell(&ProgramServices::shell, &docs);
    AppUtils::OpenFolderRecursively(root, true);
  }
  // The file is not listed; the root alone makes up the definition.
  EXPECT_EQ(docs.paths, std::vector<std::string>{root});
}

TEST(ThreadedScan, FilterCountsFilesAndPostsEveryEntry) {
  std::string root = sktest::MakeTempDir("counts");
  for (const char* d : {"/a", "/b", "/c"}) mkdir((root + d).c_str(), 0755);
  for (int i = 0; i < 10; ++i) sktest::WriteFile(root + "/a/" + std::to_string(i) + ".jpg", "x");
  sktest::WriteFile(root + "/.dotfile", "x");
  CDirectoryFilter filter;
  FindFiles walker;
  EXPECT_EQ(RunThreadedScan(nullptr, &walker, &filter, root), 0);
  // Only a, b and c count: neither the root itself nor the dot file in it raises a counter.
  EXPECT_EQ(filter.m_folders, 3u);
  EXPECT_EQ(filter.m_files, 10u);
  // The ten files are counted by the filter but do not become entries of the walker.
  EXPECT_EQ(walker.GetEntries().size(), 3u);
  // The run attaches a scan to the filter, and the pointer is still set once the run has returned.
  EXPECT_NE(filter.m_scan, nullptr);
  // Without a scan attached the filter stops at once.
  CDirectoryFilter detached;
  EXPECT_FALSE(detached.shouldContinue());
}

TEST(ThreadedScan, CancelOpensNothing) {
  std::string root = sktest::MakeTempDir("cancel");
  mkdir((root + "/a").c_str(), 0755);
  CapturingDocs docs;
  ScopedProgramService shell(&ProgramServices::shell, &docs);
  // Replaces the dialog runner with one that wraps the real progress object in Cancelled and then
  // runs it without a window.
  ScopedProgramService runner(&ProgramServices::progressDialog, [](CProgressInfo* info, bool nav) {
    struct Cancelled : CProgressInfo {
      CProgressInfo* inner;
      explicit Cancelled(CProgressInfo* i) : inner(i) {}
      void StartWork() override {
        // The abort is raised before any work begins, so the outcome does not depend on how fast
        // the scan is.
        m_dialog->SetUserAborted(true);
        // The runner is given the wrapper, not the inner object, so the dialog pointer has to be
        // handed on before the inner work uses it.
        inner->m_dialog = m_dialog;
        inner->StartWork();
      }
    } cancelled(info);
    return RunProgressDialogWithoutWindow(&cancelled, nav);
  });
  AppUtils::OpenFolderRecursively(root, true);
  // An aborted scan must not open a sheet, not even with the folders it had found so far.
  EXPECT_EQ(docs.calls, 0);
}

TEST(ThreadedScan, FolderUseState) {
  struct Cache : SKImageCacheSeam {
    std::string GetThumbfileCacheFolderPath() override { return "/home/u/.cache/Skarda/Thumbs/"; }
  } cache;
  struct Ingest : SKIngestSeam {
    // rfind with position 0 can match only at the start, which makes this a prefix test:
    // "/media/card/DCIM" passes.
    bool IsBusyPath(const std::string& path) override { return path.rfind("/media/card", 0) == 0; }
  } ingest;
  SKSeams::SetImageCache(&cache);
  SKSeams::SetIngest(&ingest);
  // The path differs from the cache folder in letter case and lacks its final slash, and still
  // counts as the cache (1).
  EXPECT_EQ(AppUtils::GetFolderUseState("/home/u/.cache/skarda/THUMBS"), 1);
  EXPECT_EQ(AppUtils::GetFolderUseState("/home/u/.cache/Skarda/Thumbs/sub"), 1);
  EXPECT_EQ(AppUtils::GetFolderUseState("/media/card/DCIM"), 2);
  EXPECT_EQ(AppUtils::GetFolderUseState("/home/u/Pictures"), 0);
  // The seams point at locals of this test, so they are cleared before those go out of scope; a
  // later case would otherwise call into dead objects.
  SKSeams::SetImageCache(nullptr);
  SKSeams::SetIngest(nullptr);
}
