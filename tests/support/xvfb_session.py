"""A private X display for process tests: starts Xvfb on a free display, finds windows by
title, sends keys with xdotool and stops everything on the way out.

    with XvfbSession() as x:
        app = subprocess.Popen([exe], env=x.environment())
        window = x.wait_for_window("QOR Installer", process=app)
        x.press_until_gone(window, "Return")

Every wait is bounded; stop() (or leaving the with block) ends the server and removes its
private folder.
"""

import os
import re
import secrets
import select
import signal
import subprocess
import tempfile
import time

DEFAULT_TIMEOUT = 20.0
POLL_INTERVAL = 0.05


class XvfbError(RuntimeError):
    pass


class XvfbSession:
    def __init__(self, timeout=DEFAULT_TIMEOUT, screen="1024x768x24"):
        self.timeout = timeout
        self.screen = screen
        self.display = None
        self._server = None
        self._folder = None
        self._auth_file = None
        self._runtime_dir = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc_info):
        self.stop()
        return False

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        self._folder = tempfile.TemporaryDirectory(prefix="qor_xvfb_")
        self._auth_file = os.path.join(self._folder.name, "Xauthority")
        self._runtime_dir = os.path.join(self._folder.name, "runtime")
        os.mkdir(self._runtime_dir, 0o700)
        cookie = secrets.token_hex(16)
        # The server reads its cookies at start, before the display number is known, so the
        # cookie goes in under a placeholder display first and under the real one afterwards.
        self._xauth("add", ":0", ".", cookie)
        read_end, write_end = os.pipe()
        try:
            # Without -noreset the server resets whenever its last client leaves (each xdotool
            # call) and drops any connection still being set up at that moment: the program
            # under test then finds no display and Qt aborts it.
            self._server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-auth", self._auth_file, "-nolisten", "tcp",
                 "-noreset", "-screen", "0", self.screen],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            self.display = ":" + self._read_display_number(read_end)
        finally:
            os.close(read_end)
        self._xauth("add", self.display, ".", cookie)

    def stop(self):
        if self._server is not None:
            stop_process(self._server)
            self._server = None
        if self._folder is not None:
            self._folder.cleanup()
            self._folder = None

    def environment(self, base=None):
        """The environment for a client of this display: the given one (default: ours) with
        DISPLAY, XAUTHORITY and the xcb platform, whatever the caller's QT_QPA_PLATFORM was."""
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env["XAUTHORITY"] = self._auth_file
        env["QT_QPA_PLATFORM"] = "xcb"
        env["XDG_RUNTIME_DIR"] = self._runtime_dir
        return env

    def find_windows(self, name):
        """Ids of the mapped windows whose title is exactly `name`."""
        result = self._xdotool("search", "--onlyvisible", "--name", "^" + re.escape(name) + "$",
                               check=False)
        return [line for line in result.stdout.split() if line.isdigit()]

    def wait_for_window(self, name, timeout=None, process=None):
        """The id of the first mapped window titled `name`, waiting at most `timeout` seconds.
        When `process` ends before the window shows, fails at once."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            windows = self.find_windows(name)
            if windows:
                return windows[0]
            if process is not None and process.poll() is not None:
                raise XvfbError(f"process ended with status {process.returncode} "
                                f"before a window titled {name!r} showed")
            if time.monotonic() > deadline:
                raise XvfbError(f"no window titled {name!r} within the time limit")
            time.sleep(POLL_INTERVAL)

    def wait_for_window_gone(self, window, timeout=None):
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while self._is_mapped(window):
            if time.monotonic() > deadline:
                raise XvfbError(f"window {window} still shown after the time limit")
            time.sleep(POLL_INTERVAL)

    def send_keys(self, window, *keys):
        """Focuses the window and types the keys (xdotool key names such as "Return")."""
        self._xdotool("windowfocus", "--sync", window)
        self._xdotool("key", "--clearmodifiers", *keys)

    def press_until_gone(self, window, *keys, timeout=None, retry_after=2.0):
        """Sends the keys until the window is no longer shown, in case one press arrives before
        the window takes keys. Bounded by `timeout`."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while self._is_mapped(window):
            if time.monotonic() > deadline:
                raise XvfbError(f"window {window} still shown after the time limit")
            try:
                self.send_keys(window, *keys)
            except subprocess.CalledProcessError:
                if not self._is_mapped(window):
                    return
                raise
            remaining = max(0.0, deadline - time.monotonic())
            try:
                self.wait_for_window_gone(window, timeout=min(retry_after, remaining))
            except XvfbError:
                pass

    def type_text(self, window, text):
        self._xdotool("windowfocus", "--sync", window)
        self._xdotool("type", "--delay", "1", text)

    def _is_mapped(self, window):
        # An empty pattern matches every mapped window, titled or not.
        result = self._xdotool("search", "--onlyvisible", "--name", "", check=False)
        return window in result.stdout.split()

    def _read_display_number(self, read_end):
        deadline = time.monotonic() + self.timeout
        received = b""
        while not received.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise XvfbError("Xvfb did not report its display in time")
            ready, _, _ = select.select([read_end], [], [], remaining)
            if not ready:
                continue
            chunk = os.read(read_end, 64)
            if not chunk:
                raise XvfbError(f"Xvfb ended without a display (status {self._server.poll()})")
            received += chunk
        return received.decode().strip()

    def _xauth(self, *arguments):
        subprocess.run(["xauth", "-q", "-f", self._auth_file, *arguments], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       timeout=self.timeout)

    def _xdotool(self, *arguments, check=True):
        return subprocess.run(["xdotool", *arguments], check=check, env=self.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=self.timeout)


def stop_process(process, grace=5.0):
    """Ends a process that this harness started: terminate, wait a little, then kill."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=grace)


def interrupt_on_termination():
    """Turns SIGTERM (a test runner's time-out) into KeyboardInterrupt, which unittest does not
    swallow, so that with blocks and finally clauses still stop Xvfb and the programs under test."""
    def interrupt(_signum, _frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupt)
