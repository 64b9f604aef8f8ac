#!/usr/bin/env python3
"""A hosting `wrenfold --headless` against python3-websockets clients and a second instance: the
handshake, the bootstrap frames, name conflicts and presence, relayed edits, a corrupt update,
stopping with clients connected and hosting again, a handshake left open across a stop and a
new start, hosting on one interface's address alone, hosting with no mDNS responder to reach,
and a hostile client (maps nested ten thousand deep, a frame of an unknown kind, a truncated
frame) that leaves the host running for the next one."""
import asyncio, base64, json, os, shutil, socket, struct, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../wrenfold/tests"))
import headless_app
from headless_app import App, check, finish, show_of
import websockets

BINARY, DATA, KELMTOOL, VERSION, NESTED_SEED = sys.argv[1:6]
headless_app.BINARY = BINARY
DOC = "Document:1-Pdf"


def intro(name, version=VERSION, client_name="py-client"):
    return json.dumps({"Introduction": {"client_name": client_name, "client_version": version, "username": name}})


LONG = "Ana \u00e9" + "x" * 200  # names and texts from peers are taken whole, whatever their length


def xxhash32(data, seed):
    """The 32-bit xxHash of data: the checksum of a document blob's header."""
    p1, p2, p3, p4, p5 = 2654435761, 2246822519, 3266489917, 668265263, 374761393
    m = 0xFFFFFFFF
    rotl = lambda x, r: ((x << r) | (x >> (32 - r))) & m
    i, n = 0, len(data)
    if n >= 16:
        v = [(seed + p1 + p2) & m, (seed + p2) & m, seed, (seed - p1) & m]
        while i + 16 <= n:
            for k in range(4):
                (lane,) = struct.unpack_from("<I", data, i + 4 * k)
                v[k] = (rotl((v[k] + lane * p2) & m, 13) * p1) & m
            i += 16
        h = (rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18)) & m
    else:
        h = (seed + p5) & m
    h = (h + n) & m
    while i + 4 <= n:
        (word,) = struct.unpack_from("<I", data, i)
        h = (rotl((h + word * p3) & m, 17) * p4) & m
        i += 4
    while i < n:
        h = (rotl((h + data[i] * p5) & m, 11) * p1) & m
        i += 1
    h ^= h >> 15
    h = (h * p2) & m
    h ^= h >> 13
    h = (h * p3) & m
    return h ^ (h >> 16)


def blob_of_seed(path):
    """A document blob from a file in the document import fuzzer's seed form: a mode byte (odd: snapshot), the body."""
    with open(path, "rb") as f:
        seed = f.read()
    covered = bytes([0, 3 if seed[0] & 1 else 4]) + seed[1:]
    (key,) = struct.unpack("<I", b"KELM")
    return b"kelm" + bytes(12) + struct.pack("<I", xxhash32(covered, key)) + covered


def frame_kind(data):
    return data[0]


def blobs(data):
    (length,) = struct.unpack(">I", data[1:5])
    return data[5:5 + length], data[5 + length:]


def probe_update(root):
    """An update of a peer of its own: one root map the show does not read."""
    with open(f"{root}/probe.json", "w") as f:
        json.dump({"collabProbe": {"note": "from a client"}}, f)
    subprocess.run([KELMTOOL, "snapshot", f"{root}/probe.json", f"{root}/probe.blob"], check=True)
    with open(f"{root}/probe.blob", "rb") as f:
        return f.read()


async def next_update_frame(ws):
    while True:
        msg = await asyncio.wait_for(ws.recv(), 10)
        if isinstance(msg, bytes) and msg[0] == 3:
            return msg


def event_payloads(app, name):
    return [r["payload"] for r in app.seen(lambda r: r["kind"] == "event" and r["event"] == name)]


