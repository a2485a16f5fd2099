// Plugs the variables engine into the lower layers: the preference groups' global
// sequence slots and the settings transfers of the sequence and the code
// replacements (the metadata code reaches the engine through the program services). Main thread, once at start-up, before
// any other thread expands; calling it again changes nothing.
#pragma once

void VariablesInstall();
