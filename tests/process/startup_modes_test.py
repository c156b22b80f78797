#!/usr/bin/env python3
"""The real executable's two start-up roads on their own X display: an unattended installation
(--install-now FOLDER MODE) that succeeds or fails, and a main form that cannot be loaded."""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from local_distribution import LocalDistribution  # noqa: E402
from xvfb_session import XvfbSession, interrupt_on_termination, stop_process  # noqa: E402

TITLE = "QOR Installer"
TIMEOUT = 20
FAILURE_STATUS = 1
PACKAGE = {
    "readme.txt": b"QOR\r\n",
    "bin/tool.dat": bytes(range(256)) * 1024,
    "data/deep/empty.bin": b"",
}

build_dir = None
source_dir = None
server_base = None
display = None
distribution = None
scratch = None


class StartupModes(unittest.TestCase):
    def setUp(self):
        self.folder = os.path.realpath(tempfile.mkdtemp(prefix=self._testMethodName + "_", dir=scratch))
        self.cwd = os.path.join(self.folder, "cwd")
        os.makedirs(self.cwd)
        self.env = distribution.client_environment(display.environment())
        self.env["TMPDIR"] = os.path.join(self.folder, "tmp")
        os.makedirs(self.env["TMPDIR"])
        distribution.put_package(PACKAGE)

    def start(self, *arguments, executable=None, env=None):
        executable = executable or os.path.join(build_dir, "bin", "qor_installer")
        return subprocess.Popen([executable, *arguments], cwd=self.cwd, env=env or self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def finish(self, process):
        try:
            output, errors = process.communicate(timeout=TIMEOUT)
        finally:
            stop_process(process)
        return process.returncode, output + errors

    def run_until_window_closed(self, *arguments):
        """Runs the program and presses Return on each of its windows until it ends. The progress
        dialog, which shares the title, has no button to press. Only on the finished page does
        Return close the window (its exit button is the default); on the first page it would turn
        the page, so a window opened on another page never ends."""
        process = self.start(*arguments)
        deadline = time.monotonic() + TIMEOUT
        try:
            while process.poll() is None and time.monotonic() < deadline:
                for window in display.find_windows(TITLE):
                    try:
                        display.send_keys(window, "Return")
                    except subprocess.CalledProcessError:
                        pass  # gone meanwhile
                time.sleep(0.1)
        except BaseException:
            stop_process(process)
            raise
        return self.finish(process)

    def assert_package_installed(self, folder):
        for rel, data in PACKAGE.items():
            with open(os.path.join(folder, rel), "rb") as file:
                self.assertEqual(file.read(), data, rel)
        self.assertEqual(os.listdir(self.env["TMPDIR"]), [], "the temporary folder is removed")

    def test_unattended_success_opens_the_finished_window_and_ends_with_status_0(self):
        for mode in ("full", "--anything", ""):
            with self.subTest(mode=mode):
                target = os.path.join(self.folder, "target-" + str(len(mode)), "QOR")
                status, output = self.run_until_window_closed("--install-now", target, mode)
                self.assertEqual(status, 0, output)
                self.assert_package_installed(target)

    def test_unattended_empty_folder_value_installs_into_the_current_folder(self):
        status, output = self.run_until_window_closed("--install-now", "", "full")
        self.assertEqual(status, 0, output)
        self.assert_package_installed(self.cwd)

    def test_unattended_failures_show_the_box_and_end_with_status_1(self):
        unreachable = distribution.client_environment(self.env, proxy_port=closed_port())
        cases = (("server unreachable", unreachable, None), ("empty file list", self.env, {"files": []}))
        for name, env, manifest in cases:
            with self.subTest(name):
                if manifest is not None:
                    distribution.put_manifest(manifest)
                target = os.path.join(self.folder, name.replace(" ", "-"))
                status, output = self.run_until_box_dismissed(self.start("--install-now", target, "full", env=env))
                self.assertEqual(status, FAILURE_STATUS, output)
                self.assertFalse(os.path.exists(target))

    def test_unattended_broken_progress_form_shows_the_box_and_ends_with_status_1(self):
        executable = self.copy_program(progress_form=b"<ui version=\"4.0\"><widget class=")
        target = os.path.join(self.folder, "target")
        status, output = self.run_until_box_dismissed(self.start("--install-now", target, "m", executable=executable))
        self.assertEqual(status, FAILURE_STATUS, output)
        self.assertFalse(os.path.exists(target))

    def test_broken_main_form_ends_with_status_1_and_no_output_on_both_roads(self):
        executable = self.copy_program(main_form=b"not a form")
        for arguments in ((), ("--install-now", os.path.join(self.folder, "target"), "m")):
            with self.subTest(arguments=arguments):
                process = self.start(*arguments, executable=executable)
                windows_seen = self.watch_windows_until_exit(process)
                status, output = self.finish(process)
                self.assertEqual(status, FAILURE_STATUS)
                self.assertEqual(output, b"")
                self.assertEqual(windows_seen, [])
                self.assertFalse(os.path.exists(os.path.join(os.path.dirname(executable), "installer_debug_paths.txt")))
        self.assertEqual(distribution.requests(), [], "nothing was fetched")

    def run_until_box_dismissed(self, process):
        try:
            box = display.wait_for_window(TITLE, timeout=TIMEOUT, process=process)
            display.press_until_gone(box, "Return")
        except BaseException:
            stop_process(process)
            raise
        return self.finish(process)

    def watch_windows_until_exit(self, process):
        deadline = time.monotonic() + TIMEOUT
        seen = []
        while process.poll() is None and time.monotonic() < deadline:
            seen += display.find_windows(TITLE)
            time.sleep(0.05)
        return seen

    def copy_program(self, main_form=None, progress_form=None):
        """The executable in a folder of its own whose resource root holds the given forms
        (the shipped ones where none is given)."""
        app = os.path.join(self.folder, "app")
        os.makedirs(os.path.join(app, "bin"))
        os.makedirs(os.path.join(app, "ui"))
        for name, content in (("qor_installer.ui", main_form), ("progress.ui", progress_form)):
            path = os.path.join(app, "ui", name)
            if content is None:
                shutil.copy(os.path.join(source_dir, "ui", name), path)
            else:
                with open(path, "wb") as file:
                    file.write(content)
        executable = os.path.join(app, "bin", "qor_installer")
        shutil.copy2(os.path.join(build_dir, "bin", "qor_installer"), executable)
        return executable

    def tearDown(self):
        open(distribution.log, "w").close()


def closed_port():
    """A loopback port on which nothing listens."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    global build_dir, source_dir, server_base, display, distribution, scratch
    interrupt_on_termination()
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--server-base", required=True)
    args, rest = parser.parse_known_args()
    build_dir = os.path.abspath(args.build_dir)
    source_dir = os.path.abspath(args.source_dir)
    server_base = args.server_base
    with tempfile.TemporaryDirectory(prefix="qor_startup_modes_") as scratch, \
            XvfbSession(timeout=TIMEOUT) as display, \
            LocalDistribution(os.path.join(scratch, "server"), server_base) as distribution:
        program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
