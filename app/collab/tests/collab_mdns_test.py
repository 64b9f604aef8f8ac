#!/usr/bin/env python3
"""mDNS around a hosting `wrenfold --headless`, with Avahi's own tools as the peers: the
advertisement while hosting (renamed for a second host, naming this host anew when its name
changes), its withdrawal, a host bound to 127.0.0.1 advertised there alone, and discovery of a service that avahi-publish announces. Skips (exit 77) only when no Avahi daemon can run here.
Where no Avahi daemon answers on the system bus it starts a bus and a daemon of its own, which no
other program finds, and stops them again; a daemon that was running stays. Either way the machine
is left as the test found it."""
import ipaddress, os, shutil, socket, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../wrenfold/tests"))
import headless_app
from headless_app import App, check, finish

BINARY, DATA = sys.argv[1:3]
headless_app.BINARY = BINARY
SERVICE = "_wrenfold_collaboration._tcp"
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)


def daemon_runs():
    """Whether a daemon answers on the system bus (what avahi-browse needs, without its second
    of waiting for the network's answers)."""
    return subprocess.run(["dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.Avahi", "/",
                           "org.freedesktop.Avahi.Server.GetVersionString"],
                          capture_output=True, timeout=10).returncode == 0


def until(probe, accept, timeout=10):
    """Asks `probe` again until `accept` takes its answer or `timeout` seconds pass; its last answer."""
    end = time.time() + timeout
    while not accept(answer := probe()) and time.time() < end:
        time.sleep(0.2)
    return answer


# The system bus and Avahi daemon this test starts when none answers: a bus of its own, whose
# socket lies in the test's folder and which only this test's programs are told of (no other
# program finds it, so none is left without a bus when it ends), and a daemon on it whose run
# folder is private to it (so that it neither takes the machine's pid file nor meets another
# test's daemon). Started last, stopped first.
started = []
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
# The daemon in a mount namespace of its own with an empty /run; where namespaces are refused, as
# it is (it then refuses to start beside another daemon, and the test skips).
AVAHI = ["avahi-daemon", "--no-rlimits", "--no-drop-root", "--no-chroot"]
AVAHI_PRIVATE = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                 "mount -t tmpfs tmpfs /run && exec " + " ".join(AVAHI)]


