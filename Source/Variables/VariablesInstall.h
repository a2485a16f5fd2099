// Plugs the variables engine into the lower layers: the variable groups and the
// settings transfers of the sequence and the code replacements (the metadata code
// reaches the engine through the program services). Main thread, once at start-up,
// before any other thread expands; calling it again changes nothing.
#pragma once

struct PreferencesSequenceServices;

void VariablesInstall();

// The global sequence as the quick file loads it: the start-up hands it over as
// ProgramServices::preferencesSequence.
const PreferencesSequenceServices& VariablesPreferencesSequence();
