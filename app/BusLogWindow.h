// BusLogWindow.h: the Bus log window that F2 opens beside the main dialog:
// this session's device calls in columns (time, call, result), filtered by
// a text, the start-up scan's configuration reads hidden unless asked for,
// the selected call in full with its decode below; the log can be saved as
// text. The main dialog itself stays as its template.
#pragma once

class BusLog;
class QObject;

// Opens the window without making it modal, owned by the running main
// dialog (it closes with it); raises it when it is already open.
void ShowBusLogWindow(BusLog &log);

// F2 in the main dialog (or in the Bus log itself) opens the window. The
// returned filter lives as long as the application; delete it to stop.
QObject *InstallBusLogKey(BusLog &log);
