// The fixture of the shell tests that open real browser windows: the application
// object over a document controller, the browser behind the shell's seam, and the
// image cache asking the controller for its documents.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "tests/support/GtkTestSupport.h"

namespace sktest {

class ControllerDocuments : public CSKDocCacheDocuments {
 public:
  explicit ControllerDocuments(CSKDocumentController& controller) : m_controller(controller) {}
  void GetDocuments(std::vector<CSKDoc*>& out) override { out = m_controller.Documents(); }

 private:
  CSKDocumentController& m_controller;
};

class ShellBrowserFixture : public ::testing::Test, public GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    SKCacheSetDocuments(&documents);
    InstallShellBrowserAdapter();
  }
  void TearDown() override {
    CloseAllWindows();
    UninstallShellBrowserAdapter();
    SKCacheSetDocuments(nullptr);
    SKCache::ShutdownCache();
  }
  // Closes every browser window and lets the main loop finish with them.
  static void CloseAllWindows() {
    ContactSheetWindowController::closeAllWindows();
    ContactSheetWindowController::deleteClosedControllers();
    PumpEvents();
  }

  CSKDocumentController controller;
  VORIzu app{controller};
  ControllerDocuments documents{controller};
};

}  // namespace sktest
