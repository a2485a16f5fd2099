// A second set-up step for the IPTC windows, run after the dialog kind's own: the
// news-agency forms add their custom-field part here.
#pragma once

class IPTCDialogWindow;

using IPTCDialogWindowExtension = void (*)(IPTCDialogWindow& window);
// Null removes it.
void SetIPTCDialogWindowExtension(IPTCDialogWindowExtension extension);