def start_hosting(app, on=None):
    """Hosts on the address `on` (every interface when None); the port."""
    before = len(event_payloads(app, "CollabServerSocketChange"))
    r = app.call(DOC, "start_collaboration_server_command", {"address": on} if on else {})
    check(r.get("ok") and r.get("value") is None, f"hosting starts: {r}")
    address = event_payloads(app, "CollabServerSocketChange")[before]
    check(address.startswith(f"{on or '0.0.0.0'}:"), f"the address is the one chosen ({on}): {address}")
    return int(address.rsplit(":", 1)[1])


def connects(address, port):
    with socket.socket() as s:
        s.settimeout(10)
        return s.connect_ex((address, port)) == 0


def hosting_on_one_interface(app):
    """Hosting on the interface the window chose listens on its address alone: a connection to
    another address of the machine (127.0.0.2, on lo beside 127.0.0.1) is refused, while hosting
    on every interface takes it. An address that is no IPv4 address, or none of this machine's,
    is refused before anything listens."""
    port = start_hosting(app)
    check(connects("127.0.0.2", port), "hosting on every interface takes a connection to 127.0.0.2")
    app.call(DOC, "stop_collaboration_server_command")
    port = start_hosting(app, "127.0.0.1")
    check(app.call(DOC, "get_collab_server_socket_address_command")["value"] == f"127.0.0.1:{port}",
          "the document reports the address it listens on")
    check(not connects("127.0.0.2", port), "hosting on 127.0.0.1 refuses a connection to 127.0.0.2")
    check(connects("127.0.0.1", port), "and takes one to 127.0.0.1")
    app.call(DOC, "stop_collaboration_server_command")
    refusals = [
        ("stage-pc.local", "invalid args `address` for command `start_collaboration_server_command`: invalid IPv4 address syntax"),
        ("192.0.2.1", "Failed to bind to port when starting server: "),
    ]
    for address, error in refusals:
        r = app.call(DOC, "start_collaboration_server_command", {"address": address})
        check(r.get("error", "").startswith(error), f"hosting on {address} is refused: {r}")
    check(app.call(DOC, "get_collaboration_role_command")["value"] == "none", "a refused start leaves the role alone")


async def join(port, name):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None)
    await ws.send(intro(name))
    return ws


async def read_bootstrap(ws):
    frames = [await asyncio.wait_for(ws.recv(), 10) for _ in range(5)]
    return frames


