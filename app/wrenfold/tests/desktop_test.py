#!/usr/bin/env python3
"""The desktop program on a virtual X server (run under xvfb-run): the welcome window's title and
size limits, one script window per show argument in argument order, and the log file's line
layout and rotation over seven starts, as xdotool, xwininfo and xprop see them."""
import json, os, re, shutil, subprocess, sys, tempfile, time

BINARY, DATA = sys.argv[1], sys.argv[2]
FAILURES = []
KEPT_ROTATED_LOGS = 5
LINE = re.compile(r"^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[(TRACE|DEBUG|INFO|WARN|ERROR)\]\[[^\]\[]+\] ")


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)


def tool(*argv):
    return subprocess.run(argv, capture_output=True, text=True).stdout


def visible_windows():
    """(id, title, width, height, min width, min height) of every mapped window with a name, oldest
    first. GDK's own leader window carries the program's name too, but is never mapped."""
    found = []
    for wid in sorted(int(w) for w in tool("xdotool", "search", "--onlyvisible", "--name", ".").split()):
        title = tool("xdotool", "getwindowname", str(wid)).rstrip("\n")
        info = tool("xwininfo", "-id", str(wid))
        width = int(re.search(r"Width: (\d+)", info).group(1))
        height = int(re.search(r"Height: (\d+)", info).group(1))
        hints = re.search(r"minimum size: (\d+) by (\d+)", tool("xprop", "-id", str(wid), "WM_NORMAL_HINTS"))
        found.append((wid, title, width, height, *(map(int, hints.groups()) if hints else (0, 0))))
    return found


def start(root, *args, count=1, title=None):
    """Starts the program and waits for `count` visible windows, and for one titled `title` when
    given (a show's window is shown as "New File" until its show has loaded)."""
    env = dict(os.environ, XDG_STATE_HOME=f"{root}/state", XDG_CONFIG_HOME=f"{root}/config")
    p = subprocess.Popen([BINARY, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 30
    windows = []
    while time.time() < end and (len(windows) < count or (title and all(w[1] != title for w in windows))):
        time.sleep(0.2)
        windows = visible_windows()
    return p, windows


def stop(p):
    p.terminate()
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


root = tempfile.mkdtemp(prefix="wf-desktop-")
try:
    p, windows = start(root)
    check(len(windows) == 1, f"one window without arguments: {windows}")
    if windows:
        _, title, width, height, min_w, min_h = windows[0]
        check(title == "Wrenfold", f"the welcome window is titled Wrenfold: {title!r}")
        check((min_w, min_h) == (850, 540), f"its minimum size is 850x540: {min_w}x{min_h}")
        check(width >= 850 and height >= 540, f"it is at least its minimum size: {width}x{height}")
    stop(p)

    shows = f"{root}/shows"
    os.makedirs(shows)
    order = ["zeta", "alpha", "mid"]
    for name in order:
        shutil.copy(f"{DATA}/v0_13_0_minimal.wfx", f"{shows}/{name}.wfx")
    p, windows = start(root, *(f"{shows}/{n}.wfx" for n in order), count=len(order))
    titles = [f"{n}.wfx" for n in order]
    scripts = [w for w in windows if w[1] in titles]
    check([w[1] for w in scripts] == titles, f"one script window per show, in argument order: {windows}")
    check(all((w[4], w[5]) == (800, 500) and w[2] >= 800 and w[3] >= 500 for w in scripts),
          f"script windows keep their minimum size of 800x500: {scripts}")
    check(not any(w[1] == "Wrenfold" for w in windows), "no welcome window beside the script windows")
    stop(p)

    # A stored place on a monitor that is gone: the window comes back onto the screen, at its size.
    with open(f"{DATA}/v0_13_0_full.wfx", encoding="utf-8") as f:
        wfx = json.load(f)
    user = wfx["showFile"]["userSettingsByUsername"][wfx["showFile"]["defaultUsername"]]
    user["viewSettings"]["documentWindowStates"] = {"Pdf": {"x": -5000, "y": 4000, "width": 900, "height": 600, "isOpen": True}}
    with open(f"{shows}/offscreen.wfx", "w", encoding="utf-8") as f:
        json.dump(wfx, f)
    p, windows = start(root, f"{shows}/offscreen.wfx", title="offscreen.wfx")
    placed = [w for w in windows if w[1] == "offscreen.wfx"]
    screen_w, screen_h = map(int, tool("xdotool", "getdisplaygeometry").split())
    if placed:
        info = tool("xwininfo", "-id", str(placed[0][0]))
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        on_screen = min(x + 900, screen_w) - max(x, 0) >= 64 and min(y + 600, screen_h) - max(y, 0) >= 64
        check(on_screen and placed[0][2:4] == (900, 600), f"an off-screen place comes back on the screen: {x},{y} {placed[0]}")
    else:
        check(False, f"the off-screen show opened: {windows}")
    stop(p)

    # Seven starts in all: every start that logged begins a fresh file; only the newest rotated files stay.
    for _ in range(4):
        p, _ = start(root, f"{shows}/alpha.wfx")
        stop(p)
    folder = f"{root}/state/org.wrenfold.desktop"
    files = sorted(os.listdir(folder))
    rotated = [f for f in files if f != "wrenfold.log"]
    check("wrenfold.log" in files, f"the current log file exists: {files}")
    check(len(rotated) == KEPT_ROTATED_LOGS and all(re.fullmatch(r"wrenfold_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.log", f)
                                                    for f in rotated), f"seven starts keep five rotated files: {files}")
    with open(f"{folder}/wrenfold.log", encoding="utf-8") as f:
        lines = f.read().splitlines()
    check(lines and all(LINE.match(l) for l in lines), f"every log line has the layout: {lines[:5]}")
    check(any(l.endswith(f"[INFO][app_lib] Opening File {shows}/alpha.wfx") for l in lines), f"the opening is logged: {lines[:5]}")
finally:
    shutil.rmtree(root, ignore_errors=True)

if FAILURES:
    sys.exit(f"{len(FAILURES)} desktop checks failed")
print("desktop checks passed")
