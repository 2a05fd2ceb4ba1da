// ModalState.h: which dialog runs modally now on this thread (the owner of
// the prompts and of the dialogs run from it).
#pragma once

namespace dlg {

class Dialog;

// The innermost dialog running DoModal on this thread, or null.
Dialog *CurrentModalDialog();

} // namespace dlg
