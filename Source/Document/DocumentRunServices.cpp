#include "Document/DocumentRunServices.h"

#include "Document/CSKDoc.h"

void DocumentRunServices::PauseSpotlightSearchQuery(DocumentHandle* document) {
  if (document) ToDocument(document)->PauseSpotlightSearchQuery();
}

void DocumentRunServices::ResumeSpotlightSearchQuery(DocumentHandle* document) {
  if (document) ToDocument(document)->ResumeSpotlightSearchQuery();
}

void DocumentRunServices::FlushIPTCRecords(DocumentHandle* document) {
  if (document) ToDocument(document)->FlushIPTCRecords();
}
