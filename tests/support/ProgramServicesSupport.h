// A test's own program services: the grid's command services over the program's
// openers (or the runners given) and the program's favourites for documents, handed
// over while the object lives and the ones before it restored after. A case clears
// one opener part-way through Runners().
#pragma once

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/FavoritesViewData.h"
#include "Foundation/ProgramServices.h"
#include "Source_GTK/Shell/ProgramSheetCommands.h"

namespace sktest {

class ProgramServicesScope {
 public:
  explicit ProgramServicesScope(const ContactSheetCommandRunners& runners = ProgramSheetCommandRunners())
      : m_previous(GetProgramServices()), m_sheetCommands(runners) {
    ProgramServices services = m_previous;
    services.sheetCommands = &m_sheetCommands;
    services.multiFolderFavorites = &FavoritesViewData::DocumentsSeam();
    SetProgramServices(services);
  }
  ~ProgramServicesScope() { SetProgramServices(m_previous); }
  ProgramServicesScope(const ProgramServicesScope&) = delete;
  ProgramServicesScope& operator=(const ProgramServicesScope&) = delete;

  ContactSheetCommandServices& SheetCommands() { return m_sheetCommands; }
  ContactSheetCommandRunners& Runners() { return m_sheetCommands.Runners(); }

 private:
  ProgramServices m_previous;
  ContactSheetCommandServices m_sheetCommands;
};

}  // namespace sktest
