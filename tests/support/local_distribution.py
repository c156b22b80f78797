"""The sample distribution server and a loopback proxy for tests of the real executable.

The executable's server base is compiled in. The sample server's certificate also names that
base's host, and a CONNECT proxy on loopback tunnels every HTTPS request to the sample server, so
the executable reaches it unchanged, with TLS verified against the test CA, and no request ever
leaves this machine.
"""

import hashlib
import json
import os
import subprocess
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER_DIR = os.path.join(HERE, "..", "server")
START_LIMIT = 20
POLL_INTERVAL = 0.05
PROXY_VARIABLES = ("https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
                   "no_proxy", "NO_PROXY")


class LocalDistribution:
    def __init__(self, folder, server_base):
        self.folder = folder
        self.root = os.path.join(folder, "root")
        self.certs = os.path.join(folder, "certs")
        self.log = os.path.join(folder, "requests.log")
        self.host = urllib.parse.urlsplit(server_base).hostname
        self._processes = []
        self.proxy_port = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc_info):
        self.stop()

    def start(self):
        os.makedirs(self.root, exist_ok=True)
        server_port = self._spawn("server.port", os.path.join(SERVER_DIR, "sample_server.py"),
                                  "--root", self.root, "--certs", self.certs, "--log", self.log,
                                  "--host", self.host)
        self.proxy_port = self._spawn("proxy.port", os.path.join(SERVER_DIR, "connect_proxy.py"),
                                      "--target-port", str(server_port))

    def stop(self):
        for process in self._processes:
            process.terminate()
        for process in self._processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._processes = []

    def put_package(self, files, base_url="/download/"):
        """Serves files ({relative path: bytes}) under base_url, listed with their digests."""
        entries = []
        for rel, data in files.items():
            path = os.path.join(self.root, base_url.strip("/"), rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as file:
                file.write(data)
            entries.append({"path": rel, "sha256": hashlib.sha256(data).hexdigest()})
        self.put_manifest({"base_url": base_url, "files": entries})

    def put_manifest(self, manifest):
        with open(os.path.join(self.root, "manifest.json"), "w", encoding="utf-8") as file:
            json.dump(manifest, file)

    def client_environment(self, env, proxy_port=None):
        """env for the executable: every HTTPS request through our proxy (or another port),
        trusting the test CA."""
        env = {name: value for name, value in env.items() if name not in PROXY_VARIABLES}
        env["https_proxy"] = "http://127.0.0.1:%d" % (proxy_port or self.proxy_port)
        env["QOR_CA_BUNDLE"] = os.path.join(self.certs, "ca.pem")
        return env

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as log:
            return [line.rstrip("\n") for line in log]

    def _spawn(self, port_name, script, *arguments):
        port_file = os.path.join(self.folder, port_name)
        process = subprocess.Popen([sys.executable, script, "--port-file", port_file, *arguments],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        self._processes.append(process)
        deadline = time.monotonic() + START_LIMIT
        while not os.path.exists(port_file) or not open(port_file, encoding="ascii").read().strip():
            if process.poll() is not None:
                raise RuntimeError(f"{os.path.basename(script)} ended with status {process.returncode}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{os.path.basename(script)} did not start")
            time.sleep(POLL_INTERVAL)
        with open(port_file, encoding="ascii") as file:
            return int(file.read())
