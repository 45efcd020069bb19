// Error dialogs on a Linux desktop: the title and text shown by one of the
// desktop's own dialog programs (zenity, kdialog, xmessage), started without a
// shell and waited for, so that a launch failure is seen outside a terminal.
#pragma once

namespace quenlet {

// When a desktop session is present (DISPLAY or WAYLAND_DISPLAY set and not
// empty), shows a modal error dialog with the first dialog program found on
// PATH and returns once the user has closed it. Returns 1 when the program ran
// and exited with status 0; 0 when there is no desktop, no program, or it
// could not be started or failed. No other program is tried after a failure.
int ShowDesktopErrorDialog(const char* title, const char* text);

}  // namespace quenlet