async def host_side(app, root, show_path):
    port = start_hosting(app)
    check(app.call(DOC, "get_collaboration_role_command")["value"] == "host", "role is host")
    check(app.call(DOC, "get_collaboration_client_count_command")["value"] == 0, "no clients yet")
    check(app.call(DOC, "get_active_collaboration_usernames_command")["value"] == ["Mina"], "only the host is present")

    # A wrong version, a ping in place of the introduction and no introduction at all (the host
    # waits 20 s) each get a close frame without a status code (1005 on this side) and nothing else.
    async def closed_with_bare_close(first, why, limit=10):
        ws = await websockets.connect(f"ws://127.0.0.1:{port}/")
        if first == "ping":
            await ws.ping()
        elif first is not None:
            await ws.send(first)
        try:
            got = await asyncio.wait_for(ws.recv(), limit)
            check(False, f"{why}: got a message: {got!r}")
        except websockets.ConnectionClosed as closed:
            check(closed.rcvd is not None and closed.rcvd.code == 1005,
                  f"{why}: a close frame without a status code: {closed.rcvd}")
        except asyncio.TimeoutError:
            check(False, f"{why}: nothing within {limit} s")
    await closed_with_bare_close(intro("Ana", VERSION + "+build"), "a wrong version")
    await closed_with_bare_close("ping", "a ping before the introduction")
    await closed_with_bare_close(None, "no introduction", 30)

    # A name of any length is taken as it is, and so is the computer's name the host shows.
    long_name = "Ana " + "x" * 200
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None)
    await ws.send(intro(long_name, client_name=LONG))
    accepted = await asyncio.wait_for(ws.recv(), 10)
    check(json.loads(accepted) == {"UsernameAccepted": {"username": long_name}}, f"a long name is accepted: {accepted[:60]}")
    await read_bootstrap(ws)
    app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SuccessMessage"
                 and r["payload"] == f"New client {LONG} has joined server", 10)
    await ws.close()
    deadline = time.time() + 10
    while app.call(DOC, "get_collaboration_client_count_command")["value"] != 0 and time.time() < deadline:
        await asyncio.sleep(0.05)

    # First client: accepted, then the PDF, both snapshots and both version vectors, in order.
    a = await join(port, "Ana")
    accepted = await asyncio.wait_for(a.recv(), 10)
    check(json.loads(accepted) == {"UsernameAccepted": {"username": "Ana"}}, f"accepted: {accepted}")
    frames = await read_bootstrap(a)
    check([frame_kind(f) for f in frames] == [2, 3, 4, 5, 6], f"frame kinds {[frame_kind(f) for f in frames]}")
    HOST_BOOTSTRAP.extend(frames[:3])
    with open(show_path) as f:
        pdf = base64.b64decode(json.load(f)["pdf"])
    check(frames[0][1:] == pdf, "the PDF frame holds the saved show's PDF")
    vv, snapshot = blobs(frames[1])
    check(frames[3][5:] == vv, "the show's version vector is sent again after the bootstrap")
    with open(f"{root}/show.blob", "wb") as f:
        f.write(snapshot)
    deep = subprocess.run([KELMTOOL, "import", f"{root}/show.blob"], capture_output=True, text=True)
    check(deep.returncode == 0, f"the show snapshot imports into a fresh document: {deep.stderr}")
    host_state = app.call(DOC, "get_crdt_root_state_command", {"docKind": "show"})["value"]
    for cue in host_state["cues"]:
        check(cue["id"] in deep.stdout, f"the imported snapshot holds cue {cue['id']}")

    # Second client asks for the same name: the conflict with the suggestion, then accepted.
    b = await join(port, "Ana")
    conflict = json.loads(await asyncio.wait_for(b.recv(), 10))
    check(conflict == {"UsernameConflict": {"username": "Ana", "suggested_collaborator_username": "Ana 2"}}, f"conflict: {conflict}")
    await b.send(json.dumps({"UsernameResolution": {"username": "Ana 2"}}))
    check(json.loads(await asyncio.wait_for(b.recv(), 10)) == {"UsernameAccepted": {"username": "Ana 2"}}, "Ana 2 accepted")
    await read_bootstrap(b)
    deadline = time.time() + 10
    while app.call(DOC, "get_collaboration_client_count_command")["value"] != 2 and time.time() < deadline:
        await asyncio.sleep(0.05)
    check(app.call(DOC, "get_collaboration_client_count_command")["value"] == 2, "two clients")
    check(app.call(DOC, "get_active_collaboration_usernames_command")["value"] == ["Ana", "Ana 2", "Mina"], "presence")
    presence = None
    while presence is None:
        msg = await asyncio.wait_for(b.recv(), 10)
        if isinstance(msg, str):
            presence = json.loads(msg)
    check(presence == {"PresenceUpdate": {"active_usernames": ["Ana", "Ana 2", "Mina"]}}, f"presence to clients: {presence}")
    check(["Ana", "Ana 2", "Mina"] in event_payloads(app, "CollaborationPresenceChange"), "presence to the host's windows")

    # A ping is answered to the pinger.
    pong = await a.ping()
    await asyncio.wait_for(pong, 5)

    # A client's update reaches the host's windows, is not forwarded as such, and the repair the
    # host answers with (the sender claims an empty version vector) reaches every client.
    probe = probe_update(root)
    await a.send(bytes([3, 0, 0, 0, 1, 0]) + probe)
    update_event = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "crdt_update_1", 10)
    check(update_event["payload"]["origin"] == {"External": "Client-2"} and update_event["payload"]["update"] == list(probe),
          f"the host's windows get the client's update: {update_event['payload']['origin']}")
    repair = await next_update_frame(b)
    with open(f"{root}/repair.blob", "wb") as f:
        f.write(blobs(repair)[1])
    merged = subprocess.run([KELMTOOL, "import", f"{root}/repair.blob"], capture_output=True, text=True)
    check("collabProbe" in merged.stdout, "the other client is repaired with the update")
    # The repair is broadcast as the core's own update: the host's windows hear it too.
    await asyncio.sleep(0.3)
    heard = [r for r in event_payloads(app, "crdt_update_1")
             if r["origin"] == "Backend" and r["update"] == list(blobs(repair)[1])]
    check(heard, "the host's windows hear the repair as the core's own update")

    # A corrupt update: no window event, no forward, one import error.
    events_before = len(event_payloads(app, "crdt_update_1"))
    await a.send(bytes([3, 0, 0, 0, 0]) + b"not a blob")
    app.wait_for_log("[WARN][app_lib::state::document_instance_state::document_instance_actor_collab_ext] Failed to import CRDT show update")
    await asyncio.sleep(0.3)
    check(len(event_payloads(app, "crdt_update_1")) == events_before, "a corrupt update reaches no window")

    # A hostile client: an update of maps nested ten thousand deep (made by a peer of its own,
    # 31337), a frame of an unknown kind and a truncated frame. The host takes the update (it is a valid document), shrugs off the
    # rest, and goes on serving: the next client gets the whole bootstrap.
    eve = await join(port, "Eve")
    await asyncio.wait_for(eve.recv(), 10)
    await read_bootstrap(eve)
    nested = blob_of_seed(NESTED_SEED)
    await eve.send(bytes([3, 0, 0, 0, 1, 0]) + nested)
    app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "crdt_update_1"
                 and len(r["payload"]["update"]) == len(nested), 60)
    await eve.send(bytes([9, 1, 2, 3]))
    await eve.send(bytes([3, 0, 0, 0, 200, 0]))
    await asyncio.sleep(0.5)
    check(app.p.poll() is None, "the host survives the hostile client")
    late = await join(port, "Finn")
    check(json.loads(await asyncio.wait_for(late.recv(), 30)) == {"UsernameAccepted": {"username": "Finn"}},
          "the next client is accepted")
    check([frame_kind(f) for f in await read_bootstrap(late)] == [2, 3, 4, 5, 6], "the next client gets the bootstrap")
    check(app.call(DOC, "get_collaboration_role_command")["value"] == "host", "the host still hosts")
    await eve.close()
    await late.close()

    # Stopping with two clients closes both; the port refuses; hosting again takes a new port.
    check(app.call(DOC, "stop_collaboration_server_command")["value"] is None, "stop")
    for ws in (a, b):
        try:
            while True:
                await asyncio.wait_for(ws.recv(), 10)
        except websockets.ConnectionClosed:
            pass
    time.sleep(0.2)
    with socket.socket() as s:
        check(s.connect_ex(("127.0.0.1", port)) != 0, "the port refuses connections after the stop")
    check(app.call(DOC, "get_collaboration_role_command")["value"] == "none", "role is none")
    return start_hosting(app)


