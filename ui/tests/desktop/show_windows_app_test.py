#!/usr/bin/env python3
"""A show's other windows in the wrenfold program on its desktop shell, under a virtual display
(run inside xvfb-run and dbus-run-session), driven through the accessibility tree that WebKitGTK
exposes (AT-SPI), real pointer clicks (xdotool) and liblo's oscsend. One program start for all:

- the settings dialog, opened from the native menu, opens the incoming OSC log window; a message
  sent by oscsend to the show's OSC server shows as a row there;
- a widget added from the widgets window's add-widget menu shows in that window;
- a category colour picked in the settings dialog (in GTK's colour chooser, by its custom
  editor) is the colour the script window then draws that category's cues in.

Screenshots of the log, widgets and script windows are kept in the folder of the third argument.

    show_windows_app_test.py WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
"""
import json, os, re, shutil, socket, subprocess, sys, tempfile, time

import pyatspi

from atspi_desktop import (Checks, activate, click, extents, find, in_window, menu_item, page_text, pixels_near, raise_window,
                           resize_window, run_program, screenshot, settled_screenshot, wait_for, window)

WRENFOLD, SHOW, SHOTS = sys.argv[1:4]
SCRIPT_TITLE = "Show.wfx"
WIDGETS_TITLE = "Show.wfx - Widgets"
LOG_TITLE = "OSC Log"
CHOOSER_TITLE = "Select Color"
# A colour far from the show's own category colours.
PICKED = "#3465a4"
check = Checks()


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_show(path, port):
    with open(SHOW) as f:
        show = json.load(f)
    # A server on loopback starts with the show without asking (nothing off this machine reaches it).
    show["backendData"]["networking"] = {"osc_server_socket": f"127.0.0.1:{port}", "osc_server_state": "Enabled"}
    data = show["showFile"]
    user = data["userSettingsByUsername"][data["defaultUsername"]]
    user["viewSettings"]["showViewMode"] = "editMode"
    user["widgetsWindowLayout"] = {"widgets": []}
    with open(path, "w") as f:
        json.dump(show, f)
    lighting = next(c for c in data["cueCategories"] if c["fullName"] == "Lighting")
    return lighting


def main():
    os.makedirs(SHOTS, exist_ok=True)
    root = tempfile.mkdtemp(prefix="wrenfold-show-windows-")
    port = free_udp_port()
    show = f"{root}/{SCRIPT_TITLE}"
    lighting = write_show(show, port)
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}  # the pages' tree is how we see them
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state")
    try:
        run_program([WRENFOLD, show], env, lambda: drive(port, lighting), check)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def drive(port, lighting):
    # The page draws the script once its show-model module is compiled, the slowest step on a
    # busy machine.
    wait_for("the script with its cues", lambda: "LX-1" in page_text(window(SCRIPT_TITLE)) or None, timeout=120)
    # The script's colours before any other window or dialog covers it.
    before, picked = script_pixels(f"{SHOTS}/script_window_before.png", lighting["color"], PICKED)
    check(before > 0, f"the script window draws the Lighting cues in their colour {lighting['color']} ({before} pixels)")
    check(picked == 0, f"nothing in the script is {PICKED} yet")

    # The settings dialog from the native menu; its Networking section opens the incoming log.
    activate(menu_item(SCRIPT_TITLE, "File", "Show File Settings"))
    dialog = in_window(SCRIPT_TITLE, "the settings dialog", lambda w: find(w, "dialog", contains="Settings"))
    click(find(dialog, "page tab", name="Networking"), SCRIPT_TITLE)
    incoming = in_window(SCRIPT_TITLE, "the Incoming button", lambda w: find(find(w, "dialog", contains="Settings"), "push button", name="Incoming"))
    click(incoming, SCRIPT_TITLE)
    wait_for("the incoming log window", lambda: window(LOG_TITLE))
    in_window(LOG_TITLE, "the empty log", lambda w: "No OSC messages received yet." in page_text(w) or None)
    subprocess.run(["oscsend", "127.0.0.1", str(port), "/desktop/hello", "si", "from xvfb", "7"], check=True)
    row = in_window(LOG_TITLE, "the message's row", lambda w: find(w, None, contains="/desktop/hello from xvfb, 7"), timeout=15)
    check(row is not None, "a message sent by oscsend shows as a row in the incoming log window")
    raise_window(LOG_TITLE)
    screenshot(f"{SHOTS}/osc_log_window.png")

    # A widget added in the widgets window, opened from the native Window menu.
    activate(menu_item(SCRIPT_TITLE, "Window", "Open Widgets Window"))
    add = in_window(WIDGETS_TITLE, "the add-widget button", lambda w: find(w, "push button", name="Add Widget"), timeout=90)
    in_window(WIDGETS_TITLE, "the empty layout's hint", lambda w: "Add a widget using the + button." in page_text(w) or None)
    # The window opens small (the add-widget list scrolls, its lower entries out of sight): it is
    # made large enough for the whole list and a widget.
    resize_window(WIDGETS_TITLE, 640, 480)
    wait_for("the widgets window's new size", lambda: tuple(extents(window(WIDGETS_TITLE)))[2:] == (640, 480), timeout=10)
    # A stopwatch, a go button over it and a clock over both, each at the area's corner.
    add_widget("Stopwatch")
    add_widget("Go Buttons", "Go Button")
    add_widget("Digital Clock")
    clock = in_window(WIDGETS_TITLE, "the clock widget", lambda w: re.search(r"\b\d\d\D\d\d\D\d\d\b", page_text(w)), timeout=15)
    clock = clock and clock.group(0)
    check(bool(clock), f"the digital clock added from the menu shows the time ({clock!r})")
    raise_window(WIDGETS_TITLE)
    screenshot(f"{SHOTS}/widgets_window.png")
    go_while_arranging()

    # A category colour picked in the native colour chooser, drawn by the script window.
    pick_colour(lighting, before)


