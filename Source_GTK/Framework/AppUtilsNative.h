// The native half of the application services: the alert sound, the keyboard's
// modifier state and the application chooser over GTK. Main thread only.
#pragma once

#include <cstdint>

class AppNativeSeam;

// The native services (ProgramServices::native).
AppNativeSeam& SKAppUtilsNative();
// Starts following the keyboard's modifier state, so that other threads read a
// current snapshot; SKFrameworkInit calls it, later calls do nothing.
void SKFollowModifierKeys();

// The modifier word of AppUtils from a GDK modifier state: Ctrl is Command, Alt is
// Option, Ctrl and Alt together are also Control, Lock is Caps Lock.
uint16_t SKModifierWordFromGdkState(unsigned gdkState);
