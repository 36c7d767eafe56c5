"""Starts `korvessa serve` again and again on one data folder (140 times unless told), each
time types into the title, and kills it with SIGKILL at a random moment after the edit was
acknowledged, with another edit on its way. The next start must show the acknowledged edit
or a later one, never an older one. Exits 1 when an acknowledged edit was lost.

    python3 bench/kill_while_saving.py build/korvessa [ROUNDS]
"""
import json, random, re, signal, subprocess, sys, tempfile, threading, time, urllib.request
binary = sys.argv[1]; rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 140
data = tempfile.mkdtemp(prefix="korvessa-kill-")
def start():
    p = subprocess.Popen([binary, "serve", "--port", "0", "--data-dir", data],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    m = re.search(r"127\.0\.0\.1:(\d+)/#token=([0-9a-f]+)", p.stdout.readline())
    return p, int(m.group(1)), m.group(2)
def call(port, token, path, body=None):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=None if body is None else json.dumps(body).encode(),
        headers={"X-Korvessa-Token": token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=10) as r:
        return r.status, json.loads(r.read())
lost = 0; acknowledged = None
for i in range(rounds):
    p, port, token = start()
    call(port, token, "/api/start", {})
    status, view = call(port, token, "/api/view")
    if i == 0:
        call(port, token, "/api/action", {"type": "newProject"})
    else:
        # the open project's title field, as the Product step shows it
        call(port, token, "/api/action", {"type": "setStep", "step": 1})
        status, view = call(port, token, "/api/view")
        fields = view["work"]["product"]["fields"]
        shown = next(f["value"] for f in fields if f["key"] == "title")
        seen = int(shown.split("-")[1]) if shown.startswith("edit-") else -1
        if seen < acknowledged:
            lost += 1; print(f"round {i}: saw {shown!r}, acknowledged edit-{acknowledged}")
    status, _ = call(port, token, "/api/action", {"type": "setProductField", "field": "title", "text": f"edit-{i}"})
    if status == 200: acknowledged = i
    # more edits on their way when the kill comes
    def more():
        try: call(port, token, "/api/action", {"type": "setProductField", "field": "title", "text": f"edit-{i}"})
        except Exception: pass
    t = threading.Thread(target=more); t.start()
    time.sleep(random.uniform(0, 0.03))
    p.send_signal(signal.SIGKILL); p.wait(); t.join()
print(f"{rounds} kills, {lost} acknowledged edits lost")
sys.exit(1 if lost else 0)
