// AccessibleControls.h: how the dialogs and their controls present
// themselves on the accessibility bus where Qt's own interfaces fall short
// of the platform's: a dialog window is a dialog (not a plain pane), a
// check box is as large as its template rectangle and toggles as a click
// does, an up-down control is a spin button whose value and steps reach its
// buddy. Every other control keeps Qt's interface.
#pragma once

namespace dlg {

// Installs the interfaces once for the process; later calls do nothing.
// Runs before the first dialog window is built, because Qt keeps the
// interface it made first for a widget.
void InstallAccessibleControls();

} // namespace dlg
