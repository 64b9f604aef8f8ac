#!/usr/bin/env python3
"""The desktop program on a virtual X server (run under xvfb-run): the welcome window's title and
size limits, one script window per show argument in argument order, the log file's line
layout and rotation over seven starts, as xdotool, xwininfo and xprop see them, and a show's
fractions kept under a German locale, read over OSC and saved from the window, with the OSC
server's socket the program's alone (no web process of its window holds a copy, which would keep
the port from the next program that opens the show).

Every wait polls for its state until a generous deadline: beside busy loops on two cores a start
of the program took many times its time at rest."""
import json, os, re, shutil, socket, subprocess, sys, tempfile, time

BINARY, DATA, OSC_CLIENT = sys.argv[1], sys.argv[2], sys.argv[3]
FAILURES = []
# How long the program may take to show a window, answer over OSC or save: at rest a second or
# two, but on a loaded machine the whole test once took 169 s.
PATIENCE = 300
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


def start(root, *args, count=1, title=None, locale=None):
    """Starts the program and waits for `count` visible windows, and for one titled `title` when
    given (a show's window is shown as "New File" until its show has loaded)."""
    env = dict(os.environ, XDG_STATE_HOME=f"{root}/state", XDG_CONFIG_HOME=f"{root}/config")
    if locale:
        env["LC_ALL"] = locale
    p = subprocess.Popen([BINARY, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + PATIENCE
    windows = []
    while time.time() < end and p.poll() is None and (len(windows) < count or (title and all(w[1] != title for w in windows))):
        time.sleep(0.2)
        windows = visible_windows()
    check(p.poll() is None, f"the program runs: {args} ended with {p.poll()}")
    return p, windows


def stop(p):
    p.terminate()
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def osc(port, replies, *message):
    """One message to the program's OSC server from python3-liblo; the answers as JSON records
    (none when the client itself did not finish in time, as on a starved machine)."""
    try:
        out = subprocess.run(["/usr/bin/python3", OSC_CLIENT, "127.0.0.1", str(port), str(replies), *message],
                             capture_output=True, text=True, timeout=60).stdout
    except subprocess.TimeoutExpired:
        return []
    return [json.loads(line) for line in out.splitlines()]


def udp_port_holders(port):
    """The processes holding a copy of the UDP socket bound to 127.0.0.1:`port`, by process id."""
    inodes = set()
    with open("/proc/net/udp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == f"0100007F:{port:04X}":
                inodes.add(f"socket:[{fields[9]}]")
    holders = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.readlink(f"/proc/{pid}/fd/{fd}") in inodes:
                    holders.add(int(pid))
        except OSError:  # gone meanwhile, or not ours to look at
            continue
    return holders


def saved_by_the_window(p, path, port):
    """Asks the script window to save over OSC until the file is written anew (the save replaces
    the file, so its inode changes); its bytes, or None. The OSC server answers before the page
    has loaded, and a behaviour that reaches no page yet is not kept, so the request is repeated
    (a second save of the same show writes the same bytes)."""
    before = os.stat(path).st_ino
    end = time.time() + PATIENCE
    while time.time() < end and p.poll() is None:
        osc(port, 0, "/wrenfold/save")
        for _ in range(10):
            time.sleep(0.2)
            if os.stat(path).st_ino != before:
                # Each save replaces the file whole: a repeated request still under way writes
                # the same bytes again, and what is read is always one whole save.
                with open(path, "rb") as f:
                    return f.read()
    return None


def fractions_under_a_german_locale(root):
    """A German user's program (decimal comma in LC_NUMERIC) reads and writes a show's
    fractional positions as they are: a cue read over OSC keeps x 120.5 and saving the
    untouched show writes the file it opened, byte for byte. The file is first saved once
    under the C locale, so that it is in the form the program writes. Both are the window's
    first saves, asked for as soon as its OSC server answers: an untouched window writes
    nothing to the show as it opens."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    with open(f"{DATA}/v0_13_0_full.wfx", encoding="utf-8") as f:
        wfx = json.load(f)
    wfx["backendData"] = {"networking": {"osc_server_socket": f"127.0.0.1:{port}", "osc_server_state": "Enabled"}}
    path = f"{root}/shows/fractions.wfx"
    with open(path, "w", encoding="utf-8") as f:
        json.dump(wfx, f)

    def cue_read(p):
        """The cue as the OSC server answers it, once it answers (the server opens once the show
        has been read and its window made), or None."""
        end = time.time() + PATIENCE
        while time.time() < end and p.poll() is None:
            replies = osc(port, 1, "/wrenfold/cue/id/0190a1b2-0000-7000-8000-000000000011/get")
            if replies:
                return json.loads(replies[0]["args"][0])
            time.sleep(0.3)
        return None

    p, _ = start(root, path, title="fractions.wfx", locale="C.UTF-8")
    check(cue_read(p) is not None, "the show's OSC server answers")
    holders = udp_port_holders(port)
    check(holders == {p.pid}, f"the OSC server's socket is the program's alone ({p.pid}): held by {holders}")
    opened = saved_by_the_window(p, path, port)
    stop(p)
    check(opened is not None and b'"x":120.5' in opened, f"the show is saved in the program's form: {opened and opened[:300]}")
    if opened is None:
        return
    check(json.loads(opened)["pdf"] == wfx["pdf"], "the window's first save keeps the show's script")
    p, _ = start(root, path, title="fractions.wfx", locale="de_DE.UTF-8")
    cue = cue_read(p)
    position = cue and cue.get("cueDestination", {}).get("pagePosition")
    check(position == {"x": 120.5, "y": 40.0, "page": 1}, f"the cue read over OSC keeps its fraction: {cue}")
    saved = saved_by_the_window(p, path, port)
    stop(p)
    check(saved == opened, "saving the untouched show under de_DE.UTF-8 writes the file it opened")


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
    check(any(l.endswith(f"[INFO][app_lib] Opening File file://{shows}/alpha.wfx") for l in lines), f"the opening is logged: {lines[:5]}")

    fractions_under_a_german_locale(root)
finally:
    shutil.rmtree(root, ignore_errors=True)

if FAILURES:
    sys.exit(f"{len(FAILURES)} desktop checks failed")
print("desktop checks passed")
