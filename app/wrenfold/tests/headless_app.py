"""`wrenfold --headless` driven from Python: start the program, send JSON lines, wait for the
lines it writes. Shared by the end-to-end scripts of this folder.

    app = App(root, [show_path])          # waits for {"kind": "ready"}
    r = app.call("Document:1-Pdf", "get_server_status")   # the result line
    check(r["value"] is True, "server runs")
    finish()                              # prints the failures and exits 1 when there were any
"""
import asyncio, json, os, queue, subprocess, sys, threading, time

BINARY = None  # set by the script from its command line

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)


class App:
    def __init__(self, root, args=(), limit_file_size=None, env=None, program=None, user=None):
        """`program` runs in place of BINARY; `user` (a uid) runs it as that user and group."""
        env = dict(os.environ, XDG_STATE_HOME=f"{root}/state", XDG_CONFIG_HOME=f"{root}/config", **(env or {}))
        pre = None
        if limit_file_size:
            import resource
            pre = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))
        # Bytes that are not UTF-8 come through as lone surrogates, so a test can see them.
        who = {"user": user, "group": user} if user is not None else {}
        self.p = subprocess.Popen([program or BINARY, "--headless", *args], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, errors="surrogateescape", env=env,
                                  preexec_fn=pre, **who)
        self.root, self.log_counts = root, {}
        self.lines, self.q, self.next_id = [], queue.Queue(), 0
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for(lambda r: r["kind"] in ("ready", "exit"))

    def _read(self):
        for line in self.p.stdout:
            self.q.put(json.loads(line))

    def wait_for(self, pred, timeout=10):
        end = time.time() + timeout
        for r in self.lines:
            if pred(r) and not r.get("_taken"):
                r["_taken"] = True
                return r
        while time.time() < end:
            try:
                r = self.q.get(timeout=0.1)
            except queue.Empty:
                continue
            self.lines.append(r)
            if pred(r):
                r["_taken"] = True
                return r
        raise TimeoutError("no matching line; seen: " + "\n".join(json.dumps(l) for l in self.lines[-15:]))

    def send(self, obj):
        self.p.stdin.write(json.dumps(obj) + "\n")
        self.p.stdin.flush()

    def call(self, window, command, args=None, wait=True):
        self.next_id += 1
        i = self.next_id
        self.send({"window": window, "command": command, "args": args or {}, "id": i})
        return self.wait_for(lambda r: r["kind"] == "result" and r["id"] == i) if wait else i

    def answer(self, value):
        self.send({"answer": value})

    def seen(self, pred):
        while True:
            try:
                self.lines.append(self.q.get(timeout=0.3))
            except queue.Empty:
                break
        return [r for r in self.lines if pred(r)]

    def seen_now(self, pred):
        """The lines read so far that match, without waiting for the program to fall quiet (for
        polling loops that must not hold up an event loop of their own)."""
        while True:
            try:
                self.lines.append(self.q.get_nowait())
            except queue.Empty:
                break
        return [r for r in self.lines if pred(r)]

    async def seen_soon(self, pred, count=1, timeout=10):
        """Polls (yielding to the caller's asyncio loop) until `count` lines match; those lines."""
        end = time.time() + timeout
        while len(found := self.seen_now(pred)) < count:
            if time.time() > end:
                raise TimeoutError("no matching line; seen: " + "\n".join(json.dumps(l) for l in self.lines[-15:]))
            await asyncio.sleep(0.02)
        return found

    def dialogs(self, title=None):
        return self.seen(lambda r: r["kind"] == "dialog" and (title is None or r.get("title") == title))

    def wait_for_log(self, text, timeout=10):
        """Waits until the program's log holds `text` as often again as when last asked."""
        folder = f"{self.root}/state/org.wrenfold.desktop"
        wanted = self.log_counts.get(text, 0) + 1
        end = time.time() + timeout
        while time.time() < end:
            found = 0
            for name in os.listdir(folder) if os.path.isdir(folder) else ():
                if name.endswith(".log"):
                    with open(f"{folder}/{name}", errors="replace") as f:
                        found += f.read().count(text)
            if found >= wanted:
                self.log_counts[text] = wanted
                return
            time.sleep(0.05)
        raise TimeoutError(f"the log never said {text!r}")

    def log_text(self):
        """Everything the program has logged so far."""
        folder = f"{self.root}/state/org.wrenfold.desktop"
        text = ""
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else ():
            if name.endswith(".log"):
                with open(f"{folder}/{name}", errors="replace") as f:
                    text += f.read()
        return text

    def exit(self, code=0):
        self.send({"exit": code})
        return self.wait_for(lambda r: r["kind"] == "exit", 10)



def show_of(path):
    """The show of a .wfx file."""
    with open(path) as f:
        return json.load(f)["showFile"]


def events(app, name):
    """The events named `name` the program has sent so far."""
    return app.seen(lambda r: r["kind"] == "event" and r["event"] == name)


def finish():
    print("failures:", len(FAILURES))
    sys.exit(1 if FAILURES else 0)