HOST_BOOTSTRAP = []  # the real host's PDF and snapshot frames, for a host of our own


def host_pings_a_client(root):
    """A joined client answers its host's ping twice: the library's echo of the payload, and an
    empty pong through its send task."""
    from websockets.legacy.server import WebSocketServerProtocol
    from websockets.frames import Opcode
    pongs = []

    class Recording(WebSocketServerProtocol):
        async def read_frame(self, max_size):
            frame = await super().read_frame(max_size)
            if frame.opcode == Opcode.PONG:
                pongs.append(frame.data)
            return frame

    async def run():
        done = asyncio.Event()

        async def serve(ws):
            await ws.recv()
            await ws.send(json.dumps({"UsernameAccepted": {"username": "Zed"}}))
            for frame in HOST_BOOTSTRAP:
                await ws.send(frame)
            await ws.send(json.dumps({"PresenceUpdate": {"active_usernames": ["Zed", LONG]}}))
            await asyncio.sleep(0.5)  # the client has made its document and started its tasks
            await ws.ping(b"hi")
            deadline = time.time() + 10
            while len(pongs) < 2 and time.time() < deadline:
                try:
                    await asyncio.wait_for(ws.recv(), 0.2)
                except asyncio.TimeoutError:
                    pass
            done.set()
        server = await websockets.serve(serve, "127.0.0.1", 0, create_protocol=Recording, ping_interval=None)
        client = App(f"{root}/pinged")
        client.call("Welcome", "set_username_command", {"username": "Zed"})
        port = server.sockets[0].getsockname()[1]
        i = client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": port}, wait=False)
        got = await client.seen_soon(lambda r: r["kind"] == "result" and r["id"] == i, timeout=20)
        check(got[0].get("ok"), f"the client joins a host of our own: {got[0]}")
        await asyncio.wait_for(done.wait(), 20)
        check(sorted(pongs) == [b"", b"hi"], f"the host's ping gets the echo and an empty pong: {pongs}")
        names = client.call(DOC, "get_active_collaboration_usernames_command")["value"]
        check(names == sorted(["Zed", LONG]), f"the host's presence list is kept whole: {names}")
        server.close()
        await server.wait_closed()
        client.p.kill()
    asyncio.run(run())


