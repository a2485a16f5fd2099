// Linked into the test programs that drive the keyboard focus or need a screen of a
// known size: their main starts an X server of their own even when run by hand.
extern "C" const int sk_test_program_wants_own_display = 1;
