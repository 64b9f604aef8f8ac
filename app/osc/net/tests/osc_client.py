"""An OSC client on python3-liblo for the server tests.

    osc_client.py HOST PORT REPLIES ADDRESS [s:TEXT | i:NUMBER | f:NUMBER]...

Sends one message from its own server socket, then prints every message it receives (up to
REPLIES, at most 5 seconds) as one JSON line {"path": ..., "types": ..., "args": [...]}.

Debian's liblo speaks IPv4 only, so for an IPv6 HOST the client is a plain IPv6 UDP socket
with the few lines of OSC (string, int and float arguments) written out here.
"""
import json
import socket
import struct
import sys
import time

import liblo


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def encode(address, args):
    tags = "," + "".join(kind for kind, _ in args)
    body = b""
    for kind, value in args:
        body += {"i": lambda v: struct.pack(">i", v), "f": lambda v: struct.pack(">f", v),
                 "s": osc_string}[kind](value)
    return osc_string(address) + osc_string(tags) + body


def read_string(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), (end + 4) & ~3


def decode(data):
    path, at = read_string(data, 0)
    tags, at = read_string(data, at)
    args = []
    for tag in tags[1:]:
        if tag == "s":
            value, at = read_string(data, at)
        elif tag == "i":
            value, at = struct.unpack(">i", data[at:at + 4])[0], at + 4
        else:
            value, at = struct.unpack(">f", data[at:at + 4])[0], at + 4
        args.append(value)
    return {"path": path, "types": tags[1:], "args": args}


def ipv6_exchange(host, port, replies, address, args):
    sock = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    sock.bind(("::1", 0))
    sock.settimeout(5)
    sock.sendto(encode(address, args), (host, port))
    received = []
    try:
        while len(received) < replies:
            received.append(decode(sock.recvfrom(65536)[0]))
    except socket.timeout:
        pass
    return received


def argument(text):
    kind, _, value = text.partition(":")
    if kind == "i":
        return ("i", int(value))
    if kind == "f":
        return ("f", float(value))
    return ("s", value)


def main():
    host, port, replies, address = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    args = [argument(a) for a in sys.argv[5:]]
    if ":" in host:
        for message in ipv6_exchange(host, port, replies, address, args):
            print(json.dumps(message), flush=True)
        return
    proto = liblo.UDP
    server = liblo.Server(None, proto)
    received = []
    server.add_method(None, None, lambda path, a, types, src: received.append(
        {"path": path, "types": types, "args": list(a)}))
    target = liblo.Address(host, port, proto)
    server.send(target, address, *args)
    deadline = time.time() + 5
    while len(received) < replies and time.time() < deadline:
        server.recv(50)
    for message in received:
        print(json.dumps(message), flush=True)


if __name__ == "__main__":
    main()