async def stale_handshake(app):
    """A connection accepted by a hosting session that introduces itself only after that session
    stopped and a new one started: it is closed with its session and never joins the new one,
    whose real client stays connected and counted."""
    stale = await websockets.connect(f"ws://127.0.0.1:{start_hosting(app)}/", max_size=None)
    app.call(DOC, "stop_collaboration_server_command")
    port = start_hosting(app)
    real = await join(port, "Ana")
    check(json.loads(await asyncio.wait_for(real.recv(), 10)) == {"UsernameAccepted": {"username": "Ana"}}, "Ana accepted")
    await read_bootstrap(real)
    try:
        await stale.send(intro("Eve"))
        got = await asyncio.wait_for(stale.recv(), 10)
        check(False, f"the stale handshake was answered: {got!r}")
    except websockets.ConnectionClosed:
        pass
    await asyncio.sleep(0.5)
    check(app.call(DOC, "get_collaboration_client_count_command")["value"] == 1, "the real client is still counted")
    check(app.call(DOC, "get_active_collaboration_usernames_command")["value"] == ["Ana", "Mina"], "only Ana joined")
    try:
        await asyncio.wait_for(await real.ping(), 5)
    except (websockets.ConnectionClosed, asyncio.TimeoutError) as e:
        check(False, f"the real client stays connected: {e!r}")
    await real.close()
    app.call(DOC, "stop_collaboration_server_command")


async def fake_host(behaviour):
    """A host of our own that answers the introduction as `behaviour` says; its port."""
    async def serve(ws):
        await ws.recv()
        await behaviour(ws)
        # Open until the joining side has read what it was sent and hung up (or the server closes).
        await ws.wait_closed()
    server = await websockets.serve(serve, "127.0.0.1", 0)
    return server, server.sockets[0].getsockname()[1]


