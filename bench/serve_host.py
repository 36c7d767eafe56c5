"""`korvessa serve` for the bench scripts: started on a free port, its address read."""
import re
import subprocess


def start(binary, data_dir, stderr=subprocess.DEVNULL):
    """Starts the browser host on `data_dir`; returns the process, its port and its token."""
    server = subprocess.Popen(
        [binary, "serve", "--port", "0", "--data-dir", data_dir],
        stdout=subprocess.PIPE, stderr=stderr, text=True)
    while True:
        line = server.stdout.readline()
        if not line:
            server.terminate()
            raise SystemExit("korvessa serve printed no address")
        found = re.search(r"http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]+)", line)
        if found:
            return server, int(found.group(1)), found.group(2)


def headers(port, token):
    """What every API call carries."""
    return {"Host": f"127.0.0.1:{port}", "X-Korvessa-Token": token,
            "Content-Type": "application/json"}
