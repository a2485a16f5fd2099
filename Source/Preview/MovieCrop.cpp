#include "Preview/MovieCrop.h"

bool MovieCropTool::Press(double x, double y, bool alt) {
  if (m_tool.CurrentTool() != 1 || !m_geometry().CropMayTake(x, y, alt)) return false;
  // A press in the picture is the crop tool's even when no drag starts.
  m_tool.Press(x, y, false, false);
  return true;
}

void MovieCropTool::NoteFrame() {
  KIVRect2D frame;
  m_bNeedsCropUpdate = m_host.HaveItem() && m_tool.ItemHasCrop() && !m_geometry().CropFrame(&frame);
}

void MovieCropTool::UpdateItemCrop() {
  m_tool.UpdateItemCrop();
  NoteFrame();
}

void MovieCropTool::Tick() {
  if (m_bNeedsCropUpdate) UpdateItemCrop();
}
