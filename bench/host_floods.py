#!/usr/bin/env python3
"""Floods a browser host and times a logged-in request meanwhile.

Each attack runs against a fresh server (started from --command, whose first line of output
names "http://127.0.0.1:PORT/#token=TOKEN"), or against one already running (--port,
--token and, for the process's figures, --pid):

  1 slow bodies   8 connections send a POST head to a page (no token, Content-Length 1 MiB)
                  and then its body at 1 byte a second
  2 slow heads    1,500 connections send a head 1 byte a second, never finishing it
  3 queued        3,000 connections send a complete `GET /assets/` and never read the answer
  4 all at once   1, 2 and 3 together
  5 descriptors   the server limited to 256 descriptors, 1,000 clients that connect and wait
  6 token bodies  8 connections with the token send an API body (1 MiB) at 1 byte a second
  7 protocol      the cases of PROTOCOL_CASES, each on a connection of its own, answers shown

Flooding connections that the server closes are opened again (an attacker does), at most
2,000 a second. During each attack a logged-in client asks `GET /api/version` 20 times, each
on a new connection, with 5 s to answer; the table shows the median and the worst, how many
got no answer, the most descriptors the server held (/proc/PID/fd), its CPU seconds over the
window and its largest RSS. The flood runs in a process of its own so that it does not delay
the timed client.

    python3 bench/host_floods.py --command 'build/korvessa serve --port 0 --data-dir {data}'
    python3 bench/host_floods.py --command '/tmp/mhd_peer --per-ip 64' --attacks 1,2,3
    python3 bench/host_floods.py --port 41225 --token 26be... --pid 10867

--flood-from 127.0.0.2 sends the floods from another loopback address than the logged-in
client's (127.0.0.1), which shows what a limit per client address can do at best: a browser's
connections, the user's and a hostile page's alike, all come from 127.0.0.1.
"""
import argparse
import collections
import multiprocessing
import os
import re
import resource
import select
import shlex
import shutil
import socket
import statistics
import subprocess
import tempfile
import threading
import time

ADDRESS = re.compile(r"http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]+)")
PROBE_TIMEOUT = 5.0
OPENS_PER_TICK = 100  # every 50 ms
TICK = 0.05


# --- the server under test -------------------------------------------------------------


class Server:
    """A server started from `command` ({data} is an empty folder), optionally with fewer
    descriptors."""

    def __init__(self, command, nofile=None):
        self.data = tempfile.mkdtemp(prefix="host-floods-")
        argv = [part.replace("{data}", self.data) for part in shlex.split(command)]

        def limit():
            if nofile:
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))

        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True,
                                        preexec_fn=limit)
        while True:
            line = self.process.stdout.readline()
            if not line:
                self.stop()
                raise SystemExit(f"{argv[0]} printed no address")
            found = ADDRESS.search(line)
            if found:
                self.port, self.token = int(found.group(1)), found.group(2)
                self.pid = self.process.pid
                return

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.data, ignore_errors=True)


