#!/usr/bin/env python3
"""The clipboard link's end-to-end runs with the Windows programs under Wine (scripts/windows.sh runs them).

The Windows tool and training terminal run under Wine on the test's own display, drawn by Qt's Windows platform
through Wine's X11 driver. Wine hands the Windows clipboard to the X clipboard and back, so xclip copies and pastes
as it does for the Linux tool, and the runs are those of e2e_clipboard.py. What differs is how the programs start
(through a batch file that gives them Qt's Windows platform and the logging the runs read: Wine does not pass
variables named QT_... on to Windows programs), where the tool keeps the agent's files (the Wine prefix's
AppData), and that the terminal's lines end in CR LF.

Needs WINEPREFIX (a prefix of its own, with the fonts scripts/windows.sh puts there) and a wineserver kept running
by the caller; every Windows process a test starts is in that test's process group and ended with it. By hand:
    WINEPREFIX=... TARIFIX_TERMINAL_BIN=build/win/bin/tarifix-terminal.exe \\
        TARIFIX_TOOL_BIN=build/win/bin/tarifix.exe python3 tests/e2e/e2e_clipboard_wine.py -v
"""

import glob
import os
import shutil
import subprocess
import sys
import unittest

from e2e_agent import TERMINAL, TOOL, Stream
from e2e_clipboard import ClipboardEndToEnd

PREFIX = os.environ.get("WINEPREFIX", "")
LOGGING = "tarifix.messages.info=true;tarifix.clipboard.info=true"


class WindowsStream(Stream):
    """A Windows program's output with its CR LF line ends read as LF (the runs' patterns are written for LF)."""

    def _read(self, pipe):
        for chunk in iter(lambda: pipe.read1(4096), b""):
            with self._lock:
                self._text += chunk.decode("utf-8", "replace").replace("\r", "")


def windows_path(path):
    """The path as Windows programs under Wine name it: Wine's drive Z: is the root folder. (No winepath: a Wine
    program started without the test's display would start Wine's desktop, and its clipboard, on no display.)"""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class UnderWine(ClipboardEndToEnd):
    """The clipboard runs with the Windows programs."""

    def setUp(self):
        if not PREFIX or not os.path.isdir(PREFIX):
            self.fail("set WINEPREFIX to the Wine prefix the Windows programs run in")
        super().setUp()
        batch = os.path.join(self.home, "run.cmd")
        with open(batch, "w", newline="\r\n") as out:
            out.write("@set QT_QPA_PLATFORM=windows\n@set QT_LOGGING_RULES=%s\n@set QT_FORCE_STDERR_LOGGING=1\n"
                      "@%%*\n" % LOGGING)
        self.batch = windows_path(batch)
        self.clear_agent_data()
        # Wine's services start with the first Windows program of a server, take that program's standard output and
        # error and keep them: a test's pipe they held would never close, and the test would wait on it for ever.
        # A first program on none starts them; on the test's display, as Wine's desktop, and with it the clipboard
        # that Wine shares with the display's, may start with it.
        subprocess.run(["wine", "cmd", "/c", "exit"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=self.environment(), timeout=300)

    def wine(self, program, *arguments):
        return ["wine", "cmd", "/c", self.batch, windows_path(program)] + list(arguments)

    def environment(self):
        environment = dict(os.environ, DISPLAY=self.display, WINEDEBUG=os.environ.get("E2E_WINEDEBUG", "-all"),
                           WINEDLLOVERRIDES="mscoree,mshtml=")
        environment.pop("WAYLAND_DISPLAY", None)
        return environment

    # --- the agent's files: the prefix's AppData, shared by every run ---------------------------------------

    def data_folders(self):
        return glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Roaming", "Tarifix"))

    def clear_agent_data(self):
        for folder in self.data_folders():
            shutil.rmtree(folder)

    def new_agent_data(self):
        self.clear_agent_data()

    def saved_commands(self):
        return [path for folder in self.data_folders() for path in glob.glob(os.path.join(folder, "unsent-TTI-*.txt"))]

    # --- the programs --------------------------------------------------------------------------------------

    def screenshot(self):
        super().screenshot()
        if getattr(self, "display", None):
            sys.stderr.write("--- the X clipboard ---\n%r\n" % self.clipboard())

    def start_terminal(self, scenario):
        self.terminal = subprocess.Popen(self.wine(TERMINAL, "--tool", windows_path(TOOL), scenario),
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         env=self.environment(), start_new_session=True)
        self.started.append(self.terminal)
        self.out = WindowsStream(self.terminal.stdout)
        self.err = WindowsStream(self.terminal.stderr)
        self.out.wait_for(r"Last command: ", "the terminal's welcome")

    def type_line(self, line):
        self.terminal.stdin.write((line + "\r\n").encode())
        self.terminal.stdin.flush()

    def start_tool(self):
        super().start_tool()
        self.tool_pid = None  # a Windows process id: the tool is in the terminal's process group, ended with it

    def start_clipboard_tool(self, program_folder=None):
        tool = TOOL
        if program_folder:
            # The program with what it loads beside it: its Qt and runtime libraries and plugins.
            folder = os.path.dirname(TOOL)
            for name in glob.glob(os.path.join(folder, "*.dll")) + [TOOL]:
                shutil.copy2(name, program_folder)
            for plugins in ("platforms", "styles"):
                if os.path.isdir(os.path.join(folder, plugins)):
                    shutil.copytree(os.path.join(folder, plugins), os.path.join(program_folder, plugins))
            tool = os.path.join(program_folder, os.path.basename(TOOL))
        self.tool = subprocess.Popen(self.wine(tool, "--clipboard"), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.environment(),
                                     start_new_session=True)
        self.started.append(self.tool)
        self.log = WindowsStream(self.tool.stderr)


# The runs are UnderWine's: the Linux class they come from is not run again here.
del ClipboardEndToEnd

def main():
    """Runs the tests; a test that failed runs once more, and the run passes when every test passed once. Under Wine
    the hand-over between the X clipboard and Wine's now and then stalls: after a copy, Wine's clipboard keeps the
    tool's own text and the tool's next read of it waits on Wine for ever (seen with WINEDEBUG=+clipboard, in about
    one test in six). That is Wine's bridge to X, which Windows does not have; a second failure of a test is a
    failure of the tool. Both tries are printed."""
    first = unittest.main(exit=False).result
    failed = [test.id().split(".", 1)[1] for test, _ in first.failures + first.errors]
    if not failed:
        return 0
    sys.stderr.write("\n== %d of %d failed; each once more: %s\n" % (len(failed), first.testsRun, " ".join(failed)))
    again = unittest.main(argv=[sys.argv[0], "-v"] + failed, exit=False).result
    return 0 if again.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
