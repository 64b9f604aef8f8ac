#!/usr/bin/env python3
"""The OSC control interface of a document in the real program (`wrenfold --headless`), against
liblo's oscsend and oscdump and a python3-liblo client: the test message, reads and errors on
the configured address (and none on [::1]), subscriptions heard by a destination, writes reaching the document, hand-typed
sends, the server settings commands and a port that is already taken."""
import json, os, shutil, socket, subprocess, sys, tempfile, time

import headless_app
from headless_app import App, check, events, finish

headless_app.BINARY, DATA, CLIENT, VERSION = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
DOC = "Document:1-Pdf"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(host, port, replies, *message):
    """The python3-liblo client: one message out, up to `replies` answers back."""
    out = subprocess.run(["/usr/bin/python3", CLIENT, host, str(port), str(replies), *message],
                         capture_output=True, text=True, timeout=20).stdout
    return [json.loads(line) for line in out.splitlines()]


class Dump:
    """oscdump listening on a port; its printed lines, one per message."""

    def __init__(self, port):
        self.p = subprocess.Popen(["oscdump", "-L", str(port)], stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)

    def line(self):
        import select
        ready, _, _ = select.select([self.p.stdout], [], [], 5)
        return self.p.stdout.readline().strip() if ready else ""

    def close(self):
        self.p.kill()
        self.p.wait()


def write_show(path, osc_socket, state, destination_port):
    with open(f"{DATA}/v0_13_0_full.wfx") as f:
        wfx = json.load(f)
    wfx["backendData"] = {"networking": {"osc_server_socket": osc_socket, "osc_server_state": state}}
    wfx["showFile"]["settings"]["networkDestinations"] = [
        {"id": "00000000-0000-4000-8000-0000000000d1", "name": "Desk", "ipAddress": "127.0.0.1", "port": destination_port}]
    with open(path, "w") as f:
        json.dump(wfx, f)


def wait_event(app, name, pred=lambda r: True, timeout=10):
    return app.wait_for(lambda r: r["kind"] == "event" and r["event"] == name and pred(r), timeout)


