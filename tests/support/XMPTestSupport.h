// Names of XMP properties as the toolkit composes them.
#pragma once

#include <string>

#include "Metadata/XMPToolkit.h"

namespace sktest {

// The property's name qualified by its namespace's prefix.
inline std::string QualifiedName(const char* ns, const char* name) { return XMPComposeQualifiedName(ns, name); }

}  // namespace sktest
