// Whether texts survive being written in one encoding and read back in another.
// Pure functions; any thread.
#pragma once

#include <string>

#include "Metadata/IPTCRec.h"

// True when `text` converted UTF-8 -> a -> b -> UTF-8 succeeds at every step and
// comes back byte for byte.
bool validateRoundTripEncoding(const std::string& a, const std::string& text, const std::string& b);
bool validateRoundTripLocationEncoding(const std::string& a, const IPTCLocation& location, const std::string& b);
bool validateRoundTripNameIDEncoding(const std::string& a, const PLUSNameIDPair& pair, const std::string& b);
bool validateRoundTripRegistryEncoding(const std::string& a, const IPTCImageRegistry& entry, const std::string& b);
bool validateRoundTripArtworkOrObjectEncoding(const std::string& a, const IPTCArtworkOrObject& entry,
                                              const std::string& b);
