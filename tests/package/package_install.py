#!/usr/bin/env python3
"""Builds the Debian packages of a configured build tree, unpacks them into a temporary root and checks that the
installed training terminal starts the installed tool.

    package_install.py BUILD_DIR

Every wait is bounded; every process started is ended by its process group, also when a check fails.
"""
import glob
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/test")


def run(args, timeout, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=timeout, **kwargs)


class Console:
    """The installed terminal on a pipe: lines in, its output read with bounded waits."""

    def __init__(self, args, env):
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=env, start_new_session=True)
        self.output = ""

    def send(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def wait_for(self, pattern, seconds=30):
        deadline = time.monotonic() + seconds
        while True:
            found = re.search(pattern, self.output)
            if found:
                return found
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no {pattern!r} within {seconds} s; the terminal said:\n{self.output}")
            ready, _, _ = select.select([self.process.stdout], [], [], min(left, 0.5))
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk and self.process.poll() is not None:
                    raise AssertionError(f"the terminal ended before {pattern!r}:\n{self.output}")
                self.output += chunk.decode(errors="replace")

    def end(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait(timeout=10)
        self.process.stdin.close()
        self.process.stdout.close()


class InstalledPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="tarifix-package-")
        packages = os.path.join(cls.temp.name, "packages")
        run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", packages],
            timeout=600, cwd=BUILD_DIR)
        cls.debs = {run(["dpkg-deb", "-f", deb, "Package"], timeout=30).stdout.strip(): deb
                    for deb in glob.glob(os.path.join(packages, "*.deb"))}
        cls.root = os.path.join(cls.temp.name, "root")
        for deb in cls.debs.values():
            run(["dpkg-deb", "-x", deb, cls.root], timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_two_packages_the_terminal_needing_the_tool(self):
        self.assertEqual(sorted(self.debs), ["tarifix", "tarifix-terminal"])
        depends = run(["dpkg-deb", "-f", self.debs["tarifix-terminal"], "Depends"], timeout=30).stdout
        self.assertRegex(depends, r"(^|, )tarifix \(")
        self.assertIn("libqt6widgets6", run(["dpkg-deb", "-f", self.debs["tarifix"], "Depends"], timeout=30).stdout)

    def test_files_where_an_installed_program_finds_them(self):
        for path in ["usr/bin/tarifix", "usr/bin/tarifix-farecheck", "usr/bin/tarifix-terminal",
                     "usr/share/tarifix/scenarios/sample.json",
                     "usr/share/tarifix/scenarios/several-fares.json", "usr/share/doc/tarifix/README.md",
                     "usr/share/doc/tarifix/terminal-link.md", "usr/share/doc/tarifix/city-codes.md",
                     "usr/share/applications/tarifix-clipboard.desktop"]:
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin/tarifix"), os.X_OK))

    def test_installed_bulk_fare_check_answers_each_line(self):
        lines = ('{"fare":"NOK899","fareCalc":"OSL DY TRD101.35NUC101.35END ROE8.870250"}\n'
                 'not JSON\n'
                 '{"fare":"NOK999","fareCalc":"OSL DY TRD101.35NUC101.35END ROE8.870250"}\n')
        result = subprocess.run([os.path.join(self.root, "usr/bin/tarifix-farecheck")], input=lines,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0)
        answers = result.stdout.splitlines()
        self.assertEqual(len(answers), 3)
        self.assertEqual(answers[0], '{"read":"full","why":"","findings":[]}')
        self.assertTrue(answers[1].startswith('{"error":'))
        self.assertIn('"kind":"rate"', answers[2])

    def test_installed_terminal_starts_the_installed_tool(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(QT_QPA_PLATFORM="offscreen", HOME=os.path.join(self.temp.name, "home"),
                   XDG_DATA_HOME=os.path.join(self.temp.name, "data"),
                   XDG_RUNTIME_DIR=os.path.join(self.temp.name, "runtime"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        console = Console([os.path.join(self.root, "usr/bin/tarifix-terminal")], env)
        try:
            console.wait_for(r"Last command: FXP")
            console.send("!tarifix")
            pid = int(console.wait_for(r"Tarifix started \(process (\d+)\)").group(1))
            self.assertEqual(os.path.realpath(f"/proc/{pid}/exe"),
                             os.path.realpath(os.path.join(self.root, "usr/bin/tarifix")))
            # The tool has read the pricing through the terminal's link and opened its form.
            console.wait_for(r"\[tarifix\] reads the booking")
            console.send("!stop")
            console.wait_for(r"Tarifix was ended from the terminal\.")
            console.wait_for(r"Nothing was stored on the host\.")
            console.send("!quit")
            self.assertEqual(console.process.wait(timeout=30), 0)
        finally:
            console.end()


if __name__ == "__main__":
    unittest.main()
