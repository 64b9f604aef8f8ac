#!/usr/bin/python3
"""Request-to-reply latency of `/wrenfold/cues/get` through the whole program: `wrenfold
--headless` with a show of N cues and its OSC server on loopback, beside a bare UDP echo (a
thread of this script answering the same datagram) as the floor, measured by the same client.

    osc_app_latency.py WRENFOLD SHOW_FILE [--requests N] [--cues 50,500,2000]

Prints one line per cue count: p50 and p99 in microseconds for the program and for the echo,
and the program's CPU time per request (user + system, from /proc), which a loaded machine
inflates far less than wall time.
"""
import argparse, json, os, socket, struct, subprocess, tempfile, threading, time, uuid


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


REQUEST = osc_string("/wrenfold/cues/get") + osc_string(",")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def show_with(template, cues, port, path):
    with open(template) as f:
        wfx = json.load(f)
    show = wfx["showFile"]
    first = show["cues"][0]
    show["cues"] = [dict(first, id=str(uuid.UUID(int=i + 1, version=4)), cueNumber=str(i + 1)) for i in range(cues)]
    wfx["backendData"] = {"networking": {"osc_server_socket": f"127.0.0.1:{port}", "osc_server_state": "Enabled"}}
    with open(path, "w") as f:
        json.dump(wfx, f)


def percentiles(samples):
    samples = sorted(samples)
    return samples[len(samples) // 2], samples[min(len(samples) - 1, len(samples) * 99 // 100)]


def measure(port, requests):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(2)
    samples = []
    for _ in range(requests):
        start = time.perf_counter()
        sock.sendto(REQUEST, ("127.0.0.1", port))
        sock.recvfrom(65536)
        samples.append((time.perf_counter() - start) * 1e6)
    sock.close()
    return percentiles(samples[requests // 10:])  # the first tenth warms up


def echo_server(port, stop):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    sock.settimeout(0.2)
    while not stop.is_set():
        try:
            data, peer = sock.recvfrom(65536)
        except socket.timeout:
            continue
        sock.sendto(data, peer)
    sock.close()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wrenfold")
    parser.add_argument("template")
    parser.add_argument("--requests", type=int, default=2000)
    parser.add_argument("--cues", default="50,500,2000")
    args = parser.parse_args()

    stop = threading.Event()
    echo_port = free_port()
    threading.Thread(target=echo_server, args=(echo_port, stop), daemon=True).start()
    time.sleep(0.1)
    with tempfile.TemporaryDirectory() as root:
        for cues in (int(c) for c in args.cues.split(",")):
            port = free_port()
            show = f"{root}/bench-{cues}.wfx"
            show_with(args.template, cues, port, show)
            env = dict(os.environ, XDG_STATE_HOME=f"{root}/state", XDG_CONFIG_HOME=f"{root}/config")
            app = subprocess.Popen([args.wrenfold, "--headless", show], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   text=True, env=env)
            for line in app.stdout:
                if '"ServerStatusUpdate"' in line:
                    break
            # The program's events (its log events carry whole replies) are read by a process of
            # their own: a reading thread here would hold the interpreter lock against the client.
            drain = subprocess.Popen(["cat"], stdin=app.stdout, stdout=subprocess.DEVNULL)
            before = cpu_seconds(app.pid)
            p50, p99 = measure(port, args.requests)
            cpu_us = (cpu_seconds(app.pid) - before) / args.requests * 1e6
            e50, e99 = measure(echo_port, args.requests)
            print(f"cues={cues:5d}  program p50={p50:8.1f} us p99={p99:8.1f} us  cpu/request={cpu_us:8.1f} us"
                  f"  |  echo p50={e50:6.1f} us p99={e99:6.1f} us", flush=True)
            app.stdin.write('{"exit": 0}\n')
            app.stdin.close()
            app.wait(10)
            drain.wait(10)
    stop.set()


if __name__ == "__main__":
    main()
