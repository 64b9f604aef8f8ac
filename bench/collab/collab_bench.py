#!/usr/bin/env python3
"""Collaboration benchmark through `wrenfold --headless`:

- join time: from the connection to the last bootstrap frame, for shows whose script PDF has
  the given sizes (default 10 and 100 MB);
- relay latency: a client sends an update; the host imports it and answers the sender's version
  vector with a repair that every client receives. Measured per client count (default 1, 5, 20),
  beside a python3-websockets relay that sends the same frame to the same clients: the floor of
  the transport.

Wall times on a loaded machine are inflated alike for both sides; compare the two columns.
"""
import argparse, asyncio, base64, json, os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../app/wrenfold/tests"))
import headless_app
from headless_app import App
import websockets

DOC = "Document:1-Pdf"


def show_with_pdf(template, path, megabytes):
    with open(template) as f:
        show = json.load(f)
    show["pdf"] = base64.b64encode(b"%PDF-1.4\n" + os.urandom(megabytes * 1024 * 1024)).decode()
    with open(path, "w") as f:
        json.dump(show, f)


def host(root, show, name):
    app = App(f"{root}/{name}", [show])
    app.call("Welcome", "set_username_command", {"username": "Host"})
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == DOC, 60)
    app.call(DOC, "start_collaboration_server_command")
    port = int(app.call(DOC, "get_collab_server_socket_address_command")["value"].rsplit(":", 1)[1])
    return app, port


async def connect(port, name, version):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None)
    await ws.send(json.dumps({"Introduction": {"client_name": "bench", "client_version": version, "username": name}}))
    await ws.recv()
    for _ in range(5):
        await ws.recv()
    return ws


async def join_time(port, version):
    start = time.perf_counter()
    ws = await connect(port, f"J{time.time_ns()}", version)
    took = time.perf_counter() - start
    await ws.close()
    return took


async def next_update(ws):
    while True:
        msg = await ws.recv()
        if isinstance(msg, bytes) and msg[0] == 3:
            return time.perf_counter()


async def relay_round(sender, receivers, frame, attempts=5, seconds=3.0):
    """The time from sending `frame` until every receiver has its update. The host spaces its
    repairs to one peer, so on a busy machine a round can come too soon and go unanswered: such a
    round is sent again after a wait, and a host that never answers fails the run, not hangs it."""
    for _ in range(attempts):
        waits = [asyncio.create_task(next_update(ws)) for ws in receivers]
        start = time.perf_counter()
        await sender.send(frame)
        try:
            ends = await asyncio.wait_for(asyncio.gather(*waits), seconds)
            return max(ends) - start
        except asyncio.TimeoutError:
            for wait in waits:
                wait.cancel()
    raise RuntimeError(f"the host relayed no update to every client in {attempts} tries of {seconds} s")


async def floor_relay(count, frame, rounds):
    clients = set()

    async def serve(ws):
        clients.add(ws)
        try:
            async for msg in ws:
                websockets.broadcast(clients, msg)
        finally:
            clients.discard(ws)

    async with websockets.serve(serve, "127.0.0.1", 0, max_size=None) as server:
        port = server.sockets[0].getsockname()[1]
        sender = await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None)
        receivers = [await websockets.connect(f"ws://127.0.0.1:{port}/", max_size=None) for _ in range(count)]
        while len(clients) < count + 1:
            await asyncio.sleep(0.01)
        times = [await relay_round(sender, receivers, frame) for _ in range(rounds)]
        for ws in [sender, *receivers]:
            await ws.close()
    return statistics.median(times)


async def host_relay(port, version, count, frame, rounds):
    sender = await connect(port, "Sender", version)
    receivers = [await connect(port, f"R{i}", version) for i in range(count)]
    times = []
    for _ in range(rounds):
        times.append(await relay_round(sender, receivers, frame))
        await asyncio.sleep(0.3)  # repairs to one peer are spaced 250 ms apart
    for ws in [sender, *receivers]:
        await ws.close()
    return statistics.median(times)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--wrenfold", required=True)
    p.add_argument("--kelmtool", required=True)
    p.add_argument("--show", required=True, help="a show file whose PDF is replaced")
    p.add_argument("--version", required=True, help="the program's version text")
    p.add_argument("--pdf-mb", default="10,100")
    p.add_argument("--clients", default="1,5,20")
    p.add_argument("--rounds", type=int, default=10)
    a = p.parse_args()
    headless_app.BINARY = a.wrenfold
    root = tempfile.mkdtemp(prefix="wf-collab-bench-")
    try:
        with open(f"{root}/probe.json", "w") as f:
            json.dump({"benchProbe": {"n": "x"}}, f)
        subprocess.run([a.kelmtool, "snapshot", f"{root}/probe.json", f"{root}/probe.blob"], check=True)
        with open(f"{root}/probe.blob", "rb") as f:
            frame = bytes([3, 0, 0, 0, 1, 0]) + f.read()  # an empty version vector: every client gets the repair
        print("join time (connection to last bootstrap frame)")
        for mb in [int(x) for x in a.pdf_mb.split(",")]:
            show = f"{root}/show-{mb}.wfx"
            show_with_pdf(a.show, show, mb)
            app, port = host(root, show, f"host-{mb}")
            times = [asyncio.run(join_time(port, a.version)) for _ in range(max(1, a.rounds // 3))]
            print(f"  PDF {mb:4d} MB: {statistics.median(times) * 1000:9.1f} ms")
            app.exit()
        print("relay latency, median of rounds (sender -> host -> every client | python relay floor)")
        show = f"{root}/show-small.wfx"
        show_with_pdf(a.show, show, 1)
        app, port = host(root, show, "host-relay")
        for count in [int(x) for x in a.clients.split(",")]:
            ours = asyncio.run(host_relay(port, a.version, count, frame, a.rounds))
            floor = asyncio.run(floor_relay(count, frame, a.rounds))
            print(f"  {count:3d} clients: {ours * 1000:8.2f} ms | floor {floor * 1000:8.2f} ms")
        app.answer(True)  # the relayed edits left the show unsaved: quit without saving
        app.exit()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
