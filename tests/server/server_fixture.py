#!/usr/bin/env python3
"""Starts or stops a sample server for a test program that cannot start one itself (a Windows test
program under wine). CTest runs "start" before the test and "stop" after it.

    server_fixture.py start --folder DIR [--connect-proxy]
        a fresh DIR with root/, certs/, rules.json, requests.log, and port once the server listens;
        with --connect-proxy also the loopback CONNECT proxy (connect_proxy.py) in front of it, its
        port in proxy-port and its log in proxy.log. Returns once they listen.
    server_fixture.py stop --folder DIR
        ends what "start" left running in DIR
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

START_LIMIT_SECONDS = 20
STOP_LIMIT_SECONDS = 5
SERVER_SCRIPT = pathlib.Path(__file__).with_name("sample_server.py")
PROXY_SCRIPT = pathlib.Path(__file__).with_name("connect_proxy.py")


def launch(folder, name, arguments, port_file):
    """Starts a server in a session of its own, which outlives this script; returns its port."""
    with open(folder / f"{name}.out", "wb") as output:
        process = subprocess.Popen([sys.executable] + arguments, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT, start_new_session=True)
    (folder / f"{name}.pid").write_text(str(process.pid), encoding="utf-8")
    deadline = time.monotonic() + START_LIMIT_SECONDS
    while not (port_file.exists() and port_file.read_text().strip()):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            sys.exit(f"the {name} did not start:\n" + (folder / f"{name}.out").read_text())
        time.sleep(0.05)
    port = port_file.read_text().strip()
    print(f"{name} on port {port}")
    return port


def start(folder, connect_proxy):
    stop(folder)
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "root").mkdir(parents=True)
    (folder / "rules.json").write_text("{}", encoding="utf-8")
    port = launch(folder, "sample-server",
                  [str(SERVER_SCRIPT), "--root", str(folder / "root"), "--certs", str(folder / "certs"),
                   "--rules", str(folder / "rules.json"), "--log", str(folder / "requests.log"),
                   "--port-file", str(folder / "port")], folder / "port")
    if connect_proxy:
        launch(folder, "connect-proxy",
               [str(PROXY_SCRIPT), "--target-port", port, "--port-file", str(folder / "proxy-port"),
                "--log", str(folder / "proxy.log")], folder / "proxy-port")


def running(pid):
    """Whether the process is alive; a zombie that nobody reaps has ended too."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def stop(folder):
    for pid_file in folder.glob("*.pid"):
        end(pid_file)


def end(pid_file):
    pid = int(pid_file.read_text())
    pid_file.unlink()
    if not running(pid):
        return
    os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + STOP_LIMIT_SECONDS
    while running(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    if running(pid):
        os.kill(pid, signal.SIGKILL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=["start", "stop"])
    parser.add_argument("--folder", required=True, type=pathlib.Path)
    parser.add_argument("--connect-proxy", action="store_true")
    arguments = parser.parse_args()
    if arguments.action == "start":
        start(arguments.folder, arguments.connect_proxy)
    else:
        stop(arguments.folder)


if __name__ == "__main__":
    main()
