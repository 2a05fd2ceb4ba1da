"""bus_check.py: drives the running console over the AT-SPI bus, as a screen
reader or a test driver does, and checks what it finds (run by test-bus).

The main dialog is a dialog; check box 1017 "reset before every loop" has
its template size, and its Toggle changes what the FIFO write loop does
(the trace counts the card resets); button 1106 "Current Loop" tells the
loop number in its description after a run. A Toggle whose handler raises
a prompt (the loop counter is bad) answers the caller at once: the prompt
is up while the caller goes on, and is dismissed from the bus.
"""
import sys
import time

import pyatspi

TRACE = sys.argv[1]
failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else "  (" + detail + ")"))
    if not ok:
        failures.append(what)


def find_app(name):
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    sys.exit("no application named " + name + " on the bus")


def find(root, role, name):
    stack = [root]
    while stack:
        acc = stack.pop()
        if acc is None:
            continue
        if acc.getRoleName() == role and acc.name == name:
            return acc
        stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
    sys.exit("no " + role + " named " + repr(name))


def do(acc, action):
    actions = acc.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        sys.exit(repr(acc.name) + " offers " + repr(names) + ", not " + action)
    actions.doAction(names.index(action))


def set_text(acc, text):
    acc.queryEditableText().setTextContents(text)


def trace_count(function):
    with open(TRACE) as trace:
        return sum(1 for line in trace if " " + function + "(" in line)


def wait_for(condition, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


app = find_app("mastertest")
dialog = find(app, "dialog", "Dalvo")
check("the main dialog is a dialog named Dalvo", dialog is not None)

box = find(dialog, "check box", "reset before every loop")
extents = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
check("check box 1017 is 20 x 19 pixels", (extents.width, extents.height) == (20, 19),
      "%d x %d" % (extents.width, extents.height))

set_text(find(dialog, "text", "ms/loop"), "1")
set_text(find(dialog, "text", "Loop Counter"), "3")
do(box, "Toggle")
check("Toggle ticks the box", wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED)))

resets_before = trace_count("PlxPciBoardReset")
writes_before = trace_count("VizuvaduridEmitterFIFOWrite")
do(find(dialog, "push button", "Dalvo FIFO write"), "Press")
check("the run makes its three writes",
      wait_for(lambda: trace_count("VizuvaduridEmitterFIFOWrite") == writes_before + 3))
check("the box ticked from the bus resets the card before every loop",
      trace_count("PlxPciBoardReset") == resets_before + 3,
      "%d resets" % (trace_count("PlxPciBoardReset") - resets_before))

loop = find(dialog, "push button", "Current Loop")
check("button 1106 tells the loop number", wait_for(lambda: loop.description == "3"), repr(loop.description))

do(box, "Toggle")
check("a second Toggle clears the box", wait_for(lambda: not box.getState().contains(pyatspi.STATE_CHECKED)))
resets_before = trace_count("PlxPciBoardReset")
writes_before = trace_count("VizuvaduridEmitterFIFOWrite")
do(find(dialog, "push button", "Dalvo FIFO write"), "Press")
wait_for(lambda: trace_count("VizuvaduridEmitterFIFOWrite") == writes_before + 3)
check("the box cleared from the bus stops the resets", trace_count("PlxPciBoardReset") == resets_before,
      "%d resets" % (trace_count("PlxPciBoardReset") - resets_before))

# The handler of the box reads every field: with the loop counter bad it
# raises its prompt. The Toggle must answer before the prompt is dismissed
# (otherwise the call waits for the bus's whole timeout and fails).
set_text(find(dialog, "text", "Loop Counter"), "x")
started = time.monotonic()
do(box, "Toggle")
answered = time.monotonic() - started
check("a Toggle that raises a prompt answers at once", answered < 5, "%.1f s" % answered)


def prompt():
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == "mastertest":
            return window
    return None


check("its prompt is up after the answer", wait_for(lambda: prompt() is not None))
if prompt() is not None:
    do(find(prompt(), "push button", "OK"), "Press")
    check("the prompt is dismissed from the bus", wait_for(lambda: prompt() is None))

sys.exit(1 if failures else 0)
