#!/usr/bin/env python3
"""Two wrenfold programs on one machine in one collaboration session, each on its desktop shell
under one virtual display (run inside xvfb-run and dbus-run-session), driven as two people would
drive them: through the accessibility tree that WebKitGTK exposes (AT-SPI), real pointer clicks
and real key presses (xdotool). Each program is told apart by its process.

- the host opens a show and chooses "Connect to Collaboration Server" in its File menu; its
  collaboration window hosts the show and says where others join;
- the other program starts at its welcome window, chooses "Join Collaboration Session" and joins
  at that address and port with a name of its own; its script window then shows the host's show;
- the host's window counts the client and both names;
- each renames a cue category in its settings dialog, and each sees the other's name there;
- the host saves from its File menu, and the saved show holds both edits;
- the client leaves the session from its collaboration window, and the host's no longer lists it.

Screenshots of both programs' windows are kept in the folder of the third argument.

    collab_app_test.py WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
"""
import json, os, re, shutil, sys, tempfile

from atspi_desktop import EDITED, Checks, Program, find, holds_for, page_text, raise_window, screenshot, text_of, wait_for, walk

WRENFOLD, SHOW, SHOTS = sys.argv[1:4]
SCRIPT_TITLE = "Show.wfx"
WELCOME_TITLE = "Wrenfold"
COLLAB_TITLE = "Collaboration"
# The joined show has no file on the client's computer.
CLIENT_TITLE = "New File - unsaved"
check = Checks()


def main():
    os.makedirs(SHOTS, exist_ok=True)
    root = tempfile.mkdtemp(prefix="wrenfold-collab-app-")
    show_path = f"{root}/{SCRIPT_TITLE}"
    with open(SHOW) as f:
        show = json.load(f)
    # The session is under test, not the OSC server: a stopped server on loopback asks nothing.
    show["backendData"]["networking"] = {"osc_server_socket": "127.0.0.1:9000", "osc_server_state": "Disabled"}
    with open(show_path, "w") as f:
        json.dump(show, f)
    cue_ids = sorted(c["id"] for c in show["showFile"]["cues"])

    def env(person):
        # Each person has settings of their own, as on two computers.
        e = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
        e.update(XDG_CONFIG_HOME=f"{root}/{person}/config", XDG_STATE_HOME=f"{root}/{person}/state")
        return e

    programs = []
    try:
        host = Program([WRENFOLD, show_path], env("host"))
        programs.append(host)
        client = Program([WRENFOLD], env("client"))
        programs.append(client)
        drive(host, client, show_path, cue_ids)
    except TimeoutError as timeout:
        check(False, f"timed out waiting for {timeout}")
    finally:
        for program in programs:
            program.stop()
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def people(program, title):
    """The names the collaboration window lists as in the session."""
    heading = find(program.window(title), "heading", name="People in this session")
    listed = heading.parent[heading.getIndexInParent() + 1]
    return sorted(n.name for n in walk(listed) if n.getRoleName() == "list item")


def lists_both_people(program, who):
    listed = settled(lambda: people(program, COLLAB_TITLE), ["Ben", "Mina"])
    check(listed == ["Ben", "Mina"], f"the {who}'s collaboration window lists both people ({listed})")
    raise_window(COLLAB_TITLE, program.pid)
    screenshot(f"{SHOTS}/{who}_collaboration_window.png")


def settled(probe, wanted, timeout=30.0):
    """What `probe` answers once it answers `wanted`, or its last answer after `timeout`."""
    try:
        return wait_for(f"{wanted}", lambda: probe() == wanted and wanted, timeout)
    except TimeoutError:
        try:
            return probe()
        except Exception:  # the window went away
            return None


