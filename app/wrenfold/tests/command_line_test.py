#!/usr/bin/env python3
"""The program's command line and start-up failures: --help and --version answer with text and
need no display, an unknown option is refused with a message, a desktop start without a display
ends with a message and an exit code (never an abort), and an unreadable settings file is shown
with its own title."""
import json, os, subprocess, sys, tempfile

import headless_app
from headless_app import App, check, finish

headless_app.BINARY, DATA, VERSION = sys.argv[1], sys.argv[2], sys.argv[3]
NO_DISPLAY = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run(*args, env=NO_DISPLAY):
    return subprocess.run([headless_app.BINARY, *args], capture_output=True, text=True, env=env, timeout=30)


with tempfile.TemporaryDirectory(prefix="wf-cli-") as root:
    env = dict(NO_DISPLAY, XDG_STATE_HOME=f"{root}/state", XDG_CONFIG_HOME=f"{root}/config")
    for flag in ("--help", "-h"):
        r = run(flag, env=env)
        check(r.returncode == 0 and r.stdout.startswith("Usage: wrenfold") and "--version" in r.stdout and not r.stderr,
              f"{flag} answers with the usage: {r}")
    r = run("--version", env=env)
    check(r.returncode == 0 and r.stdout == f"wrenfold {VERSION}\n", f"--version: {r}")
    r = run("--bogus", f"{DATA}/v0_13_0_minimal.wfx", env=env)
    check(r.returncode == 2 and r.stderr.startswith("wrenfold: unknown option --bogus\nUsage: wrenfold"),
          f"an unknown option is refused: {r}")
    # Without a display the desktop program cannot start: a message and exit code 1, not an abort.
    r = run(f"{DATA}/v0_13_0_minimal.wfx", env=env)
    check(r.returncode == 1 and r.stderr.startswith("wrenfold: ") and "terminate called" not in r.stderr,
          f"no display: {r.returncode} {r.stderr!r}")

    # A settings file that is no JSON: the start-up says so under the settings title.
    folder = f"{root}/run/config/org.wrenfold.desktop"
    os.makedirs(folder)
    with open(f"{folder}/wrenfold-settings.json", "w") as f:
        f.write("{not json")
    app = App(f"{root}/run")
    shown = app.dialogs("Error: Could not read from settings on disk")
    check(len(shown) >= 1 and shown[0].get("messageKind") == "error", f"the settings error has its title: {app.dialogs()}")
    check(not app.dialogs("Unexpected error"), f"and is no unexpected error: {app.dialogs()}")
    app.p.kill()

finish()
