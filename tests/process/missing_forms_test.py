#!/usr/bin/env python3
"""The real executable copied away from its forms: it shows the error box on its own X display,
exits with status 1 once the box is dismissed, and leaves exactly the start-up check's six lines
in installer_debug_paths.txt."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_session import XvfbSession, interrupt_on_termination, stop_process  # noqa: E402

TITLE = "QOR Installer"
TIMEOUT = 20
DEBUG_FILE = "installer_debug_paths.txt"
FORMS_MISSING_STATUS = 1

build_dir = None
display = None  # one X server for all cases
scratch = None  # every case's folder lies under it, removed also after an interruption


def word(exists):
    return "True" if exists else "False"


class MissingForms(unittest.TestCase):
    def setUp(self):
        self.folder = os.path.realpath(tempfile.mkdtemp(prefix=self._testMethodName + "_", dir=scratch))
        # The executable's parent is this private folder, so no other folder joins the search.
        self.app = os.path.join(self.folder, "app")
        self.cwd = os.path.join(self.folder, "cwd")
        os.makedirs(self.app)
        os.makedirs(self.cwd)
        self.executable = os.path.join(self.app, "qor_installer")
        shutil.copy2(os.path.join(build_dir, "bin", "qor_installer"), self.executable)

    def run_until_box_dismissed(self):
        env = display.environment()
        env.pop("QOR_ONEFILE_TEMP", None)
        env.pop("QOR_ONEFILE_DIR", None)
        process = subprocess.Popen([self.executable], cwd=self.cwd, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            window = display.wait_for_window(TITLE, timeout=TIMEOUT, process=process)
            display.press_until_gone(window, "Return")
            output, _ = process.communicate(timeout=TIMEOUT)
        finally:
            stop_process(process)
        return process.returncode, output.decode(errors="replace")

    def expected_lines(self, main_form, progress_form):
        ui_path = os.path.join(self.app, "ui", "qor_installer.ui")
        progress_ui_path = os.path.join(self.app, "ui", "progress.ui")
        return [
            "UI NOT FOUND",
            "computed project_root: " + self.app,
            "ui_path: " + ui_path + " exists=" + word(main_form),
            "progress_ui_path: " + progress_ui_path + " exists=" + word(progress_form),
            "executable: " + self.executable,
            "cwd: " + self.cwd,
        ]

    def check_diagnostic_file(self, folder, main_form, progress_form):
        with open(os.path.join(folder, DEBUG_FILE), "rb") as file:
            data = file.read()
        text = data.decode("utf-8")
        self.assertFalse(text.endswith("\n"), "no line end after the last line")
        self.assertNotIn("\n", text.replace("\r\n", ""), "every line ends with CR LF")
        lines = text.split("\r\n")
        self.assertEqual([line for line in lines if line.startswith("CHECK: ")], [],
                         "the search's lines are replaced")
        self.assertEqual(lines, self.expected_lines(main_form, progress_form))

    def test_no_forms(self):
        status, output = self.run_until_box_dismissed()
        self.assertEqual(status, FORMS_MISSING_STATUS, output)
        self.check_diagnostic_file(self.app, main_form=False, progress_form=False)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, DEBUG_FILE)))

    def test_only_main_form_missing(self):
        os.makedirs(os.path.join(self.app, "ui"))
        open(os.path.join(self.app, "ui", "progress.ui"), "wb").close()
        status, output = self.run_until_box_dismissed()
        self.assertEqual(status, FORMS_MISSING_STATUS, output)
        self.check_diagnostic_file(self.app, main_form=False, progress_form=True)

    def test_only_progress_form_missing(self):
        os.makedirs(os.path.join(self.app, "ui", "qor_installer.ui"))
        status, output = self.run_until_box_dismissed()
        self.assertEqual(status, FORMS_MISSING_STATUS, output)
        self.check_diagnostic_file(self.app, main_form=True, progress_form=False)

    def test_current_folder_when_executable_folder_refuses(self):
        os.makedirs(os.path.join(self.app, DEBUG_FILE))
        status, output = self.run_until_box_dismissed()
        self.assertEqual(status, FORMS_MISSING_STATUS, output)
        self.check_diagnostic_file(self.cwd, main_form=False, progress_form=False)
        self.assertTrue(os.path.isdir(os.path.join(self.app, DEBUG_FILE)))


def main():
    global build_dir, display, scratch
    interrupt_on_termination()
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    build_dir = os.path.abspath(args.build_dir)
    with tempfile.TemporaryDirectory(prefix="qor_missing_forms_") as scratch, \
            XvfbSession(timeout=TIMEOUT) as display:
        program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