def add_widget(entry, item=None):
    click(in_window(WIDGETS_TITLE, "the add-widget button", lambda w: find(w, "push button", name="Add Widget")), WIDGETS_TITLE)
    click(in_window(WIDGETS_TITLE, f"the {entry} entry", lambda w: find(w, "menu item", name=entry)), WIDGETS_TITLE)
    if item:
        click(in_window(WIDGETS_TITLE, f"the {item} entry", lambda w: find(w, "menu item", name=item)), WIDGETS_TITLE)
    wait_for("the add-widget list to close", lambda: find(window(WIDGETS_TITLE), "menu item", name="Stopwatch") is None or None, timeout=15)


def go_while_arranging():
    """While the widgets are arranged, a click on the Go (under the clock) brings it to the front
    and leaves the next click to the stopwatch's Start, which starts the timer at once."""
    go = in_window(WIDGETS_TITLE, "the Go button", lambda w: find(w, "push button", name="Go"))
    x, y, w, h = extents(go)
    clock = extents(in_window(WIDGETS_TITLE, "the clock", lambda w: find(w, "heading")))
    # The part of the Go right of the clock that lies over it.
    # Pressed as a hand presses: the page redraws the widgets while the button is held.
    subprocess.run(["xdotool", "mousemove", str((max(x, clock[0] + clock[2]) + x + w) // 2), str(y + h // 2), "mousedown", "1"], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)
    start = in_window(WIDGETS_TITLE, "the stopwatch's Start", lambda w: find(w, "push button", name="Start"))
    time.sleep(0.5)
    sx, sy, sw, sh = extents(start)
    subprocess.run(["xdotool", "mousemove", str(sx + sw // 2), str(sy + sh // 2), "click", "1"], check=True)
    enabled = lambda: start.getState().contains(pyatspi.STATE_ENABLED)  # noqa: E731
    try:
        started = wait_for("the stopwatch's Start disabled (its timer running)", lambda: not enabled() or None, timeout=10) is not None
    except TimeoutError:
        started = False
    screenshot(f"{SHOTS}/widgets_window_go_arranging.png")
    check(started, "after a click on the Go while the widgets are arranged, one click on the stopwatch's Start starts its timer")


def script_pixels(path, *colours):
    """Pixels of the script window's view in each of the colours, from one screenshot (cue bodies
    and page labels are drawn in their category's colour)."""
    raise_window(SCRIPT_TITLE)
    settled_screenshot(path)
    box = extents(window(SCRIPT_TITLE))
    return pixels_near(path, box, colours, distance=24)


def pick_colour(lighting, before):
    dialog = in_window(SCRIPT_TITLE, "the settings dialog", lambda w: find(w, "dialog", contains="Settings"))
    click(find(dialog, "page tab", name="Cue Categories"), SCRIPT_TITLE)
    picker = in_window(SCRIPT_TITLE, "the Lighting colour", lambda w: find(w, None, name="Colour of Lighting"))
    click(picker, SCRIPT_TITLE)
    # WebKitGTK answers a colour field with GTK's colour chooser, a dialog of the program.
    chooser = wait_for("the colour chooser", lambda: window(CHOOSER_TITLE), timeout=15)
    # Its custom editor takes the colour by its hexadecimal name, entered in its name field.
    click(find(chooser, "push button", name="Custom color"), CHOOSER_TITLE)
    name = wait_for("the colour name field", lambda: find(chooser, "text", name="Color Name"), timeout=10)
    name.queryEditableText().setTextContents(PICKED)
    name.queryAction().doAction(0)
    click(find(chooser, "push button", name="Select"), CHOOSER_TITLE)
    wait_for("the colour chooser to close", lambda: window(CHOOSER_TITLE) is None, timeout=10)
    click(in_window(SCRIPT_TITLE, "the close button", lambda w: find(w, "push button", name="Close settings")), SCRIPT_TITLE)
    wait_for("the settings dialog to close", lambda: find(window(SCRIPT_TITLE), "dialog", contains="Settings") is None or None)
    shot = f"{SHOTS}/script_window.png"
    after, old = wait_for("the picked colour in the script", lambda: (counts := script_pixels(shot, PICKED, lighting["color"]))[0] and counts,
                          timeout=15)
    check(after > 0, f"the script window draws the Lighting cues in the picked colour {PICKED} ({after} pixels)")
    check(old < before, f"and less in the old one ({old} pixels)")


if __name__ == "__main__":
    sys.exit(main())
