// Skarda: the program hands over to the application shell at once.
#include "Source_GTK/Shell/SkardaShell.h"

int main(int argc, char** argv) { return SkardaShellMain(argc, argv); }
