#!/usr/bin/env python3
"""Notes typed fast into a cue of the wrenfold program's script window, on its desktop shell under a
virtual display (run inside xvfb-run and dbus-run-session), then a click away at once: every key
reaches the cue's notes. WebKit queues a window's keys apart from its pointer events, so a page
still busy with the keys gets the click before the last of them; they used to land on the script.
Keys and pointer come from xdotool, the page is read through the accessibility tree (AT-SPI).

    typing_app_test.py WRENFOLD SHOW_FILE
"""
import json, os, shutil, subprocess, sys, tempfile, time

from atspi_desktop import EDITED, Checks, click, extents, frames, page_text, raise_window, run_program, text_of, wait_for, walk

WRENFOLD, SHOW = sys.argv[1:3]
TITLE = "Show.wfx"
NOTES = "house to half"
TYPED = " (Wagnerian) and then some more words"
check = Checks()


def window():
    shown = frames()
    return shown.get(TITLE) or shown.get(TITLE + EDITED)


def drive():
    wait_for("the script with its cues", lambda: "LX-1" in page_text(window()) or None, timeout=120)
    raise_window(TITLE)
    # The cue's body (the innermost node showing its notes): a click opens it on its notes field.
    body = wait_for("the cue's body", lambda: ([n for n in walk(window()) if NOTES in text_of(n) + n.name] or [None])[-1])
    click(body, TITLE)
    time.sleep(1.5)
    x, y, _, _ = extents(body)
    subprocess.run(["xdotool", "key", "End"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "8", TYPED], check=True)
    subprocess.run(["xdotool", "mousemove", str(x - 250), str(y + 300), "click", "1"], check=True)
    whole = NOTES + TYPED
    try:
        seen = wait_for("the notes typed", lambda: any(whole in text_of(n) for n in walk(window())) or None, timeout=15)
    except TimeoutError:
        seen = False
    shown = [text_of(n) for n in walk(window()) if NOTES in text_of(n)][-1:]
    check(seen is True, f"every key typed fast, then a click away, reaches the cue's notes ({shown})")


def main():
    root = tempfile.mkdtemp(prefix="wrenfold-typing-")
    show = f"{root}/{TITLE}"
    with open(SHOW) as f:
        data = json.load(f)
    user = data["showFile"]["userSettingsByUsername"][data["showFile"]["defaultUsername"]]
    user["viewSettings"]["showViewMode"] = "editMode"
    with open(show, "w") as f:
        json.dump(data, f)
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state")
    try:
        run_program([WRENFOLD, show], env, drive, check)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
