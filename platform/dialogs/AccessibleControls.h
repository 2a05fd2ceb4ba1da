// AccessibleControls.h: how the dialogs and their controls present
// themselves on the accessibility bus where Qt's own interfaces fall short
// of the platform's: a dialog window is a dialog (not a plain pane), a
// check box is as large as its template rectangle and toggles as a click
// does, an up-down control is a spin button whose value and steps reach its
// buddy. Their actions (and the up-down's value) answer the caller at once
// and act after, from the event loop, as Qt's buttons do. Every other
// control keeps Qt's interface.
#pragma once

class QWidget;

namespace dlg {

// Installs the interfaces once for the process; later calls do nothing.
// Runs before the first dialog window is built, because Qt keeps the
// interface it made first for a widget.
void InstallAccessibleControls();

// Qt may make a widget's interface while the widget is still being built
// (a check box's caption is set in its base's constructor), before it can
// be told from a plain one: drops such an interface of a check box or an
// up-down control, so that the next query makes ours. Called once the
// control is built.
void RenewAccessibleInterface(QWidget *control);

} // namespace dlg
