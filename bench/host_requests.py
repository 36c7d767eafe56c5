"""Hand-made requests against `korvessa serve`: host and origin variants, tokens in the wrong
place, smuggling and framing forms, traversal, pipelining, 100-continue, browser-borne
posts and WebSockets. Prints each case with the host's first answer line and whether it met
its expectation ('ok': answered 2xx/3xx; 'refused': 4xx/5xx or closed; 'no-leak': no file
outside the program's own), then checks that none of the refused requests changed the
projects or the screen. Exits 1 when a case fails.

    python3 bench/host_requests.py build/korvessa
"""
import json, re, socket, subprocess, sys, tempfile

binary = sys.argv[1]
data = tempfile.mkdtemp(prefix="korvessa-attack-")
server = subprocess.Popen([binary, "serve", "--port", "0", "--data-dir", data],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
line = server.stdout.readline()
m = re.search(r"127\.0\.0\.1:(\d+)/#token=([0-9a-f]+)", line)
P, T = int(m.group(1)), m.group(2)
H = f"127.0.0.1:{P}"

def raw(data, timeout=3.0):
    s = socket.create_connection(("127.0.0.1", P))
    s.settimeout(timeout)
    if isinstance(data, str): data = data.encode("latin-1")
    try:
        s.sendall(data)
    except OSError:
        pass
    out = b""
    try:
        while True:
            b = s.recv(65536)
            if not b: break
            out += b
            if len(out) > 4 << 20: break
    except socket.timeout:
        pass
    except OSError:
        pass
    s.close()
    return out

def status(out):
    first = out.split(b"\r\n", 1)[0].decode("latin-1")
    return first or "(closed)"

def code(out):
    m = re.match(rb"HTTP/1\.[01] (\d{3})", out)
    return int(m.group(1)) if m else 0

def view_state():
    out = raw(f"GET /api/view HTTP/1.1\r\nHost: {H}\r\nX-Korvessa-Token: {T}\r\nConnection: close\r\n\r\n")
    body = out.split(b"\r\n\r\n", 1)[1]
    v = json.loads(body)
    return json.dumps(v.get("home", {}).get("rows"), sort_keys=True), v.get("screen")

raw(f"POST /api/start HTTP/1.1\r\nHost: {H}\r\nX-Korvessa-Token: {T}\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{{}}")
before = view_state()
A = f"X-Korvessa-Token: {T}\r\n"
act = '{"type":"newProject"}'
def post(headers, body=act, path="/api/action"):
    return f"POST {path} HTTP/1.1\r\n{headers}Content-Length: {len(body)}\r\nConnection: close\r\n\r\n{body}"

cases = [
  # name, request, expectation
  ("legit GET /api/version", f"GET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}Connection: close\r\n\r\n", "ok"),
  ("start page without token", f"GET / HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "ok"),
  # Host
  ("no Host", f"GET /api/version HTTP/1.1\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("Host evil.example", f"GET /api/version HTTP/1.1\r\nHost: evil.example\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("Host other port", f"GET /api/version HTTP/1.1\r\nHost: 127.0.0.1:{P+1}\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("Host rebinding name:port", f"GET /api/version HTTP/1.1\r\nHost: attacker.example:{P}\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("Host trailing dot", f"GET /api/version HTTP/1.1\r\nHost: localhost.:{P}\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("two Host headers", f"GET /api/version HTTP/1.1\r\nHost: {H}\r\nHost: evil.example\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("Host with userinfo", f"GET /api/version HTTP/1.1\r\nHost: evil@{H}\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("absolute-form to evil", f"GET http://evil.example/api/version HTTP/1.1\r\nHost: {H}\r\n{A}Connection: close\r\n\r\n", "refused"),
  # Origin
  ("Origin foreign", post(f"Host: {H}\r\n{A}Origin: http://evil.example\r\nContent-Type: application/json\r\n"), "refused"),
  ("Origin null", post(f"Host: {H}\r\n{A}Origin: null\r\nContent-Type: application/json\r\n"), "refused"),
  ("two Origins, second foreign", post(f"Host: {H}\r\n{A}Origin: http://{H}\r\nOrigin: http://evil.example\r\nContent-Type: application/json\r\n"), "refused"),
  ("Origin same port other scheme", post(f"Host: {H}\r\n{A}Origin: https://{H}\r\nContent-Type: application/json\r\n"), "refused"),
  # token
  ("no token", post(f"Host: {H}\r\nContent-Type: application/json\r\n"), "refused"),
  ("wrong token", post(f"Host: {H}\r\nX-Korvessa-Token: {T[:-1]}0\r\nContent-Type: application/json\r\n"), "refused"),
  ("token prefix", post(f"Host: {H}\r\nX-Korvessa-Token: {T[:20]}\r\nContent-Type: application/json\r\n"), "refused"),
  ("token in query", f"POST /api/action?token={T} HTTP/1.1\r\nHost: {H}\r\nContent-Type: application/json\r\nContent-Length: {len(act)}\r\nConnection: close\r\n\r\n{act}", "refused"),
  ("token in cookie", post(f"Host: {H}\r\nCookie: token={T}\r\nContent-Type: application/json\r\n"), "refused"),
  ("token as bearer", post(f"Host: {H}\r\nAuthorization: Bearer {T}\r\nContent-Type: application/json\r\n"), "refused"),
  ("empty token header", post(f"Host: {H}\r\nX-Korvessa-Token: \r\nContent-Type: application/json\r\n"), "refused"),
  # smuggling and framing
  ("CL and TE both", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /api/version HTTP/1.1\r\nHost: {H}\r\n\r\n", "refused"),
  ("chunked body", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\n{{}}\r\n0\r\n\r\n", "refused"),
  ("TE with obfuscation", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Transfer-Encoding : chunked\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{{}}", "refused"),
  ("two CL differing", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Length: 2\r\nContent-Length: 30\r\nConnection: close\r\n\r\n{{}}", "refused"),
  ("CL with plus", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Length: +2\r\nConnection: close\r\n\r\n{{}}", "refused"),
  ("CL negative", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Length: -1\r\nConnection: close\r\n\r\n", "refused"),
  ("CL overflow", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Length: 99999999999999999999999\r\nConnection: close\r\n\r\n", "refused"),
  ("CL hex", f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Length: 0x2\r\nConnection: close\r\n\r\n{{}}", "refused"),
  ("obs-fold header", f"GET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}X-A: 1\r\n continued\r\nConnection: close\r\n\r\n", "refused"),
  ("header without colon", f"GET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}Broken\r\nConnection: close\r\n\r\n", "refused"),
  ("space before colon", f"GET /api/version HTTP/1.1\r\nHost : {H}\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("bare LF lines", f"GET /api/version HTTP/1.1\nHost: {H}\n{A.strip()}\nConnection: close\n\n", "refused"),
  ("NUL in header", f"GET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}X-A: a\x00b\r\nConnection: close\r\n\r\n", "refused"),
  ("HTTP/2.0 in text", f"GET /api/version HTTP/2.0\r\nHost: {H}\r\n{A}\r\n", "refused"),
  ("HTTP/0.9", f"GET /api/version\r\n\r\n", "refused"),
  ("lowercase method", f"get /api/version HTTP/1.1\r\nHost: {H}\r\n{A}Connection: close\r\n\r\n", "refused"),
  ("TRACE", f"TRACE / HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "refused"),
  ("CONNECT", f"CONNECT evil.example:443 HTTP/1.1\r\nHost: evil.example:443\r\n\r\n", "refused"),
  ("asterisk form", f"OPTIONS * HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "refused"),
  ("head over 64 KiB", f"GET / HTTP/1.1\r\nHost: {H}\r\nX-Big: {'a'*70000}\r\n\r\n", "refused"),
  ("tokenless body to page", f"POST /index.html HTTP/1.1\r\nHost: {H}\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", "refused"),
  # traversal
  ("dot-dot", f"GET /../../etc/passwd HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  ("encoded dot-dot", f"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  ("encoded slash", f"GET /assets/..%2f..%2f..%2fetc%2fpasswd HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  ("double encoded", f"GET /%252e%252e/etc/passwd HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  ("NUL in path", f"GET /index.html%00.png HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  ("image traversal", f"GET /api/image/..%2f..%2fetc%2fpasswd HTTP/1.1\r\nHost: {H}\r\n{A}Connection: close\r\n\r\n", "no-leak"),
  ("document traversal", f"GET /api/document/..%2f..%2f..%2fetc%2fpasswd HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  ("backslash traversal", f"GET /assets\\..\\..\\etc\\passwd HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n", "no-leak"),
  # browser-borne
  ("form post no token", post(f"Host: {H}\r\nOrigin: http://evil.example\r\nContent-Type: application/x-www-form-urlencoded\r\n", "type=newProject"), "refused"),
  ("beacon text/plain", post(f"Host: {H}\r\nContent-Type: text/plain\r\n"), "refused"),
  ("multipart with token", post(f"Host: {H}\r\n{A}Content-Type: multipart/form-data; boundary=x\r\n", "--x--", "/api/files"), "refused"),
  ("websocket upgrade", f"GET /api/view HTTP/1.1\r\nHost: {H}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://evil.example\r\n\r\n", "refused"),
  ("websocket with token", f"GET /api/view HTTP/1.1\r\nHost: {H}\r\n{A}Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n", "not-101"),
  ("DNS-rebound GET view", f"GET /api/view HTTP/1.1\r\nHost: rebind.example:{P}\r\nConnection: close\r\n\r\n", "refused"),
  ("unknown action", post(f"Host: {H}\r\n{A}Content-Type: application/json\r\n", '{"type":"noSuchAction"}'), "refused"),
  ("action not JSON", post(f"Host: {H}\r\n{A}Content-Type: application/json\r\n", '{"type":'), "refused"),
  ("deep JSON", post(f"Host: {H}\r\n{A}Content-Type: application/json\r\n", '['*100000 + ']'*100000), "refused"),
]

failures = 0
for name, req, want in cases:
    out = raw(req)
    c = code(out)
    if want == "ok": good = 200 <= c < 400
    elif want == "refused": good = c == 0 or c >= 400
    elif want == "no-leak": good = b"root:" not in out and (c == 0 or c in (200, 400, 403, 404))
    elif want == "not-101": good = c != 101
    failures += not good
    print(f"{'PASS' if good else 'FAIL'}  {name:32s} {status(out)[:60]}")

# pipelining: two requests in one write, answered in order
out = raw(f"GET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}\r\nGET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}Connection: close\r\n\r\n")
n = out.count(b"HTTP/1.1 200")
print(f"{'PASS' if n == 2 else 'FAIL'}  pipelined pair answered in order   {n} answers"); failures += n != 2
# a refused request ends the connection: the one behind it is not answered
out = raw(f"GET /api/version HTTP/1.1\r\nHost: evil.example\r\n\r\nGET /api/version HTTP/1.1\r\nHost: {H}\r\n{A}Connection: close\r\n\r\n")
n = out.count(b"HTTP/1.1 200")
print(f"{'PASS' if n == 0 else 'FAIL'}  nothing answered behind a refusal  {status(out)[:40]}"); failures += n != 0
# 100-continue after admission only
s = socket.create_connection(("127.0.0.1", P)); s.settimeout(2)
s.sendall(f"POST /api/action HTTP/1.1\r\nHost: {H}\r\n{A}Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: 2\r\nConnection: close\r\n\r\n".encode())
first = s.recv(100); s.sendall(b"{}"); rest = b""
try:
    while True:
        b = s.recv(65536)
        if not b: break
        rest += b
except Exception: pass
good = first.startswith(b"HTTP/1.1 100") and b"HTTP/1.1 " in rest
print(f"{'PASS' if good else 'FAIL'}  100-continue once admitted         {first[:25]!r}"); failures += not good
s = socket.create_connection(("127.0.0.1", P)); s.settimeout(2)
s.sendall(f"POST /api/action HTTP/1.1\r\nHost: {H}\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n".encode())
first = s.recv(100)
good = first.startswith(b"HTTP/1.1 403")
print(f"{'PASS' if good else 'FAIL'}  no 100-continue without the token  {first[:25]!r}"); failures += not good

after = view_state()
same = before == after
print(f"{'PASS' if same else 'FAIL'}  the refused requests changed nothing (list and screen)"); failures += not same
server.terminate(); server.wait()
print(f"{len(cases) + 5} cases, {failures} failed")
sys.exit(1 if failures else 0)
