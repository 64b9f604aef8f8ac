"""What the desktop tests of the program share: finding its windows and the pages' elements in
the accessibility tree that WebKitGTK exposes (AT-SPI), pressing them with real pointer clicks
(xdotool), and reading pixels of screenshots (ImageMagick)."""
import json, os, re, subprocess, time

import numpy
import pyatspi


class Checks:
    """Named checks that are counted and printed as they are made."""

    def __init__(self):
        self.passed, self.failed = [], []

    def __call__(self, ok, what):
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        (self.passed if ok else self.failed).append(what)
        return ok

    def summary(self):
        print(f"{len(self.passed)} passed, {len(self.failed)} failed")
        return 1 if self.failed else 0


def wait_for(what, probe, timeout=30.0):
    """Polls `probe` until it answers something true; that answer, or a failure after `timeout`."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = probe()
        except Exception:  # the tree changes under us while pages load
            found = None
        if found:
            return found
        time.sleep(0.25)
    raise TimeoutError(what)


def holds_for(probe, seconds):
    """For a check that something does not happen: whether `probe` still answers true after
    `seconds`, tested all along (false as soon as it does not)."""
    end = time.time() + seconds
    while True:
        if not probe():
            return False
        if time.time() >= end:
            return True
        time.sleep(0.05)


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""


def application(pid=None):
    """The program on the accessibility bus; the one of process `pid` where several run."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "wrenfold" and (pid is None or app.get_process_id() == pid):
            return app
    return None


def frames(pid=None):
    app = application(pid)
    return {f.name: f for f in app if f is not None and f.getRoleName() in ("frame", "dialog", "alert", "file chooser")} if app else {}


def message_box(text, pid=None):
    """The native message box of the program that shows `text`, if one is open."""
    app = application(pid)
    for box in app or []:
        if box is not None and box.getRoleName() == "alert" and any(n.name == text for n in walk(box)):
            return box
    return None


def window(title, pid=None):
    """A window by its title, also while its show has unsaved changes."""
    shown = frames(pid)
    return shown.get(title) or shown.get(title + EDITED)


def in_window(title, what, lookup, timeout=30.0, pid=None):
    """An element of a window, looked up afresh until it is there: a window's tree is rebuilt
    while its page loads, and a node held from before then answers nothing."""
    return wait_for(what, lambda: lookup(window(title, pid)), timeout)


def menu_item(title, menu, item, pid=None):
    bar = in_window(title, "the menu bar", lambda w: find(w, "menu bar"), pid=pid)
    return find(find(bar, "menu", name=menu), "menu item", name=item)


def activate(node):
    """Runs a native menu item's action: it is chosen as by a click on it, without the menu having
    to be open. (The pages' elements take real clicks: their actions wait on the web process.)"""
    node.queryAction().doAction(0)


def page_text(frame):
    return "\n".join(t for t in (text_of(n) for n in walk(frame)) if t)


def find(root, role, name=None, contains=None):
    for n in walk(root):
        if role is not None and n.getRoleName() != role:
            continue
        # WebKit names a button by its shown text, upper case where the page's style says so.
        if name is not None and n.name.replace("\u200b", "").strip().casefold() != name.casefold():
            continue
        if contains is not None and contains not in (n.name + text_of(n)):
            continue
        return n
    return None


# What a window's title gains while its show has changes that are not saved.
EDITED = " - edited"


def x_windows(window_title, pid=None):
    """The X windows of that title, edited or not (of process `pid` only, when given)."""
    of_process = ["--pid", str(pid)] if pid else []
    return subprocess.run(["xdotool", "search", "--all", *of_process, "--name", f"^{re.escape(window_title)}({re.escape(EDITED)})?$"],
                          capture_output=True, text=True).stdout.split()


def stacking():
    """The named top-level windows, topmost first."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return [int(m.group(1), 16) for m in re.finditer(r"^\s*(0x[0-9a-f]+) \"", listing, re.M)]


def raise_window(window_title, pid=None):
    """The virtual display has no window manager: windows lie where they were made, one over the
    other, and the one to look at or click is raised first (until it lies over every other)."""
    raised = {int(w) for w in x_windows(window_title, pid)}
    for window in raised:
        subprocess.run(["xdotool", "windowraise", str(window)], check=True)
    wait_for(f"the window {window_title} on top", lambda: set(stacking()[:len(raised)]) == raised, timeout=10)


def resize_window(window_title, width, height):
    """Sets a window's size, as a user dragging its corner would."""
    for window in x_windows(window_title):
        subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], check=True)


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def settled_extents(node, timeout=10.0):
    """Where `node` lies once it has stopped moving: a menu grows out of its button and a dialog
    slides in, and a click aimed at where they were a frame ago misses on a slow machine."""
    last = [None]

    def at_rest():
        now = tuple(extents(node))
        alike, last[0] = now == last[0], now
        return alike and now[2] > 0 and now[3] > 0 and now

    return wait_for("an element at rest", at_rest, timeout)