class Running:
    """A server someone else started."""

    def __init__(self, port, token, pid):
        self.port, self.token, self.pid = port, token, pid

    def stop(self):
        pass


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Sampler(threading.Thread):
    """The server's most descriptors and largest RSS, five times a second."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.fds, self.rss, self.done = pid, 0, 0.0, threading.Event()

    def run(self):
        while not self.done.is_set() and self.pid:
            try:
                self.fds = max(self.fds, descriptors(self.pid))
                self.rss = max(self.rss, rss_mib(self.pid))
            except OSError:
                return
            self.done.wait(0.2)


# --- the logged-in client ---------------------------------------------------------------


def exchange(port, data, timeout, source="127.0.0.1", until_close=False):
    """Sends `data` on a new connection and reads until one whole answer (or, with
    `until_close`, until the server closes or `timeout`). Returns (seconds, bytes, error)."""
    start = time.monotonic()
    deadline = start + timeout
    received = b""
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                     source_address=(source, 0))
    except OSError as e:
        return None, b"", type(e).__name__
    try:
        s.sendall(data)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, received, "timeout"
            s.settimeout(left)
            chunk = s.recv(65536)
            if not chunk:
                break
            received += chunk
            if not until_close and answer_complete(received):
                break
    except socket.timeout:
        return None, received, "timeout"
    except OSError as e:
        return None, received, type(e).__name__
    finally:
        s.close()
    return time.monotonic() - start, received, None


def answer_complete(received):
    head_end = received.find(b"\r\n\r\n")
    if head_end < 0:
        return False
    found = re.search(rb"(?im)^content-length:\s*(\d+)", received[:head_end])
    return found is not None and len(received) >= head_end + 4 + int(found.group(1))


def probe(port, token):
    request = (f"GET /api/version HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
               f"X-Korvessa-Token: {token}\r\nConnection: close\r\n\r\n").encode()
    seconds, received, error = exchange(port, request, PROBE_TIMEOUT)
    if error is None and not received.startswith(b"HTTP/1.1 200 "):
        error = received.split(b"\r\n", 1)[0].decode(errors="replace") or "closed"
    return seconds, error


# --- the flood ----------------------------------------------------------------------------


class Group:
    """`count` connections that each send `head` once connected, then `trickle` one byte a
    second (cycling), reading whatever comes back only when `read`."""

    def __init__(self, name, count, head, trickle=b"", read=True, rcvbuf=0):
        self.name, self.count, self.head, self.trickle = name, count, head, trickle
        self.read, self.rcvbuf = read, rcvbuf


class Conn:
    __slots__ = ("sock", "group", "state", "since", "received", "trickled", "next_send")

    def __init__(self, sock, group):
        self.sock, self.group, self.state = sock, group, "connecting"
        self.since = time.monotonic()
        self.received, self.trickled, self.next_send = b"", 0, 0.0


def flood(port, source, groups, stop, report):
    """Keeps every group's connections open until `stop` is set; puts what each group saw on
    `report`: connections opened, closed by the server, the status lines of answers and how
    long the longest-lived connection lasted."""
    ep = select.epoll()
    conns = {}
    live = collections.Counter()
    seen = {g.name: {"opened": 0, "closed": 0, "statuses": collections.Counter(),
                     "longest": 0.0} for g in groups}
    trickling = collections.deque()

    def close(conn, by_server):
        fd = conn.sock.fileno()
        if fd in conns:
            del conns[fd]
            try:
                ep.unregister(fd)
            except OSError:
                pass
        live[conn.group.name] -= 1
        record = seen[conn.group.name]
        record["longest"] = max(record["longest"], time.monotonic() - conn.since)
        if by_server:
            record["closed"] += 1
        status = re.findall(rb"HTTP/1\.[01] (\d{3})", conn.received)
        for code in status:
            record["statuses"][code.decode()] += 1
        conn.state = "closed"
        conn.sock.close()

    def open_one(group):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if group.rcvbuf:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, group.rcvbuf)
        s.setblocking(False)
        try:
            s.bind((source, 0))
            s.connect_ex(("127.0.0.1", port))
        except OSError:
            s.close()
            return False
        conn = Conn(s, group)
        conns[s.fileno()] = conn
        ep.register(s.fileno(), select.EPOLLOUT)
        live[group.name] += 1
        seen[group.name]["opened"] += 1
        return True

    def established(conn):
        fd = conn.sock.fileno()
        if conn.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
            close(conn, True)
            return
        conn.state = "open"
        try:
            conn.sock.send(conn.group.head)
        except OSError:
            close(conn, True)
            return
        events = select.EPOLLRDHUP | (select.EPOLLIN if conn.group.read else 0)
        ep.modify(fd, events)
        if conn.group.trickle:
            conn.next_send = time.monotonic() + 1.0
            trickling.append(conn)

    next_fill = 0.0
    while not stop.is_set():
        now = time.monotonic()
        if now >= next_fill:
            # Round the groups in turn, so that one whose connections the server keeps
            # closing does not take every opening from the others.
            budget = OPENS_PER_TICK
            wanting = [g for g in groups if live[g.name] < g.count]
            while wanting and budget > 0:
                for group in list(wanting):
                    if live[group.name] >= group.count or not open_one(group):
                        wanting.remove(group)
                        continue
                    budget -= 1
            next_fill = now + TICK
        for fd, events in ep.poll(TICK):
            conn = conns.get(fd)
            if conn is None:
                continue
            if conn.state == "connecting":
                if events & (select.EPOLLERR | select.EPOLLHUP):
                    close(conn, True)
                else:
                    established(conn)
                continue
            if events & select.EPOLLIN:
                try:
                    chunk = conn.sock.recv(65536)
                except OSError:
                    chunk = b""
                if chunk:
                    if len(conn.received) < 4096:
                        conn.received += chunk[:4096]
                    continue
                close(conn, True)
                continue
            if events & (select.EPOLLRDHUP | select.EPOLLHUP | select.EPOLLERR):
                close(conn, True)
        now = time.monotonic()
        while trickling and trickling[0].next_send <= now:
            conn = trickling.popleft()
            if conn.state != "open":
                continue
            data = conn.group.trickle
            try:
                conn.sock.send(data[conn.trickled % len(data):][:1])
                conn.trickled += 1
            except BlockingIOError:
                pass
            except OSError:
                close(conn, True)
                continue
            conn.next_send = now + 1.0
            trickling.append(conn)
        # Connections the server never accepted are tried again after 10 s.
        for conn in [c for c in conns.values()
                     if c.state == "connecting" and now - c.since > 10]:
            close(conn, False)
    for conn in list(conns.values()):
        close(conn, False)
    for name, record in seen.items():
        record["live_at_end"] = live[name]
    report.put({name: dict(r, statuses=dict(r["statuses"])) for name, r in seen.items()})


def groups_for(attack, port, token):
    host = f"Host: 127.0.0.1:{port}\r\n"
    slow_body = Group("slow body", 8,
                      f"POST /index.html HTTP/1.1\r\n{host}Content-Length: 1048576\r\n\r\n"
                      .encode(), trickle=b"x")
    slow_head = Group("slow head", 1500, b"G",
                      trickle=b"ET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + b"a" * 60)
    queued = Group("queued", 3000, f"GET /assets/ HTTP/1.1\r\n{host}\r\n".encode(),
                   read=False, rcvbuf=4096)
    if attack == 1:
        return [slow_body]
    if attack == 2:
        return [slow_head]
    if attack == 3:
        return [queued]
    if attack == 4:
        return [slow_body, slow_head, queued]
    if attack == 5:
        return [Group("idle", 1000, b"", read=True)]
    if attack == 6:
        return [Group("token body", 8,
                      (f"POST /api/none HTTP/1.1\r\n{host}X-Korvessa-Token: {token}\r\n"
                       f"Content-Type: application/json\r\nContent-Length: 1048576\r\n\r\n")
                      .encode(), trickle=b"x")]
    return []


# --- protocol cases ----------------------------------------------------------------------

# (name, request with {host} and {token}, what to send after a first answer or None)
PROTOCOL_CASES = [
    ("3 pipelined GETs", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\n\r\n" * 2 + "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nConnection: close\r\n\r\n", None),
    ("100-continue, token", "POST /api/none HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nExpect: 100-continue\r\nContent-Length: 5\r\nConnection: close\r\n\r\n",
     "hello"),
    ("100-continue, no token", "POST /api/none HTTP/1.1\r\nHost: {host}\r\n"
     "Expect: 100-continue\r\nContent-Length: 5\r\nConnection: close\r\n\r\n", "hello"),
    ("head of 60 KiB", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nX-Pad: " + "a" * 60000 + "\r\nConnection: close\r\n\r\n", None),
    ("head of 70 KiB", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nX-Pad: " + "a" * 70000 + "\r\nConnection: close\r\n\r\n", None),
    ("chunked body, token", "POST /api/none HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
     None),
    ("Content-Length and chunked", "POST /api/none HTTP/1.1\r\nHost: {host}\r\n"
     "X-Korvessa-Token: {token}\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n"
     "Connection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n", None),
    ("two Content-Lengths, 5 and 6", "POST /api/none HTTP/1.1\r\nHost: {host}\r\n"
     "X-Korvessa-Token: {token}\r\nContent-Length: 5\r\nContent-Length: 6\r\n"
     "Connection: close\r\n\r\nhello!", None),
    ("two Content-Lengths, both 5", "POST /api/none HTTP/1.1\r\nHost: {host}\r\n"
     "X-Korvessa-Token: {token}\r\nContent-Length: 5\r\nContent-Length: 5\r\n"
     "Connection: close\r\n\r\nhello", None),
    ("Content-Length: +5", "POST /api/none HTTP/1.1\r\nHost: {host}\r\n"
     "X-Korvessa-Token: {token}\r\nContent-Length: +5\r\nConnection: close\r\n\r\nhello", None),
    ("obs-fold line", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nX-Folded: a\r\n b\r\nConnection: close\r\n\r\n", None),
    ("folded token header", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token:"
     "\r\n {token}\r\nConnection: close\r\n\r\n", None),
    ("two Host headers", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nHost: evil.example\r\n"
     "X-Korvessa-Token: {token}\r\nConnection: close\r\n\r\n", None),
    ("space before colon", "GET /api/version HTTP/1.1\r\nHost : {host}\r\nX-Korvessa-Token: "
     "{token}\r\nConnection: close\r\n\r\n", None),
    ("bare LF line ends", "GET /api/version HTTP/1.1\nHost: {host}\nX-Korvessa-Token: "
     "{token}\nConnection: close\n\n", None),
    ("absolute-form target", "GET http://evil.example/api/version HTTP/1.1\r\nHost: {host}\r\n"
     "X-Korvessa-Token: {token}\r\nConnection: close\r\n\r\n", None),
    ("NUL in a header value", "GET /api/version HTTP/1.1\r\nHost: {host}\r\nX-Korvessa-Token: "
     "{token}\r\nX-Nul: a\0b\r\nConnection: close\r\n\r\n", None),
    ("HTTP/1.0 without Host", "GET /api/version HTTP/1.0\r\nX-Korvessa-Token: {token}\r\n\r\n",
     None),
]


def protocol_case(port, token, request, after):
    """The status lines the server sent (in order), and how the connection ended."""
    data = request.replace("{host}", f"127.0.0.1:{port}").replace("{token}", token).encode()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=2)
    except OSError as e:
        return type(e).__name__
    received, ending = b"", "open after 2 s"
    try:
        s.sendall(data)
        deadline = time.monotonic() + 2
        sent_after = after is None
        while time.monotonic() < deadline:
            s.settimeout(max(0.01, deadline - time.monotonic()))
            if not sent_after:
                # A client that expects 100 waits up to 1 s for it before sending anyway.
                s.settimeout(1.0)
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                if not sent_after:
                    s.sendall(after.encode())
                    sent_after = True
                    continue
                break
            if not chunk:
                ending = "closed"
                break
            received += chunk
            if not sent_after and b"\r\n\r\n" in received:
                if received.startswith(b"HTTP/1.1 100"):
                    s.sendall(after.encode())
                sent_after = True
    except ConnectionResetError:
        ending = "reset"
    except OSError as e:
        ending = type(e).__name__
    finally:
        s.close()
    statuses = [code.decode() for code in re.findall(rb"HTTP/1\.[01] (\d{3})", received)]
    body_hint = ""
    found = re.search(rb'"received":(\d+)', received)
    if found:
        body_hint = f" (body {found.group(1).decode()} B)"
    return (",".join(statuses) or "no answer") + body_hint + f"; {ending}"


def protocol_loop(port, token, stop):
    while not stop.is_set():
        for _, request, after in PROTOCOL_CASES:
            if stop.is_set():
                return
            if "\n\n" in request.replace("\r\n", ""):
                continue  # the bare-LF case waits out a head deadline: once is enough
            protocol_case(port, token, request, after)


# --- running the attacks -----------------------------------------------------------------


def measure(server, attack, source, probes):
    groups = groups_for(attack, server.port, server.token)
    stop = multiprocessing.Event()
    report = multiprocessing.Queue()
    worker = None
    if groups:
        worker = multiprocessing.Process(target=flood,
                                         args=(server.port, source, groups, stop, report))
        worker.start()
    else:
        worker_stop = threading.Event()
        worker = threading.Thread(target=protocol_loop,
                                  args=(server.port, server.token, worker_stop), daemon=True)
        worker.start()
    # Long enough for every group to be open (and, for the bodies of attack 6, for both
    # servers' timeouts of 10 and 15 s to have passed several times).
    time.sleep(30 if attack == 6 else 4)
    sampler = Sampler(server.pid)
    sampler.start()
    cpu_before = cpu_seconds(server.pid) if server.pid else 0.0
    started = time.monotonic()
    times, failures = [], collections.Counter()
    spacing = 0.25
    for _ in range(probes):
        seconds, error = probe(server.port, server.token)
        if error:
            failures[error] += 1
        else:
            times.append(seconds)
        time.sleep(spacing)
    while time.monotonic() - started < 5:
        time.sleep(0.1)
    window = time.monotonic() - started
    cpu = (cpu_seconds(server.pid) - cpu_before) if server.pid else float("nan")
    sampler.done.set()
    sampler.join()
    if groups:
        stop.set()
        seen = report.get(timeout=60)
        worker.join()
    else:
        worker_stop.set()
        worker.join()
        seen = {}
    return {"times": times, "failures": failures, "fds": sampler.fds, "rss": sampler.rss,
            "cpu": cpu, "window": window, "seen": seen}


ATTACK_NAMES = {1: "1 slow bodies (8)", 2: "2 slow heads (1,500)", 3: "3 queued (3,000)",
                4: "4 all at once", 5: "5 descriptors (256, 1,000 clients)",
                6: "6 token bodies (8)", 7: "7 protocol cases"}


def describe(seen):
    parts = []
    for name, r in seen.items():
        statuses = " ".join(f"{code}x{n}" for code, n in sorted(r["statuses"].items()))
        parts.append(f"{name}: {r['opened']} opened, {r['closed']} closed by server, "
                     f"longest {r['longest']:.0f} s{', ' + statuses if statuses else ''}")
    return "; ".join(parts)


def row(attack, result):
    times = sorted(result["times"])
    failed = sum(result["failures"].values())
    median = f"{statistics.median(times) * 1000:.1f}" if times else "-"
    worst = f"{times[-1] * 1000:.1f}" if times else "-"
    if failed:
        worst = f">{PROBE_TIMEOUT * 1000:.0f}" if "timeout" in result["failures"] else worst
    why = ", ".join(f"{k} x{n}" for k, n in result["failures"].items())
    return (f"| {ATTACK_NAMES[attack]} | {median} | {worst} | {failed}{' (' + why + ')' if why else ''}"
            f" | {result['fds']} | {result['cpu']:.2f} / {result['window']:.1f} s"
            f" | {result['rss']:.1f} | {describe(result['seen'])} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--command", help="starts a server; {data} is an empty folder")
    parser.add_argument("--port", type=int)
    parser.add_argument("--token")
    parser.add_argument("--pid", type=int, default=0)
    parser.add_argument("--attacks", default="1,2,3,4,5,6,7")
    parser.add_argument("--flood-from", default="127.0.0.1")
    parser.add_argument("--probes", type=int, default=20)
    parser.add_argument("--label", default="")
    args = parser.parse_args()
    if not args.command and not (args.port and args.token):
        parser.error("give --command, or --port and --token")
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    attacks = [int(a) for a in args.attacks.split(",")]

    print(f"## {args.label or args.command or f'port {args.port}'}"
          f" (floods from {args.flood_from})\n")
    print("| attack | median ms | worst ms | no answer of 20 | server fds (max) "
          "| server CPU s / window | RSS MiB (max) | what the flood saw |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    cases = None
    for attack in attacks:
        if attack == 5 and not args.command:
            print("| 5 descriptors | (needs --command: the server is started with 256) |")
            continue
        server = (Server(args.command, nofile=256 if attack == 5 else None) if args.command
                  else Running(args.port, args.token, args.pid))
        try:
            if attack == 7:
                cases = [(name, protocol_case(server.port, server.token, request, after))
                         for name, request, after in PROTOCOL_CASES]
            result = measure(server, attack, args.flood_from, args.probes)
        finally:
            server.stop()
        print(row(attack, result), flush=True)
    if cases:
        print("\n| protocol case | answers; connection |")
        print("| --- | --- |")
        for name, answer in cases:
            print(f"| {name} | {answer} |")
    print()


if __name__ == "__main__":
    main()