def join_errors(client):
    """Joins against fake hosts that misbehave; each join must fail with its text."""
    accepted = json.dumps({"UsernameAccepted": {"username": "Zed"}})

    async def closes(ws):
        await ws.close(code=1008, reason="version mismatch")

    async def pings(ws):
        await ws.ping()

    async def ping_in_bootstrap(ws):
        await ws.send(accepted)
        await ws.send(b"\x02%PDF")
        await ws.ping()

    async def close_in_bootstrap(ws):
        await ws.send(accepted)
        await ws.send(b"\x02%PDF")
        await ws.close()

    async def presence(ws):
        await ws.send(json.dumps({"PresenceUpdate": {"active_usernames": []}}))

    async def binary_first(ws):
        await ws.send(b"\x02")

    async def bad_json(ws):
        await ws.send("{}")

    async def text_in_bootstrap(ws):
        await ws.send(accepted)
        await ws.send(b"\x02%PDF")
        await ws.send("hello")

    async def unknown_frame(ws):
        await ws.send(accepted)
        await ws.send(bytes([9, 0]))

    cases = [
        (closes, "Failed to receive collaboration bootstrap: Host sent an invalid username handshake"),
        (pings, "Failed to receive collaboration bootstrap: Host sent an invalid username handshake"),
        (ping_in_bootstrap, "Failed to receive collaboration bootstrap: Host sent an invalid bootstrap message"),
        (close_in_bootstrap, "Failed to receive collaboration bootstrap: Host sent an invalid bootstrap message"),
        (presence, "Failed to receive collaboration bootstrap: Host sent an unexpected username handshake"),
        (binary_first, "Failed to receive collaboration bootstrap: Host sent an invalid username handshake"),
        (bad_json, "Failed to receive collaboration bootstrap: Could not read username handshake: "),
        (text_in_bootstrap, "Failed to receive collaboration bootstrap: Host sent an invalid bootstrap message"),
        (unknown_frame, "Failed to receive collaboration bootstrap: Host sent an unknown bootstrap message"),
    ]

    async def run():
        for behaviour, text in cases:
            server, port = await fake_host(behaviour)
            i = client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": port}, wait=False)
            got = await client.seen_soon(lambda r: r["kind"] == "result" and r["id"] == i)
            check(got[0].get("error", "").startswith(text), f"{behaviour.__name__}: {got[0]}")
            server.close()
            await server.wait_closed()
    asyncio.run(run())
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        free = s.getsockname()[1]
    r = client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": free})
    check(r.get("error", "").startswith("Failed to connect to signaling server: "), f"nothing listens: {r}")


def conflict_choices(client):
    """Against a host that says the name is taken: the mirror button answers with the name, the
    collaborator button with the suggestion, and closing the dialog cancels the join unanswered."""
    cases = [(True, "Zed"), (False, "Zed 2"), (None, None)]
    client.send({"holdDialogs": True})

    async def long_conflict(ws):
        await ws.send(json.dumps({"UsernameConflict": {"username": LONG, "suggested_collaborator_username": LONG + " 2"}}))
        await ws.wait_closed()

    async def run():
        server, port = await fake_host(long_conflict)
        i = client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": port}, wait=False)
        shown = (await client.seen_soon(lambda r: r["kind"] == "dialog" and r.get("title") == "Username Already In Use"))[0]
        check(shown["cancelLabel"] == f"Connect as Collaborator ({LONG} 2)" and shown["message"].startswith(LONG + " is already"),
              f"the dialog shows the host's names whole: {shown}")
        client.answer(None)
        await client.seen_soon(lambda r: r["kind"] == "result" and r["id"] == i)
        server.close()
        await server.wait_closed()
        for n, (answer, expected) in enumerate(cases, 1):
            resolutions = []

            async def conflict(ws):
                await ws.send(json.dumps({"UsernameConflict": {"username": "Zed", "suggested_collaborator_username": "Zed 2"}}))
                try:
                    resolutions.append(json.loads(await asyncio.wait_for(ws.recv(), 10)))
                except (asyncio.TimeoutError, websockets.ConnectionClosed):
                    pass
                await ws.close()  # the join ends here, whatever was answered
            server, port = await fake_host(conflict)
            i = client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": port}, wait=False)
            shown = (await client.seen_soon(lambda r: r["kind"] == "dialog" and r.get("title") == "Username Already In Use",
                                            n + 1))[n:]
            check(shown[0]["okLabel"] == "Connect as Mirror" and shown[0]["cancelLabel"] == "Connect as Collaborator (Zed 2)",
                  f"the dialog's buttons: {shown[0]}")
            client.answer(answer)
            got = await client.seen_soon(lambda r: r["kind"] == "result" and r["id"] == i)
            server.close()
            await server.wait_closed()
            if expected is None:
                check(got[0].get("error") == "Failed to receive collaboration bootstrap: Joining the collaboration session was cancelled",
                      f"closing the dialog cancels the join: {got[0]}")
                check(resolutions == [], f"a closed dialog sends no name: {resolutions}")
            else:
                check(resolutions == [{"UsernameResolution": {"username": expected}}],
                      f"answer {answer} resolves to {expected}: {resolutions}")
    asyncio.run(run())
    client.send({"holdDialogs": False})


