#!/usr/bin/env python3
"""The program's command line and start-up failures: --help and --version answer with text and
need no display, an unknown option is refused with a message, a desktop start without a display
ends with a message and an exit code (never an abort), an unreadable settings file is shown
with its own title, a start without the memory for the application context's thread ends with
101 and one that runs short of memory later with 1 and a message (at any point of start-up, with
allocations refused from the Nth on), a welcome window that cannot be made is reported and the
program keeps running, and a listing of the network interfaces that fails answers no interface."""
import json, os, resource, subprocess, sys, tempfile

import headless_app
from headless_app import App, check, finish

headless_app.BINARY, DATA, VERSION, FAIL_ALLOCATIONS = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
NO_DISPLAY = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run(*args, env=NO_DISPLAY, address_space=None, stall_is_none=False):
    """The program's end. With `stall_is_none`, a program still running after 30 s (a headless
    one exits by itself once it is ready, its input being empty) is stopped, and its code is None."""
    limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))) if address_space else None
    try:
        return subprocess.run([headless_app.BINARY, *args], capture_output=True, text=True, env=env, timeout=30,
                              stdin=subprocess.DEVNULL, preexec_fn=limit)
    except subprocess.TimeoutExpired as late:
        if not stall_is_none:
            raise
        out = late.stdout.decode() if isinstance(late.stdout, bytes) else (late.stdout or "")
        err = late.stderr.decode() if isinstance(late.stderr, bytes) else (late.stderr or "")
        return subprocess.CompletedProcess(late.cmd, None, out, err)


def ended_for_shortage(r):
    """Ended with 101 or 1 and the program's own message, not by an abort, a crash or a stall."""
    return r.returncode in (1, 101) and r.stderr.startswith("wrenfold: ") and "terminate called" not in r.stderr


def address_space_to_answer_version(env):
    """The smallest address-space limit (to 128 KiB) under which the program answers --version:
    by then it has mapped its libraries and everything it starts with, and nothing more."""
    low, high = 1 << 20, 16 << 30
    while high - low > 128 << 10:
        middle = (low + high) // 2
        if run("--version", env=env, address_space=middle).returncode == 0:
            high = middle
        else:
            low = middle
    return high


def lowest_free_descriptor(pid):
    used = {int(fd) for fd in os.listdir(f"/proc/{pid}/fd")}
    return next(fd for fd in range(len(used) + 1) if fd not in used)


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
    app.p.wait(5)
    # A recent-files list that cannot be written to such a settings file costs nothing but that
    # write: no line in the log either.
    app = App(f"{root}/run")
    app.call("Welcome", "remove_recent_file_entry_command", {"path": f"{root}/nowhere.wfx"})
    app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "RecentFilesChange", 30)
    check("Failed to persist the recent files" not in app.log_text(), "an unwritable recent-files list is not logged")
    app.p.kill()

    # The application context is built on a thread with an 8 MiB stack: without the room for that
    # stack the program ends with 101 and says why, before any window or log.
    enough = address_space_to_answer_version(env)
    r = run("--headless", env=env, address_space=enough + (2 << 20))
    check(r.returncode == 101 and r.stderr == "wrenfold: creating the application context failed: "
          "unable to create thread with 8MiB stack\n", f"no room for the context's thread: {r.returncode} {r.stderr!r}")
    # With more room the context is built and start-up runs short later (its worker threads, the
    # command reader, the settings file's write buffer, a task of the set-up): each limit ends
    # with 101 or 1 and a message, never an abort or a stall, until there is room enough to start
    # (and, its input being empty, to exit with 0).
    later = []
    for extra in range(3 << 20, 64 << 20, 1 << 20):
        r = run("--headless", env=env, address_space=enough + extra, stall_is_none=True)
        if r.returncode == 0:
            break
        check(ended_for_shortage(r),
              f"a shortage {extra >> 20} MiB past --version: {r.returncode} {r.stderr!r} {r.stdout[-200:]!r}")
        if r.returncode == 1:
            later.append(r.stderr)
    check(r.returncode == 0, f"the program starts with room enough: {r.returncode} {r.stderr!r}")
    check(any("worker threads" in e for e in later), f"some limits let the context thread start and failed later: {later}")

    # The same at every point of start-up, one after another: allocations refused from the Nth
    # one on (counted from main), as when the address space has run out for good. Every N ends
    # with 101 or 1 and a message until there are enough to start and exit with 0.
    refused = dict(env, LD_PRELOAD=FAIL_ALLOCATIONS)
    aborted, ends, started, n = [], set(), 0, 0
    while started < 5 and n < 100000:
        r = run("--headless", env=dict(refused, WF_FAIL_ALLOCATIONS_FROM=str(n)), stall_is_none=True)
        started = started + 1 if r.returncode == 0 else 0
        if r.returncode != 0 and not ended_for_shortage(r):
            aborted.append((n, r.returncode, r.stderr[-160:], r.stdout[-80:]))
        ends.add(r.stderr.partition(":")[2].partition(":")[0].strip() if r.returncode else "started")
        n += 7
    check(not aborted, f"{len(aborted)} of {n // 7} ends without the message, first ones: {aborted[:4]}")
    check({"started", "creating the application context failed", "the system has no memory or threads left"} <= ends,
          f"the points reached are those of every stage: {ends}")

    # A welcome window the shell cannot make: the error is shown, and the program keeps running
    # (a file opened from the system later finds it there) until it is asked to exit.
    app = App(f"{root}/no-window", env={"WF_HEADLESS_REFUSED_WINDOWS": "Welcome"})
    shown = [d.get("message") for d in app.dialogs()]
    check(len(shown) == 1 and shown[0].endswith(": Open window error: The window system refused the window Welcome"),
          f"the window error is shown: {shown}")
    check("Open window error" not in app.log_text(), "the window error is shown, not logged")
    check(app.seen(lambda r: r["kind"] == "ready") and app.p.poll() is None, "the program runs on without a window")
    show = f"{root}/Minimal.wfx"
    with open(f"{DATA}/v0_13_0_minimal.wfx", "rb") as source, open(show, "wb") as copy:
        copy.write(source.read())
    opened = app.call("Welcome", "new_window_with_file", {"file": show})
    windows = [r["label"] for r in app.seen(lambda r: r["kind"] == "window" and r["op"] == "create")]
    check(opened["ok"] and any(w.startswith("Document:") for w in windows), f"and opens a show afterwards: {opened} {windows}")
    exited = app.exit(0)
    check(exited["code"] == 0 and app.p.wait(10) == 0, f"it exits when asked, with 0: {exited}")

    # The interface listing fails when the program can open no descriptor more (its netlink
    # socket): the answer is no interface, not an error.
    app = App(f"{root}/interfaces")
    listed = app.call("Welcome", "get_available_hosting_interfaces")
    check(listed["ok"] and "lo" in [i["name"] for i in listed["value"]], f"the interfaces are listed: {listed}")
    kept = resource.prlimit(app.p.pid, resource.RLIMIT_NOFILE)
    resource.prlimit(app.p.pid, resource.RLIMIT_NOFILE, (lowest_free_descriptor(app.p.pid), kept[1]))
    none = app.call("Welcome", "get_available_hosting_interfaces")
    resource.prlimit(app.p.pid, resource.RLIMIT_NOFILE, kept)
    check(none["ok"] and none["value"] == [], f"a failed listing answers []: {none}")
    again = app.call("Welcome", "get_available_hosting_interfaces")
    check(again == {**listed, "id": again["id"]}, f"and the next listing finds them again: {again}")
    app.p.kill()

finish()
