// What the foundation's background runs and its settings refresh ask of the open
// documents, answered by the documents themselves: a run over a sheet holds its live
// search still, and settings that change how metadata is read drop the cached IPTC.
// Each executable's start-up hands one over in its ProgramServices. Main thread only.
#pragma once

#include "Foundation/AppServiceSeams.h"

class DocumentRunServices : public SKDocumentSeam {
 public:
  void PauseSpotlightSearchQuery(DocumentHandle* document) override;
  void ResumeSpotlightSearchQuery(DocumentHandle* document) override;
  void FlushIPTCRecords(DocumentHandle* document) override;
};
