#!/usr/bin/env python3
"""Quitting and closing with the keyboard in the wrenfold program on its desktop shell, under a
virtual display (run inside xvfb-run and dbus-run-session): real key presses (xdotool) in the
windows that have no menu bar of their own, read back through the accessibility tree that
WebKitGTK exposes (AT-SPI). No menu bar holds Quit, so the pages forward Ctrl+Q, and the windows
without a bar forward Ctrl+W.

- Ctrl+W closes the acknowledgements window, and no other;
- Ctrl+Q in the documentation window, and in the script window, asks the show's question for
  quitting in performance mode; Cancel keeps everything open;
- Ctrl+W in the script window asks the closing question; Close closes the show, while the
  documentation window stays;
- Ctrl+Q in that leftover documentation window, with no show open, ends the program with 0.

    quit_app_test.py WRENFOLD SHOW_FILE
"""
import json, os, shutil, subprocess, sys, tempfile

from atspi_desktop import Checks, Program, extents, find, holds_for, message_box, page_text, raise_window, wait_for

WRENFOLD, SHOW = sys.argv[1:3]
SCRIPT_TITLE = "Show.wfx"
DOCS_TITLE = "Documentation"
ACKS_TITLE = "Wrenfold - Acknowledgements & Legal"
QUIT_QUESTION = "Show is currently in Performance Mode. Are you sure you want to quit?"
CLOSE_QUESTION = "Show is currently in Performance Mode. Are you sure you want to close this window?"
# How long the program may take to end once it agreed to: at rest well under a second.
EXIT_PATIENCE = 120
check = Checks()


def main():
    root = tempfile.mkdtemp(prefix="wrenfold-quit-")
    show_path = f"{root}/{SCRIPT_TITLE}"
    with open(SHOW) as f:
        show = json.load(f)
    # Saved and in performance mode: quitting and closing ask the performance-mode question alone.
    show["backendData"]["networking"] = {"osc_server_socket": "127.0.0.1:9000", "osc_server_state": "Disabled"}
    data = show["showFile"]
    data["userSettingsByUsername"][data["defaultUsername"]]["viewSettings"]["showViewMode"] = "performanceMode"
    with open(show_path, "w") as f:
        json.dump(show, f)
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state")
    program = Program([WRENFOLD, show_path], env)
    try:
        drive(program)
    except TimeoutError as timeout:
        check(False, f"timed out waiting for {timeout}")
    finally:
        if program.process.poll() is None:
            program.stop()
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def press(program, title, keys):
    """A key press in a window's page: the window raised and its page clicked first, so that the
    page has the keyboard (a click on the middle of its content, where these pages show text)."""
    raise_window(title, program.pid)
    x, y, w, h = extents(program.window(title))
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    subprocess.run(["xdotool", "key", keys], check=True)


def question(program, text):
    """The native question of the program that asks `text`, once it shows (the tree names a
    message box by its kind, not its title)."""
    return wait_for(f"the question {text!r}", lambda: message_box(text, program.pid), timeout=60)


def answer(box, button):
    find(box, "push button", name=button).queryAction().doAction(0)


def drive(program):
    wait_for("the script with its cues", lambda: "LX-1" in page_text(program.window(SCRIPT_TITLE)) or None, timeout=120)

    # The two windows of the Help menu; neither has a menu bar.
    program.menu(SCRIPT_TITLE, "Help", "Open Documentation")
    program.find_in(DOCS_TITLE, "the documentation page", lambda w: page_text(w) or None, timeout=60)
    program.menu(SCRIPT_TITLE, "Help", "Acknowledgements and Legal")
    program.find_in(ACKS_TITLE, "the acknowledgements page", lambda w: page_text(w) or None, timeout=60)
    press(program, ACKS_TITLE, "ctrl+w")
    closed = wait_for("the acknowledgements window to close", lambda: program.window(ACKS_TITLE) is None, timeout=60)
    check(closed and program.window(DOCS_TITLE) is not None and program.window(SCRIPT_TITLE) is not None,
          "Ctrl+W closes the acknowledgements window, and no other")

    # Quitting asks, from a window without a bar and from the script window; Cancel keeps all.
    for title in (DOCS_TITLE, SCRIPT_TITLE):
        press(program, title, "ctrl+q")
        box = question(program, QUIT_QUESTION)
        check(find(box, "push button", name="Quit") is not None, f"Ctrl+Q in {title} asks whether to quit in performance mode")
        answer(box, "Cancel")
        wait_for("the question to close", lambda: message_box(QUIT_QUESTION, program.pid) is None)
        check(holds_for(lambda: program.process.poll() is None and program.window(SCRIPT_TITLE) is not None, 2),
              f"Cancel keeps the program and its windows ({title})")

    # Closing the show leaves the documentation window, which quits the program on its own.
    press(program, SCRIPT_TITLE, "ctrl+w")
    answer(question(program, CLOSE_QUESTION), "Close")
    wait_for("the script window to close", lambda: program.window(SCRIPT_TITLE) is None, timeout=60)
    check(program.process.poll() is None and program.window(DOCS_TITLE) is not None,
          "closing the show leaves the documentation window open")
    press(program, DOCS_TITLE, "ctrl+q")
    try:
        code = program.process.wait(EXIT_PATIENCE)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, f"Ctrl+Q in the leftover documentation window ends the program with 0 ({code})")


if __name__ == "__main__":
    sys.exit(main())