def bus_id(env=None):
    """The ID of the system bus that a program with `env` finds, or None when none answers."""
    r = subprocess.run(["dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                        "org.freedesktop.DBus.GetId"], capture_output=True, text=True, timeout=10, env=env)
    return r.stdout.split('"')[1] if r.returncode == 0 and '"' in r.stdout else None


def others_bus_id():
    """The ID of the system bus that other programs find (they are not told of this test's)."""
    return bus_id({k: v for k, v in os.environ.items() if k != "DBUS_SYSTEM_BUS_ADDRESS"})


def start(command, ready):
    """Starts `command` as one of this test's daemons; whether `ready` holds within 5 s while it runs."""
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.append(process)
    for _ in range(50):
        if ready():
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.1)
    return False


def ensure_daemon(folder):
    if daemon_runs():
        return True
    socket_path = f"{folder}/system_bus_socket"
    with open(f"{folder}/system_bus.conf", "w") as f:
        f.write(BUS_CONFIG.format(socket=socket_path))
    os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={socket_path}"
    if not start(["dbus-daemon", f"--config-file={folder}/system_bus.conf", "--nofork"], lambda: bus_id() is not None):
        return False
    return start(AVAHI_PRIVATE, daemon_runs) or start(AVAHI, daemon_runs)


def stop_started_daemons():
    """Stops the daemons this test started, the last started first, and waits until they are gone."""
    while started:
        process = started.pop()
        if process.poll() is None:
            process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            check(False, f"the daemon {process.args[0]} this test started ends when asked")


def browse():
    """The resolved services of our type: (instance name, port, txt) for IPv4."""
    out = subprocess.run(["avahi-browse", "-rpt", SERVICE], capture_output=True, text=True, timeout=30).stdout
    found = set()
    for line in out.splitlines():
        f = line.split(";")
        if f[0] == "=" and f[2] == "IPv4":
            found.add((f[3].replace("\\032", " ").replace("\\035", "#"), int(f[8]), f[9]))
    return found


def browse_resolved(port):
    """Where avahi-browse resolves the service with `port`: (interface, address) for IPv4."""
    out = subprocess.run(["avahi-browse", "-rpt", SERVICE], capture_output=True, text=True, timeout=30).stdout
    return {(f[1], f[7]) for f in (line.split(";") for line in out.splitlines())
            if f[0] == "=" and f[2] == "IPv4" and int(f[8]) == port}


def read_name(data, at):
    """A DNS name at `at` (following compression pointers) and the offset after it."""
    labels, end = [], None
    while data[at]:
        if data[at] >= 0xC0:
            end = end or at + 2
            at = ((data[at] & 0x3F) << 8) | data[at + 1]
            continue
        labels.append(data[at + 1:at + 1 + data[at]].decode(errors="replace"))
        at += 1 + data[at]
    return ".".join(labels), end or at + 1


def heard_records(seconds=3, complete=lambda records: False, skip_interface=None):
    """Every record of the multicast answers to one PTR query for our type: (name, type, ttl, rdata, message, offset).
    Listens for `seconds`, or until the records are `complete` and a straggling answer had time to come.
    Datagrams that arrive on the interface `skip_interface` (an index) are left out."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    s.bind(("", 5353))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton("224.0.0.251") + socket.inet_aton("0.0.0.0"))
    qname = b"".join(bytes([len(l)]) + l for l in (b"_wrenfold_collaboration", b"_tcp", b"local")) + b"\0"
    s.sendto(bytes(12)[:5] + b"\1" + bytes(6) + qname + b"\0\x0c\0\1", ("224.0.0.251", 5353))
    records, end = [], time.time() + seconds
    while time.time() < end:
        if complete(records):
            end = min(end, time.time() + 0.3)
        s.settimeout(max(end - time.time(), 0.01))
        try:
            data, ancillary, _, _ = s.recvmsg(9000, socket.CMSG_SPACE(12))
        except socket.timeout:
            break
        # in_pktinfo starts with the index of the interface the datagram arrived on.
        arrived = next((int.from_bytes(d[:4], sys.byteorder) for level, kind, d in ancillary
                        if level == socket.IPPROTO_IP and kind == IP_PKTINFO), None)
        if skip_interface is not None and arrived == skip_interface:
            continue
        if not data[2] & 0x80:
            continue  # a query
        counts = [int.from_bytes(data[i:i + 2], "big") for i in (4, 6, 8, 10)]
        at = 12
        for _ in range(counts[0]):
            at = read_name(data, at)[1] + 4
        for _ in range(sum(counts[1:])):
            name, at = read_name(data, at)
            rtype, ttl, size = int.from_bytes(data[at:at + 2], "big"), int.from_bytes(data[at + 4:at + 8], "big"), int.from_bytes(data[at + 8:at + 10], "big")
            records.append((name, rtype, ttl, data[at + 10:at + 10 + size], data, at + 10))
            at += 10 + size
    s.close()
    return records


def our_records(port, seconds=3, skip_interface=None):
    """The heard PTR, SRV and TXT records of the instance advertised with `port`: (type, ttl, target of an SRV).
    Stops listening once all three came (the daemon answers one query in one go)."""
    def ours(records):
        named = {n for n, t, _, rd, _, _ in records if t == 33 and int.from_bytes(rd[4:6], "big") == port}
        return [(t, ttl, read_name(data, at + 6)[0] if t == 33 else None) for n, t, ttl, _, data, at in records
                if (t in (33, 16) and n in named) or (t == 12 and read_name(data, at)[0] in named)]
    return ours(heard_records(seconds, lambda records: {t for t, _, _ in ours(records)} == {12, 33, 16}, skip_interface))


def srv_targets(records):
    """The hosts that the SRV records among `our_records` name."""
    return {target for t, _, target in records if t == 33}


def set_host_name(name):
    """Whether the daemon took the new host name; a daemon whose bus policy refuses renames
    leaves that check out rather than failing the rest."""
    try:
        return subprocess.run(["avahi-set-host-name", name], capture_output=True, timeout=10).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def port_of(app, label, args=None):
    r = app.call(label, "start_collaboration_server_command", args)
    check(r.get("ok"), f"{label} hosts: {r}")
    return int(app.call(label, "get_collab_server_socket_address_command")["value"].rsplit(":", 1)[1])


root = tempfile.mkdtemp(prefix="wf-mdns-")
os.makedirs(f"{root}/daemons")
if not ensure_daemon(f"{root}/daemons"):
    stop_started_daemons()
    shutil.rmtree(root, ignore_errors=True)
    print("SKIP: no Avahi daemon can run in this sandbox")
    sys.exit(77)

publisher = app = None
extra = []
try:
    os.makedirs(f"{root}/shows")
    shows = [f"{root}/shows/{n}.wfx" for n in ("one", "two")]
    for s in shows:
        shutil.copy(f"{DATA}/v0_13_0_minimal.wfx", s)
    app = App(f"{root}/host", shows)
    app.call("Welcome", "set_username_command", {"username": "Mina"})
    for label in ("Document:1-Pdf", "Document:2-Pdf"):
        app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == label)

    first = port_of(app, "Document:1-Pdf")
    services = until(browse, lambda found: ("Wrenfold Collaboration Server", first, '"path=/"') in found)
    check(("Wrenfold Collaboration Server", first, '"path=/"') in services, f"advertised with its port and TXT: {services}")
    # No other program finds the bus this test started (the bus of a program that did, stopped
    # at the test's end, would leave it without one).
    own, others = bus_id(), others_bus_id()
    check(not started or own != others, f"other programs find another system bus than this test's {own}: {others}")
    # An answer the daemon held back (it multicasts a record at most once a second) is asked again.
    heard = until(lambda: our_records(first), lambda heard: {t for t, _, _ in heard} == {12, 33, 16})
    ttls = {(t, ttl) for t, ttl, _ in heard}
    check(ttls == {(12, 60), (33, 60), (16, 60)}, f"the PTR, SRV and TXT records live 60 s: {ttls}")
    # The SRV record follows the daemon's host name when it changes.
    targets = srv_targets(heard)
    check(len(targets) == 1 and next(iter(targets)).endswith(".local"), f"the SRV record names this host: {targets}")
    original_host = next(iter(targets))[:-len(".local")]
    renamed = f"wf-renamed-{os.getpid()}"
    if set_host_name(renamed):
        try:
            targets = until(lambda: srv_targets(our_records(first, 1.5)), lambda heard: heard == {renamed + ".local"}, 20)
            check(targets == {renamed + ".local"}, f"the SRV record names the renamed host: {targets}")
            check(("Wrenfold Collaboration Server", first, '"path=/"') in browse(), "still advertised after the rename")
        finally:
            check(set_host_name(original_host), f"Avahi takes back the host name {original_host}")
    else:
        print("skipped: this Avahi daemon refuses a new host name, so the SRV record's rename is not checked")
    second = port_of(app, "Document:2-Pdf")
    services = until(browse, lambda found: {first, second} <= {p for _, p, _ in found} and len({n for n, _, _ in found}) >= 2)
    ports = {p for _, p, _ in services}
    names = {n for n, _, _ in services}
    check({first, second} <= ports and len(names) >= 2, f"a second host is advertised under another name: {services}")
    check(not app.dialogs("Unexpected error"), "no mDNS failure shown")

    for label in ("Document:1-Pdf", "Document:2-Pdf"):
        app.call(label, "stop_collaboration_server_command")
    left = until(browse, lambda found: not {p for _, p, _ in found} & {first, second}, 5)
    check(not {p for _, p, _ in left} & {first, second}, "the advertisements are withdrawn after stopping")

    # A host bound to 127.0.0.1 is advertised on loopback with that address, and on no network:
    # nothing of it is multicast on the machine's other interfaces (the daemon's loopback traffic
    # reaches the listening socket too, and is left out).
    local = port_of(app, "Document:1-Pdf", {"address": "127.0.0.1"})
    where = until(lambda: browse_resolved(local), bool)
    check(where == {("lo", "127.0.0.1")}, f"the loopback host is resolved on lo at 127.0.0.1 alone: {where}")
    heard = our_records(local, skip_interface=socket.if_nametoindex("lo"))
    check(not heard, f"nothing of the loopback host is heard on the network: {heard}")
    app.call("Document:1-Pdf", "stop_collaboration_server_command")

    # Discovery: a service announced by avahi-publish is found with its port and this host's address.
    publisher = subprocess.Popen(["avahi-publish", "-s", "Probe Server", SERVICE, "45678", "path=/"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # It says so once its name is probed and the service announced.
    established = publisher.stdout.readline()
    check(established.startswith("Established under name"), f"avahi-publish announces the probe: {established!r}")
    app.call("Welcome", "find_mdns_servers_command", wait=False)
    found = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "found_collab_server"
                         and r["payload"]["port"] == 45678, 20)["payload"]
    # Avahi may answer over loopback when that interface carries multicast; that is this host too.
    addresses = subprocess.run(["hostname", "-I"], capture_output=True, text=True).stdout.split()
    check(found["ip"] in addresses or ipaddress.ip_address(found["ip"]).is_loopback,
          f"found at this host's address: {found} in {addresses}")
    check(found["name"].endswith(".local"), f"the address record's name: {found}")

    # A host whose name is longer than any screen shows is reported under its whole name.
    long_host = ".".join(c * 60 for c in "abc") + ".local"
    named = subprocess.Popen(["avahi-publish", "-a", "-R", long_host, "127.0.0.9"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    extra.append(named)
    check(named.stdout.readline().startswith("Established under name"), "avahi-publish announces the long host name")
    served = subprocess.Popen(["avahi-publish", "-s", "-H", long_host, "Long Server", SERVICE, "45679", "path=/"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    extra.append(served)
    check(served.stdout.readline().startswith("Established under name"), "avahi-publish announces its service")
    app.call("Welcome", "find_mdns_servers_command", wait=False)
    found = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "found_collab_server"
                         and r["payload"]["port"] == 45679 and r["payload"]["ip"] == "127.0.0.9", 20)["payload"]
    check(found["name"] == long_host, f"the long host name arrives whole: {found}")
finally:
    for process in extra:
        process.terminate()
        process.wait()
    if publisher:
        publisher.terminate()
        publisher.wait()
    if app:
        app.p.kill()
    stop_started_daemons()
    shutil.rmtree(root, ignore_errors=True)
finish()
