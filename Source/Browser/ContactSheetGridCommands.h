// The grid's commands that hand the selection, or the item the context menu opened
// on, to the document or to the installed command services: editors, Open With,
// droplets, the file manager, rename, copy, Save As, e-mail and upload. The widget
// keeps which item the menu opened on and forgets it after. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetGridModel.h"

class ContactSheetGridCommands {
 public:
  // `view` is the handle the command services take; none is owned.
  ContactSheetGridCommands(ContactSheetGridModel& grid, ContactSheetViewRef view,
                           ContactSheetCommandServices& services = GetContactSheetCommandServices())
      : m_grid(grid), m_view(view), m_services(services) {}

  // The item itself when it is not selected; kGridNoCell (the whole selection) when it is.
  uint32_t ContextTarget(uint32_t contextCell) const;

  // ---- The selection ----
  void EditSelected();
  void SendSelectedToDroplet(const std::string& dropletName);

  // ---- The context item (nothing for kGridNoCell) ----
  void EditItem(uint32_t contextCell);
  void EditSelectedAtContext(uint32_t contextCell);
  void RevealItem(uint32_t contextCell);
  void ShowMapOf(uint32_t contextCell);
  // False when the tag names no editor type (nothing opened).
  bool OpenItemWith(int tag, uint32_t contextCell);
  // The whole selection when the item is one of several selected, else the item.
  bool OpenPhotosWith(int tag, uint32_t contextCell, uint32_t selectedShown);
  void SendItemToDroplet(const std::string& dropletName, uint32_t contextCell);
  void SendPhotosToDroplet(const std::string& dropletName, uint32_t contextCell);
  // The services' command on the item, or on the selection when the item is selected.
  void RenameAtContext(uint32_t contextCell);
  void CopyAtContext(uint32_t contextCell);
  void SaveAsAtContext(uint32_t contextCell);
  void SendAsEmailAtContext(uint32_t contextCell);
  // `service` names the upload ("FTP", "" for the chosen one).
  void UploadAtContext(uint32_t contextCell, const char* service);

 private:
  bool IsSelected(uint32_t documentCell) const;
  ContactSheetCommandServices& Services() const { return m_services; }
  ContactSheetGridModel& m_grid;
  ContactSheetViewRef m_view;
  ContactSheetCommandServices& m_services;
};
