// The program's grid commands are wired in one place: every command of the grid's
// services has an opener there, so none of them is a silent no-op in the running
// program (a command added to the services without one fails here, by name).
#include <gtest/gtest.h>

#include <string>

#include "Browser/ContactSheetCommandServices.h"
#include "Source_GTK/Shell/ProgramSheetCommands.h"

namespace {

TEST(ProgramSheetCommandsTest, EveryGridCommandHasAnOpener) {
  const ContactSheetCommandRunners runners = ProgramSheetCommandRunners();
  for (int tool = 0; tool < static_cast<int>(SheetTool::Count); ++tool)
    EXPECT_NE(runners[static_cast<SheetTool>(tool)], nullptr) << "SheetTool " << tool;
  for (int command = 0; command < static_cast<int>(SheetCellCommand::Count); ++command)
    EXPECT_NE(runners[static_cast<SheetCellCommand>(command)], nullptr) << "SheetCellCommand " << command;
  EXPECT_NE(runners.fileUpload, nullptr);
  EXPECT_NE(runners.iptcInfo, nullptr);
  EXPECT_NE(runners.preview, nullptr);
  EXPECT_NE(runners.slideshow, nullptr);
  EXPECT_NE(runners.customSort, nullptr);
  EXPECT_NE(runners.editorCode, nullptr);
}

// A copy with one opener cleared leaves the program's own intact, and the services
// made over the copy log that command instead of running it.
TEST(ProgramSheetCommandsTest, AClearedOpenerIsThatCopysOnly) {
  ContactSheetCommandServices services(ProgramSheetCommandRunners());
  services.Runners()[SheetCellCommand::SavePhotosAs] = nullptr;
  EXPECT_EQ(services.Runners()[SheetCellCommand::SavePhotosAs], nullptr);
  EXPECT_NE(ProgramSheetCommandRunners()[SheetCellCommand::SavePhotosAs], nullptr);
  // With the opener still there this would open Save As over no sheet.
  services.SavePhotosAs(nullptr, 0xFFFFFFFFu);
}

}  // namespace