async def hosting_without_mdns(root):
    """No mDNS responder can be reached (no system bus for Avahi): every start still hosts, tells the
    person once per start in a notice the program does not wait on, and a client given the address joins."""
    show = f"{root}/shows/unadvertised.wfx"
    shutil.copy(f"{DATA}/v0_13_0_full.wfx", show)
    app = App(f"{root}/no-mdns", [show], env={"DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={root}/no-bus"})
    app.call("Welcome", "set_username_command", {"username": "Mina"})
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == DOC)
    for starts in (1, 2):
        if starts > 1:
            app.call(DOC, "stop_collaboration_server_command")
        port = start_hosting(app)
        notices = app.dialogs("Unexpected error")
        check(len(notices) == starts and all(n.get("messageKind") == "error" for n in notices)
              and all(n["message"].startswith("Failed to start mDNS service, service discovery unavailable: ")
                      and len(n["message"]) > 62 for n in notices),
              f"start {starts} says discovery is unavailable: {notices}")
    check(app.call(DOC, "get_collaboration_role_command")["value"] == "host", "it hosts without the advertisement")
    ws = await join(port, "Ana")
    accepted = await asyncio.wait_for(ws.recv(), 10)
    check(json.loads(accepted) == {"UsernameAccepted": {"username": "Ana"}}, f"a client given the address joins: {accepted}")
    await ws.close()
    app.p.kill()


def saving_then_hosting(root):
    """A show with no file yet is saved where the save dialog says, then hosted: a URL that names
    no local path is refused, a "file:" URL is its local path, and the file gets the ".wfx"
    extension."""
    os.makedirs(f"{root}/saving")
    shutil.copy(f"{DATA}/tiny.pdf", f"{root}/saving/script.pdf")
    pdf = f"{root}/saving/script.pdf"
    app = App(f"{root}/saver")
    app.call("Welcome", "set_username_command", {"username": "Mina"})
    app.answer([pdf])
    job = app.call("Welcome", "pick_pdf_import_file")["value"]["jobId"]
    app.call("Welcome", "new_document_from_pdf", {"importJobId": job, "pdfPath": pdf})
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == DOC)
    args = {"showFile": show_of(f"{DATA}/v0_13_0_full.wfx"), "pdfData": list(b"%PDF")}
    app.answer("https://example.com/show.wfx")
    r = app.call(DOC, "save_and_start_collaboration_server_command", args)
    check(r.get("error") == "A local save path is required", f"a remote URL is refused: {r}")
    app.answer("file://" + f"{root}/saving/our show".replace(" ", "%20"))
    r = app.call(DOC, "save_and_start_collaboration_server_command", args)
    check(r.get("ok") and isinstance(r.get("value"), str), f"a file URL is saved to and hosted: {r}")
    check(os.path.exists(f"{root}/saving/our show.wfx"), f"saved with the extension: {os.listdir(root + '/saving')}")
    app.call(DOC, "stop_collaboration_server_command")
    app.exit()