root = tempfile.mkdtemp(prefix="wf-osc-")
dumps = []
try:
    port, desk = free_udp_port(), free_udp_port()
    desk_dump = Dump(desk)
    dumps.append(desk_dump)
    show = f"{root}/osc.wfx"
    write_show(show, f"127.0.0.1:{port}", "Enabled", desk)

    # A saved Enabled server on loopback starts with the document, unasked.
    app = App(f"{root}/r1", [show])
    wait_event(app, "ServerStatusUpdate", lambda r: r["payload"] is True and r["target"] == DOC)
    check(not app.dialogs("OSC Server"), "a loopback server starts without a question")
    check(app.call(DOC, "get_server_status")["value"] is True, "get_server_status true once online")
    check(app.call(DOC, "get_osc_server_enabled")["value"] is True, "enabled as saved")
    check(app.call(DOC, "get_osc_network_settings")["value"] == f"127.0.0.1:{port}", "settings text")

    # oscsend's test message: the event and the incoming log entry.
    subprocess.run(["oscsend", "localhost", str(port), "/wrenfold/test", "i", "3"], check=True)
    message = wait_event(app, "Message")
    check(message["payload"] == "Test OSC message received: 1 argument(s): Int 3", message)
    logged = wait_event(app, "osc_log_message")
    entry = logged["payload"][-1]
    check(entry["message"] == "/wrenfold/test 3" and entry["status"] == "success", entry)
    check(list(entry) == ["message", "sourceAddress", "timestamp", "status"], list(entry))
    log = app.call(DOC, "get_osc_message_log_command")["value"]
    check(len(log) == 1 and log[0]["message"] == "/wrenfold/test 3", log)

    # Reads and errors on the configured 127.0.0.1; [::1] is not listened on. Cues are listed and
    # counted in cue order: SX-2 stands higher on the page (y 80) than LX-1 (y 50), whatever
    # order the file holds.
    check(request("::1", port, 1, "/wrenfold/cues/get") == [], "nothing answers on [::1]")
    for host in ("127.0.0.1",):
        replies = request(host, port, 1, "/wrenfold/cues/get")
        check(len(replies) == 1 and replies[0]["path"] == "/wrenfold/reply/cues/get", (host, replies))
        if replies:
            cues = json.loads(replies[0]["args"][0])
            check([c["name"] for c in cues] == ["SX-2", "LX-1"], (host, cues))
        replies = request(host, port, 1, "/wrenfold/nonsense/get")
        check(replies and replies[0]["path"] == "/wrenfold/error" and
              replies[0]["args"][0] == "Unknown OSC API address: /wrenfold/nonsense/get", (host, replies))
    version = request("127.0.0.1", port, 1, "/wrenfold/version")
    check(version and version[0]["args"][0] == VERSION, version)

    # A subscription answers the subscriber and the destination; a write through OSC reaches the
    # document (state, unsaved title) and the destination hears of it; a delete ends it.
    replies = request("127.0.0.1", port, 1, "/wrenfold/cue/name/LX-1/subscribe", "s:s1", "s:Desk")
    check(replies and replies[0]["path"] == "/wrenfold/reply/cue/name/LX-1/subscribe" and replies[0]["args"][0] == "s1",
          replies)
    line = desk_dump.line()
    check('/wrenfold/reply/cue/name/LX-1/subscribe ss "s1" "{' in line, line)
    request("127.0.0.1", port, 0, "/wrenfold/cue/index/2/set", 's:{"cueNumber":"1A"}')
    line = desk_dump.line()
    check('/wrenfold/reply/cue/name/LX-1/get ss "s1"' in line and '"cueNumber":"1A"' in line, line)
    title = wait_event(app, "WindowTitleChange", lambda r: r["target"] == DOC and r["payload"].endswith(" - edited"))
    check(title["payload"] == "osc.wfx - edited", title)
    state = app.call(DOC, "get_crdt_root_state_command", {"docKind": "show"})["value"]
    check([c["cueNumber"] for c in state["cues"]] == ["1A", "2"], state.get("cues"))
    # The open window is sent the write as an update of the core's own.
    update = wait_event(app, "crdt_update_1", lambda r: r["target"] == DOC and r["payload"]["docKind"] == "show")
    check(update["payload"]["origin"] == "Backend" and len(update["payload"]["update"]) > 0, update)
    request("127.0.0.1", port, 0, "/wrenfold/cue/index/2/delete")
    line = desk_dump.line()
    check('/wrenfold/reply/cue/name/LX-1/get ss "s1" "{\\"deleted\\":true,\\"subscriptionEnded\\":true}"' in line
          or '"{"deleted":true,"subscriptionEnded":true}"' in line, line)
    state = app.call(DOC, "get_crdt_root_state_command", {"docKind": "show"})["value"]
    check([c["cueNumber"] for c in state["cues"]] == ["2"], "the delete reached the document")

    # The script window's menu follows OSC writes of the show: a renamed category refills the
    # category submenus, a switch to performance mode changes enabled states only.
    def menu_changes(pred):
        return lambda r: r["kind"] == "menu" and r["op"] == "change" and r["label"] == DOC and pred(r)
    request("127.0.0.1", port, 0, "/wrenfold/cue-category/index/1/set", 's:{"fullName":"Lights"}')
    renamed = app.wait_for(menu_changes(lambda r: r["change"] == "append" and "Lights" in json.dumps(r["item"])))
    check(renamed is not None, "a category renamed through OSC reaches the menu")
    app.seen(lambda r: False)
    mark = len(app.lines)
    request("127.0.0.1", port, 0, "/wrenfold/mode/performance")
    app.wait_for(menu_changes(lambda r: r["change"] == "enabled" and r["enabled"] is False))
    app.seen(lambda r: False)
    switched = [r for r in app.lines[mark:] if menu_changes(lambda r: True)(r)]
    check(switched and all(r["change"] == "enabled" for r in switched),
          f"the mode switch changes enabled states only: {switched}")
    request("127.0.0.1", port, 0, "/wrenfold/mode/edit")
    app.wait_for(menu_changes(lambda r: r["change"] == "enabled" and r["enabled"] is True))

    # Hand-typed sends: oscdump decodes their types and values; the outgoing log holds them.
    cases = [
        ("/cue/go 1 2.5 hello", '/cue/go ifs 1 2.500000 "hello"'),
        ("/label \u201ctwo words\u201d 3", '/label si "two words" 3'),
        ('/a "42" ""', '/a is 42 ""'),
        ("/a 2147483648 -7", "/a fi 2147483648.000000 -7"),
    ]
    for text, printed in cases:
        r = app.call(DOC, "send_osc_command", {"args": {"ip": "127.0.0.1", "port": desk, "oscString": text}})
        check(r.get("value") == "success", (text, r))
        line = desk_dump.line()
        check(printed in line, (text, line))
    sent = app.call(DOC, "get_osc_send_log_command")["value"]
    hand_typed = [e for e in sent if e["destination"] == f"127.0.0.1:{desk}" and not e["message"].startswith("/wrenfold")]
    check([e["message"] for e in hand_typed][:1] == ["/cue/go 1, 2.5, hello"] and len(hand_typed) == 4, hand_typed)
    check(list(sent[-1]) == ["message", "destination", "timestamp", "status", "errorMessage"], list(sent[-1]))
    send_errors = [
        ({"ip": "localhost", "port": desk, "oscString": "/a 1"}, "Could not parse IP Address"),
        ({"ip": "127.0.0.1", "port": desk, "oscString": ""}, "Invalid OSC, message cannot be empty"),
    ]
    for args, text in send_errors:
        r = app.call(DOC, "send_osc_command", {"args": args})
        check(r.get("value") == text, (args, r))
    r = app.call(DOC, "send_osc_command", {"args": {"ip": "127.0.0.1", "oscString": "/a"}})
    check(r.get("error") == "invalid args `args` for command `send_osc_command`: missing field `port`", r)
    # The record read by position too; the first failure in the object's own order.
    r = app.call(DOC, "send_osc_command", {"args": ["127.0.0.1", desk, "/by/position 3"]})
    check(r.get("value") == "success" and "/by/position" in desk_dump.line(), f"the arguments as an array: {r}")
    record_errors = [
        ({"port": 70000, "ip": 5}, "invalid value: integer `70000`, expected u16"),
        (["127.0.0.1", desk], "invalid length 2, expected struct SendOscCommandArguments with 3 elements"),
        ("x", "invalid type: string \"x\", expected struct SendOscCommandArguments"),
    ]
    for args, reason in record_errors:
        r = app.call(DOC, "send_osc_command", {"args": args})
        check(r.get("error") == "invalid args `args` for command `send_osc_command`: " + reason, (args, r))
    # From a window without a document the message still goes out; it is only not logged.
    logged = len(app.call(DOC, "get_osc_send_log_command")["value"])
    r = app.call("Welcome", "send_osc_command", {"args": {"ip": "127.0.0.1", "port": desk, "oscString": "/no/document 7"}})
    check(r.get("value") == "success", f"sent without a document: {r}")
    line = desk_dump.line()
    check("/no/document" in line and "7" in line, line)
    check(len(app.call(DOC, "get_osc_send_log_command")["value"]) == logged, "and logged nowhere")
    # Sends posted in a row, between calls that wait for the main thread, leave in the order
    # they were posted (each leaves where its call arrives, ahead of those calls).
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.bind(("127.0.0.1", 0))
    receiver.settimeout(5)
    ids = []
    for n in range(20):
        ids.append(app.call(DOC, "send_osc_command", {"args": {"ip": "127.0.0.1", "port": receiver.getsockname()[1], "oscString": f"/go {n}"}}, wait=False))
        app.call(DOC, "get_osc_send_log_command", wait=False)
    arrived = [receiver.recv(256) for _ in range(20)]
    receiver.close()
    check(arrived == [b"/go\0,i\0\0" + n.to_bytes(4, "big") for n in range(20)], arrived)
    answers = [app.wait_for(lambda r, i=i: r["kind"] == "result" and r["id"] == i) for i in ids]
    check(all(a.get("value") == "success" for a in answers), answers)
    logged = [e["message"] for e in app.call(DOC, "get_osc_send_log_command")["value"] if e["message"].startswith("/go ")]
    check(logged == [f"/go {n}" for n in range(20)], logged)
    app.call(DOC, "clear_osc_send_log_command")
    check(app.call(DOC, "get_osc_send_log_command")["value"] == [], "send log cleared")
    app.call(DOC, "clear_osc_message_log_command")
    check(app.call(DOC, "get_osc_message_log_command")["value"] == [], "message log cleared")

    # A burst of messages: every one is logged; the windows get the whole log, gathered into
    # fewer events, the last holding the last 20 entries.
    before = len(events(app, "osc_log_message"))
    burst = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for n in range(30):
        burst.sendto(b"/wrenfold/test\0\0,i\0\0" + n.to_bytes(4, "big"), ("127.0.0.1", port))
    burst.close()
    last = wait_event(app, "osc_log_message", lambda r: r["payload"] and r["payload"][-1]["message"] == "/wrenfold/test 29")
    check([e["message"] for e in last["payload"]] == [f"/wrenfold/test {n}" for n in range(10, 30)], last["payload"])
    sent_events = len(events(app, "osc_log_message")) - before
    check(sent_events < 30, f"{sent_events} log events for 30 messages")

    # Server settings: argument errors, an unchanged setting, a port held by oscdump, then a free port.
    listed = app.call(DOC, "get_available_hosting_interfaces")["value"]
    loopback = [i for i in listed if i["name"] == "lo"]
    check(loopback and list(loopback[0]) == ["name", "ipv4Addrs", "ipv6Addrs"] and
          "127.0.0.1" in loopback[0]["ipv4Addrs"], listed)
    interface = {"name": "lo", "ipv4Addrs": ["127.0.0.1"], "ipv6Addrs": ["::1"]}
    setting_errors = [
        ({"port": 1, "interface": {"name": "lo", "ipv6Addrs": []}},
         "invalid args `interface` for command `set_osc_network_settings`: missing field `ipv4Addrs`"),
        ({"port": 1, "interface": {"name": "lo", "ipv4Addrs": ["::1"], "ipv6Addrs": []}},
         "invalid args `interface` for command `set_osc_network_settings`: invalid IPv4 address syntax"),
        ({"port": 1, "interface": {"name": "lo", "ipv4Addrs": [], "ipv6Addrs": []}},
         "The chosen network interface has no IPv4 address"),
        ({"port": 1, "interface": ["lo", [], []]}, "The chosen network interface has no IPv4 address"),
        ({"port": 1, "interface": {"ipv6Addrs": 5, "name": 7}},
         "invalid args `interface` for command `set_osc_network_settings`: invalid type: integer `5`, expected a sequence"),
        ({"enabled": "on"}, None),
    ]
    for args, text in setting_errors:
        if text is None:
            r = app.call(DOC, "set_osc_server_enabled", args)
            check(r.get("error") == "invalid args `enabled` for command `set_osc_server_enabled`: "
                                    "unknown variant `on`, expected `enabled` or `disabled`", r)
        else:
            r = app.call(DOC, "set_osc_network_settings", args)
            check(r.get("error") == text, (args, r))
    check(app.call(DOC, "set_osc_network_settings", {"port": port, "interface": interface})["value"] is None,
          "unchanged settings")
    held = free_udp_port()
    dumps.append(Dump(held))
    r = app.call(DOC, "set_osc_network_settings", {"port": held, "interface": interface}, wait=False)
    failure = wait_event(app, "FailureMessage")
    check(failure["payload"] == "Failed to bind OSC server: Address already in use", failure)
    app.wait_for(lambda x: x["kind"] == "result" and x["id"] == r)
    check(app.call(DOC, "get_server_status")["value"] is False, "a failed bind is not running")
    other = free_udp_port()
    started = time.time()
    check(app.call(DOC, "set_osc_network_settings", {"port": other, "interface": interface})["value"] is None,
          "a new port after a failed bind")
    check(time.time() - started < 5, "the restart after a failed bind does not wait for ever")
    for _ in range(100):
        if app.call(DOC, "get_server_status")["value"]:
            break
        time.sleep(0.05)
    version = request("127.0.0.1", other, 1, "/wrenfold/version")
    check(version and version[0]["args"][0] == VERSION, ("the new port answers", version))
    check(app.call(DOC, "get_osc_network_settings")["value"] == f"127.0.0.1:{other}", "the new port is stored")
    check(app.call(DOC, "set_osc_server_enabled", {"enabled": "disabled"})["value"] == "disabled", "disabled")
    wait_event(app, "ServerStatusUpdate", lambda x: x["payload"] is False)
    check(app.call(DOC, "get_osc_server_enabled")["value"] is False, "stored as disabled")

    # The saved show file carries the stored address and state.
    with open(show) as f:
        show_file = json.load(f)["showFile"]
    app.call(DOC, "save_showfile_command", {"showFile": show_file, "pdfData": [37, 80, 68, 70]})
    wait_event(app, "SaveSuccess")
    with open(show) as f:
        check(json.load(f)["backendData"]["networking"] == {"osc_server_socket": f"127.0.0.1:{other}",
                                                             "osc_server_state": "Disabled"}, "saved backend data")
    app.exit()

    # A show asking to listen beyond loopback asks first; declined, nothing listens.
    outside = f"{root}/outside.wfx"
    write_show(outside, f"0.0.0.0:{free_udp_port()}", "Enabled", desk)
    app = App(f"{root}/r2", [outside])
    question = app.dialogs("OSC Server")
    check(len(question) == 1 and "0.0.0.0:" in question[0]["message"], question)
    check(app.call(DOC, "get_server_status")["value"] is False, "declined: not listening")
    check(app.call(DOC, "get_osc_server_enabled")["value"] is True, "declined: the saved state is kept")
    check(app.call("Welcome", "get_osc_message_log_command").get("error") ==
          "Failed to get the document instance actor: Parsed window is not a document: Welcome", "global window")
    check(app.call("Document:7-Pdf", "get_osc_message_log_command").get("error") ==
          "Failed to get the document instance actor: No document instance found for ID 7", "a document that is gone")
    app.exit()

    # A show of 1,500 cues: the list is too large for one datagram. The reply fails as a send
    # ("Failed to bind to socket", listed in the outgoing log) and nothing reaches the requester,
    # not even an error; the server goes on answering.
    big = f"{root}/big.wfx"
    big_port = free_udp_port()
    write_show(big, f"127.0.0.1:{big_port}", "Enabled", desk)
    with open(big) as f:
        wfx = json.load(f)
    template = wfx["showFile"]["cues"][0]
    wfx["showFile"]["cues"] = [dict(template, id=f"00000000-0000-4000-8000-{n:012d}", cueNumber=str(n),
                                    cueDestination=None) for n in range(1, 1501)]
    with open(big, "w") as f:
        json.dump(wfx, f)
    app = App(f"{root}/r3", [big])
    wait_event(app, "ServerStatusUpdate", lambda r: r["payload"] is True and r["target"] == DOC)
    check(request("127.0.0.1", big_port, 1, "/wrenfold/cues/get") == [], "a reply too large for a datagram reaches no one")
    sent = app.call(DOC, "get_osc_send_log_command")["value"]
    check(len(sent) == 1 and sent[0]["message"].startswith("/wrenfold/reply/cues/get ") and
          sent[0]["status"] == {"error": "Failed to bind to socket"}, [dict(e, message=e["message"][:40]) for e in sent])
    version = request("127.0.0.1", big_port, 1, "/wrenfold/version")
    check(version and version[0]["args"][0] == VERSION, ("the server goes on answering", version))
    app.exit()
finally:
    for d in dumps:
        d.close()
    shutil.rmtree(root, ignore_errors=True)

finish()