def click(node, window_title, pid=None):
    """A pointer click on the middle of `node`, its window raised first."""
    raise_window(window_title, pid)
    x, y, w, h = settled_extents(node)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)


def settled_screenshot(path, timeout=15.0):
    """A screenshot once the screen is at rest: two shots in a row alike (a window just raised
    or resized draws itself anew over a frame or two)."""
    last = [None]

    def at_rest():
        now = subprocess.run(["import", "-window", "root", "rgb:-"], capture_output=True, check=True).stdout
        alike, last[0] = now == last[0], now
        return alike

    wait_for("the screen at rest", at_rest, timeout)
    screenshot(path)


def brightness_at(path, x, y):
    """The mean of the red, green and blue values of one pixel of a PNG."""
    out = subprocess.run(["convert", path, "-format", f"%[fx:int(255*(r+g+b)/3)]", "-crop", f"1x1+{x}+{y}", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return int(out.strip())


def pixels_of(path, box):
    """The pixels of the box (x, y, width, height) of a PNG, as raw RGB bytes."""
    x, y, w, h = box
    return subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def pixels_near(path, box, colours, distance=40):
    """How many pixels of the box (x, y, width, height) of a PNG lie within `distance` (per channel)
    of each of the colours "#rrggbb", from one read of the picture. (ImageMagick's text listing of
    a window's pixels, parsed here, took half a minute of CPU a window: a line per pixel.)"""
    rgb = numpy.frombuffer(pixels_of(path, box), dtype=numpy.uint8).reshape(-1, 3).astype(numpy.int16)
    counts = []
    for colour in colours:
        want = numpy.array([int(colour[i:i + 2], 16) for i in (1, 3, 5)], dtype=numpy.int16)
        counts.append(int((numpy.abs(rgb - want) <= distance).all(axis=1).sum()))
    return counts


def run_program(argv, env, drive, check):
    """Starts the program, runs `drive` against it (a wait that runs out is a failed check) and
    stops it again."""
    app = subprocess.Popen(argv, env=env)
    try:
        drive()
    except TimeoutError as timeout:
        check(False, f"timed out waiting for {timeout}")
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()


class Program:
    """One running program: its windows are looked up among its own process's only."""

    def __init__(self, argv, env):
        self.process = subprocess.Popen(argv, env=env)
        self.pid = self.process.pid

    def window(self, title):
        return window(title, self.pid)

    def find_in(self, title, what, lookup, timeout=30.0):
        return in_window(title, what, lookup, timeout, pid=self.pid)

    def click(self, node, title):
        click(node, title, self.pid)

    def type_into(self, node, title, text):
        """Types `text` into a page's field in place of what it holds, with real key presses, and
        waits until the field holds it: a busy page takes the keys after the click, and a click
        made at once (a dialog's button) would come before the last of them."""
        self.click(node, title)
        wait_for("the field to take the focus", lambda: node.getState().contains(pyatspi.STATE_FOCUSED), timeout=15)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        wait_for(f"the field to hold {text!r}", lambda: text_of(node) == text, timeout=15)

    def menu(self, title, menu, item):
        activate(menu_item(title, menu, item, self.pid))

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def edit_mode_show(show_file, path, pdf=None):
    """Writes a copy of the show at `show_file` to `path`, in edit mode and with the script `pdf`
    (a base64 text) when given, and answers the copy's data."""
    with open(show_file) as f:
        data = json.load(f)
    user = data["showFile"]["userSettingsByUsername"][data["showFile"]["defaultUsername"]]
    user["viewSettings"]["showViewMode"] = "editMode"
    if pdf is not None:
        data["pdf"] = pdf
    with open(path, "w") as f:
        json.dump(data, f)
    return data


def program_env(root):
    """The program's environment: the pages' accessibility tree on, settings and state in `root`."""
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state")
    return env