root = tempfile.mkdtemp(prefix="wf-collab-")
try:
    os.makedirs(f"{root}/shows")
    show_path = f"{root}/shows/host.wfx"
    shutil.copy(f"{DATA}/v0_13_0_full.wfx", show_path)
    host = App(f"{root}/host", [show_path])
    host.call("Welcome", "set_username_command", {"username": "Mina"})
    host.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == DOC)
    check(host.call(DOC, "start_collaboration_server_command").get("error") is None, "a saved show can host")
    host.call(DOC, "stop_collaboration_server_command")
    port = asyncio.run(host_side(host, root, show_path))

    # A second instance joins: the host's show, edits both ways.
    client = App(f"{root}/client")
    check(client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": port})["error"]
          == "Enter a username before using collaboration.", "joining needs a user name")
    client.call("Welcome", "set_username_command", {"username": "Zed"})
    join_errors(client)
    conflict_choices(client)
    r = client.call("Welcome", "join_collaboration_server_command", {"address": "127.0.0.1", "port": port}, wait=False)
    joined = client.wait_for(lambda x: x["kind"] == "result" and x["id"] == r, 30)
    check(joined.get("ok"), f"the second instance joins: {joined}")
    client.wait_for_log(f"Connecting to server: ws://127.0.0.1:{port}")
    check(client.call(DOC, "get_collaboration_role_command")["value"] == "client", "the joined document is a client")
    check(client.call(DOC, "get_effective_username_command")["value"] == "Zed", "the accepted name is in effect")
    same = client.call(DOC, "get_crdt_root_state_command", {"docKind": "show"})["value"]
    check(same == host.call(DOC, "get_crdt_root_state_command", {"docKind": "show"})["value"], "the client holds the host's show")
    deadline = time.time() + 10
    while host.call(DOC, "get_active_collaboration_usernames_command")["value"] != ["Mina", "Zed"] and time.time() < deadline:
        time.sleep(0.05)
    check(host.call(DOC, "get_active_collaboration_usernames_command")["value"] == ["Mina", "Zed"], "the host sees Zed")
    check(client.call(DOC, "get_active_collaboration_usernames_command")["value"] == ["Mina", "Zed"], "the client sees both")
    check(any("New client" in d.get("payload", "") for d in host.seen(lambda x: x["kind"] == "event" and x["event"] == "SuccessMessage")),
          "the host is shown the client that joined")
    # An update that reaches the host from elsewhere reaches the joined instance at once.
    async def send_probe():
        ws = await join(port, "Probe")
        await asyncio.wait_for(ws.recv(), 10)
        await read_bootstrap(ws)
        await ws.send(bytes([3, 0, 0, 0, 1, 0]) + probe_update(root))
        sent = time.time()
        got = client.wait_for(lambda x: x["kind"] == "event" and x["event"] == "crdt_update_1"
                              and x["payload"]["origin"] == {"External": "Host"}, 10)
        check(time.time() - sent < 1.0, f"the joined instance has the update within 1 s ({time.time() - sent:.2f} s)")
        await ws.close()
    asyncio.run(send_probe())
    host.call(DOC, "stop_collaboration_server_command")
    client.wait_for(lambda x: x["kind"] == "dialog" and x.get("title") == "Session Disconnected", 10)
    deadline = time.time() + 5
    while client.call(DOC, "get_collaboration_role_command")["value"] != "none" and time.time() < deadline:
        time.sleep(0.05)
    check(client.call(DOC, "get_collaboration_role_command")["value"] == "none", "the client role ends with the session")
    # The document stays open as a document of this instance, with no role.
    check(not client.seen(lambda x: x["kind"] == "window" and x["op"] == "destroy" and x["label"] == DOC),
          "the client's document stays open when its host goes")
    asyncio.run(stale_handshake(host))
    host_pings_a_client(root)
    hosting_on_one_interface(host)
    asyncio.run(hosting_without_mdns(root))
    saving_then_hosting(root)
finally:
    if not os.environ.get("WF_KEEP_ROOT"):
        shutil.rmtree(root, ignore_errors=True)
    else:
        print("kept", root)
finish()