def drive(host, client, show_path, cue_ids):
    # The host opens the collaboration window from its File menu and hosts the show.
    wait_for("the host's script with its cues", lambda: "LX-1" in page_text(host.window(SCRIPT_TITLE)) or None, timeout=120)
    host.menu(SCRIPT_TITLE, "File", "Connect to Collaboration Server")
    name = host.find_in(COLLAB_TITLE, "the collaboration window's name field", lambda w: find(w, "entry", name="Your name"), timeout=60)
    host.type_into(name, COLLAB_TITLE, "Mina")
    host.click(host.find_in(COLLAB_TITLE, "the Host button", lambda w: find(w, "push button", name="Host")), COLLAB_TITLE)
    address = host.find_in(COLLAB_TITLE, "the join address",
                           lambda w: re.search(r"Others join at (\d+\.\d+\.\d+\.\d+):(\d+)", page_text(w)))
    ip, port = address.groups()
    check(True, f"the host's collaboration window says where others join ({ip}:{port})")

    # The other program joins from its welcome window at that address, as typed by a person.
    client.click(client.find_in(WELCOME_TITLE, "the welcome window's Join Collaboration Session",
                                lambda w: find(w, "push button", name="Join Collaboration Session"), timeout=60), WELCOME_TITLE)
    for label, text in (("Your name", "Ben"), ("Address", ip), ("Port", port)):
        field = client.find_in(WELCOME_TITLE, f"the join dialog's {label} field",
                               lambda w: find(find(w, "dialog", name="Join a Collaboration Session"), "entry", name=label))
        client.type_into(field, WELCOME_TITLE, text)
    raise_window(WELCOME_TITLE, client.pid)
    screenshot(f"{SHOTS}/client_join_dialog.png")
    client.click(find(client.window(WELCOME_TITLE), "push button", name="Join"), WELCOME_TITLE)
    shown = wait_for("the client's script window with the host's cues",
                     lambda: "LX-1" in page_text(client.window(CLIENT_TITLE)) or None, timeout=120)
    check(shown, "the joined program's script window shows the host's show with its cues")
    wait_for("the welcome window to close", lambda: client.window(WELCOME_TITLE) is None)

    # Without an mDNS daemon the host says that nobody can find it by name; it hosts all the same.
    notice = host.window("Error")
    if notice is not None:
        host.click(find(notice, "push button", name="OK"), "Error")
    clients = host.find_in(COLLAB_TITLE, "the client count", lambda w: "Connected clients: 1" in page_text(w) or None)
    check(clients, "the host's collaboration window counts the client")
    lists_both_people(host, "host")
    client.menu(CLIENT_TITLE, "File", "Connect to Collaboration Server")
    role = client.find_in(COLLAB_TITLE, "the client's session role", lambda w: find(w, "heading", name="Joined a host"), timeout=60)
    check(role, "the client's collaboration window says it joined a host")
    lists_both_people(client, "client")

    # An edit on each side: each renames a cue category in its settings dialog.
    open_settings(host, SCRIPT_TITLE)
    open_settings(client, CLIENT_TITLE)
    rename_category(host, SCRIPT_TITLE, "Lighting", "Lamps")
    rename_category(client, CLIENT_TITLE, "Sound", "Audio")
    for program, title, who in ((host, SCRIPT_TITLE, "host"), (client, CLIENT_TITLE, "client")):
        names = settled(lambda: category_names(program, title), ["Lamps", "Audio"])
        check(names == ["Lamps", "Audio"], f"the {who}'s settings dialog shows both renamed categories ({names})")
        raise_window(title, program.pid)
        screenshot(f"{SHOTS}/{who}_settings.png")

    # The host saves from its File menu: the file holds both edits.
    before = os.stat(show_path).st_ino
    host.menu(SCRIPT_TITLE, "File", "Save")
    # A save replaces the file, so its inode changes.
    wait_for("the host's save", lambda: os.stat(show_path).st_ino != before and host.window(SCRIPT_TITLE + EDITED) is None, timeout=30)
    with open(show_path) as f:
        saved = json.load(f)
    names = sorted(c["fullName"] for c in saved["showFile"]["cueCategories"])
    check(names == ["Audio", "Lamps"], f"the host's saved show holds both edits ({names})")
    check(sorted(c["id"] for c in saved["showFile"]["cues"]) == cue_ids, "and every cue of the show")

    # The client leaves: the host's window no longer counts or lists it.
    client.click(client.find_in(COLLAB_TITLE, "the Leave session button", lambda w: find(w, "push button", name="Leave session")),
                 COLLAB_TITLE)
    left = host.find_in(COLLAB_TITLE, "the host's count after the client left", lambda w: "Connected clients: 0" in page_text(w) or None)
    listed = settled(lambda: people(host, COLLAB_TITLE), ["Mina"])
    check(left and listed == ["Mina"], f"after the client leaves, the host counts no client and lists only itself ({listed})")


def category_names(program, title):
    return [text_of(n) for n in walk(program.window(title)) if n.name == "Full Name" and n.getRoleName() == "entry"]


def open_settings(program, title):
    """Opens the show's settings from the File menu. Under load an accessibility action on a menu
    item was once dropped (no dialog after 30 s), so an unanswered activation is made again. The
    item toggles the dialog: a late first activation landing after the retry closes it again, so
    the dialog counts as open only once it has stayed for a while."""
    settings = lambda w: find(w, "dialog", contains="Settings")

    def still_open():
        try:
            return settings(program.window(title)) is not None
        except Exception:  # the tree changes under us while the dialog draws
            return False

    for attempt in range(3):
        program.menu(title, "File", "Show File Settings")
        try:
            dialog = program.find_in(title, "the settings dialog", settings, timeout=20 if attempt == 0 else 30)
        except TimeoutError:
            if attempt == 2:
                raise
            continue
        if attempt == 0 or holds_for(still_open, 3):
            return dialog
    raise TimeoutError("the settings dialog stays open")


def rename_category(program, title, old, new):
    dialog = program.find_in(title, "the settings dialog", lambda w: find(w, "dialog", contains="Settings"))
    program.click(find(dialog, "page tab", name="Cue Categories"), title)
    field = program.find_in(title, f"the name field of {old}",
                            lambda w: next((n for n in walk(w) if n.name == "Full Name" and text_of(n) == old), None))
    program.type_into(field, title, new)


if __name__ == "__main__":
    sys.exit(main())
