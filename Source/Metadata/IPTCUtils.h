// Everything of the IPTC record in one include.
#pragma once

#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCQWCustom.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCRoundTrip.h"
#include "Metadata/IPTCVocabulary.h"
