#!/usr/bin/env python3
"""End-to-end runs of Tarifix in a real window, the way an agent uses it.

Each test starts its own Xvfb on a free display with a window manager (openbox) on it, as agents' desktops have one,
the training terminal on a scenario, and from the terminal the real tool, whose windows it drives with xdotool (Tab, letters, Alt access keys, Enter, Esc, clicks on list rows, the close
box). It then asserts what the host holds (the terminal's !fares dump) and how the tool ended (the terminal's line
with the exit status, or the tool's own status), and the messages the tool showed (its tarifix.messages log).

Every wait is a bounded poll. Every process is started in its own process group and ended by its id in tearDown,
also when the test fails; a failing test leaves a screenshot in E2E_ARTIFACTS.

Run by ctest (label e2e); by hand:
    TARIFIX_TERMINAL_BIN=build/dev/terminal/tarifix-terminal TARIFIX_TOOL_BIN=build/dev/app/tarifix \\
        python3 tests/e2e/e2e_agent.py -v
"""

import ctypes
import ctypes.util
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TERMINAL = os.environ.get("TARIFIX_TERMINAL_BIN", "")
TOOL = os.environ.get("TARIFIX_TOOL_BIN", "")
ARTIFACTS = os.environ.get("E2E_ARTIFACTS", "/tmp/tarifix-e2e")
SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "hostsim", "scenarios")
CHILD_SCENARIO = os.environ.get("E2E_CHILD_SCENARIO", "several-fares-child")
TRANSCRIPT = os.environ.get("E2E_TRANSCRIPT", "")  # a file that gets the terminal's output of the run
# The sample's fare calculation as the host prints it; OK on the unchanged fare stores it as it is.
SAMPLE_FARE_CALC = "OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530"
WAIT = float(os.environ.get("E2E_WAIT_SECONDS", "20"))  # the bound of every single wait

PR_SET_CHILD_SUBREAPER = 36
TWIPS_PER_PIXEL = 15  # 96 dots per inch on Xvfb


def become_subreaper():
    """Orphans of our children (the tool, once the terminal is gone) become ours, so their status can be read."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def poll(condition, what, timeout=WAIT, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Stream:
    """Collects a pipe in a thread, so that waits can poll what has arrived."""

    def __init__(self, pipe):
        self._text = ""
        self._lock = threading.Lock()
        self._consumed = 0
        self._thread = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self._thread.start()

    def _read(self, pipe):
        for chunk in iter(lambda: pipe.read1(4096), b""):
            with self._lock:
                self._text += chunk.decode("utf-8", "replace")

    def text(self):
        with self._lock:
            return self._text

    def wait_for(self, pattern, what=None):
        """Waits for a regular expression after what earlier waits consumed; returns the match."""
        regex = re.compile(pattern)

        def found():
            with self._lock:
                return regex.search(self._text, self._consumed)

        match = poll(found, what or repr(pattern))
        with self._lock:
            self._consumed = match.end()
        return match


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class X11:
    """The few X11 calls that xdotool has no command for: the close box (WM_DELETE_WINDOW), whether a window manager
    runs (_NET_SUPPORTING_WM_CHECK on the root window)."""

    @staticmethod
    def display_opens(display_name):
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(display_name.encode())
        if display:
            xlib.XCloseDisplay(display)
        return bool(display)

    @staticmethod
    def window_manager_running(display_name):
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                            ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                            ctypes.POINTER(ctypes.c_void_p)]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(display_name.encode())
        if not display:
            return False
        try:
            check = xlib.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0)
            kind, size, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.c_void_p()
            status = xlib.XGetWindowProperty(display, xlib.XDefaultRootWindow(display), check, 0, 1, 0, 0,
                                             ctypes.byref(kind), ctypes.byref(size), ctypes.byref(items),
                                             ctypes.byref(after), ctypes.byref(data))
            if data:
                xlib.XFree(data)
            return status == 0 and items.value > 0
        finally:
            xlib.XCloseDisplay(display)

    @staticmethod
    def close_window(display_name, window):
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(display_name.encode())
        if not display:
            raise AssertionError("cannot open display " + display_name)
        try:
            protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            delete = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            message = XClientMessageEvent(type=33, serial=0, send_event=1, display=display, window=window,
                                        message_type=protocols, format=32)
            message.data[0] = delete
            message.data[1] = 0  # CurrentTime
            event = XEvent(xclient=message)
            xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            xlib.XFlush(display)
        finally:
            xlib.XCloseDisplay(display)


class AgentTest(unittest.TestCase):
    """One agent at one training terminal, on a display of its own."""

    def setUp(self):
        if not (os.access(TERMINAL, os.X_OK) and os.access(TOOL, os.X_OK)):
            self.fail("set TARIFIX_TERMINAL_BIN and TARIFIX_TOOL_BIN to the built programs")
        become_subreaper()
        self.terminal = None
        self.tool_pid = None
        self.display = None
        # The tool's and the terminal's per-user folders: a fresh home for each test, removed after its processes.
        home = tempfile.TemporaryDirectory(prefix="tarifix-e2e-")
        self.addCleanup(home.cleanup)
        self.folders = {name: os.path.join(home.name, name.lower()) for name in
                        ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR")}
        for folder in self.folders.values():
            os.makedirs(folder, mode=0o700)
        self.home = home.name
        self.started = []  # every process started, each the leader of its own process group
        self.keystrokes = 0  # keys and chords sent to the tool's windows
        self.addCleanup(self.end_processes)
        self.display = self.start_display()
        self.start_window_manager()

    def new_agent_data(self):
        """A data folder of its own for the runs that follow, as on another agent's desk: no journal of stored fares
        from an earlier run of the test, whose host has gone with its terminal."""
        folder = tempfile.mkdtemp(prefix="data-", dir=self.home)
        self.folders["XDG_DATA_HOME"] = folder

    # --- processes -------------------------------------------------------------------------------------------

    def start_display(self):
        """Xvfb on a display number it picks itself (-displayfd), so that parallel runs never share one; or on the
        first free one from E2E_FIRST_DISPLAY, for a machine where each user keeps to a range of displays."""
        if os.environ.get("E2E_FIRST_DISPLAY"):
            return self.start_display_in_range(int(os.environ["E2E_FIRST_DISPLAY"]))
        read_end, write_end = os.pipe()
        try:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
            self.started.append(xvfb)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + WAIT
            os.set_blocking(read_end, False)
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or xvfb.poll() is not None:
                    self.fail("Xvfb did not start")
                try:
                    chunk = os.read(read_end, 16)
                except BlockingIOError:
                    time.sleep(0.05)
                    continue
                if not chunk:
                    self.fail("Xvfb did not name its display")
                number += chunk
            return ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def start_window_manager(self):
        """openbox on the test's display, ended by its id before the display (end_processes ends in reverse).

        Xvfb names its display a moment before every connection to it succeeds: openbox then fails to open it, so
        the display is first waited for, and openbox started again a bounded number of times."""
        poll(lambda: X11.display_opens(self.display), "the display %s to take connections" % self.display)
        environment = dict(os.environ, DISPLAY=self.display, **self.folders)
        said = ""
        for _ in range(3):
            with tempfile.TemporaryFile() as output:
                manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment, stdin=subprocess.DEVNULL,
                                           stdout=output, stderr=output, start_new_session=True)
                self.started.append(manager)
                poll(lambda: manager.poll() is not None or X11.window_manager_running(self.display),
                     "the window manager to start")
                if manager.poll() is None:
                    return
                output.seek(0)
                said = "exit status %s: %s" % (manager.returncode, output.read().decode(errors="replace").strip())
            time.sleep(0.2)
        self.fail("openbox did not start (%s)" % said)
    def start_display_in_range(self, first):
        def in_use(number):
            # A display is in use while the process named in its lock file lives; an Xvfb ended by a signal leaves
            # its lock file behind, and the next Xvfb on that number takes it over.
            try:
                with open("/tmp/.X%d-lock" % number) as lock:
                    os.kill(int(lock.read().strip()), 0)
                return True
            except (OSError, ValueError):
                return False

        for number in range(first, first + 10):
            if in_use(number):
                continue
            xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            self.started.append(xvfb)
            poll(lambda: in_use(number) and os.path.exists("/tmp/.X11-unix/X%d" % number) or xvfb.poll() is not None,
                 "Xvfb on :%d" % number)
            if xvfb.poll() is None:
                return ":%d" % number
        self.fail("no free display from :%d" % first)

    def _callTestMethod(self, method):
        try:
            method()
        except BaseException:
            self.screenshot()
            raise

    def end_processes(self):
        for process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)  # the terminal's group holds the tool too
                except ProcessLookupError:
                    pass
                process.wait(timeout=10)
        if self.tool_pid:
            try:
                os.kill(self.tool_pid, signal.SIGKILL)
                os.waitpid(self.tool_pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        if self.terminal and TRANSCRIPT:
            with open(TRANSCRIPT, "w") as transcript:
                transcript.write(self.out.text())
        if self.terminal:
            for pipe in (self.terminal.stdin, self.terminal.stdout, self.terminal.stderr):
                try:
                    pipe.close()
                except OSError:
                    pass

    def screenshot(self):
        if not getattr(self, "display", None):
            return
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, self.id().split(".")[-1] + ".png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sys.stderr.write("screenshot: %s\n" % path)
        if self.terminal:
            sys.stderr.write("--- terminal output ---\n%s\n--- terminal errors ---\n%s\n"
                             % (self.out.text(), self.err.text()))

    # --- the terminal ----------------------------------------------------------------------------------------

    def start_terminal(self, scenario):
        environment = dict(os.environ, DISPLAY=self.display, QT_LOGGING_RULES="tarifix.messages.info=true",
                           **self.folders)
        environment.pop("QT_QPA_PLATFORM", None)
        environment.pop("WAYLAND_DISPLAY", None)
        self.terminal = subprocess.Popen([TERMINAL, "--tool", TOOL, scenario], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
                                         start_new_session=True)
        self.started.append(self.terminal)
        self.out = Stream(self.terminal.stdout)
        self.err = Stream(self.terminal.stderr)
        self.out.wait_for(r"Last command: ", "the terminal's welcome")

    def type_line(self, line):
        self.terminal.stdin.write((line + "\n").encode())
        self.terminal.stdin.flush()

    def start_tool(self):
        self.type_line("!tarifix")
        self.tool_pid = int(self.out.wait_for(r"Tarifix started \(process (\d+)\)").group(1))

    def tool_ended(self):
        """The terminal's line on how the tool ended: the exit status, or None when it crashed."""
        match = self.out.wait_for(r"Tarifix (ended with exit status (\d+)|crashed|was ended from the terminal)\.",
                                  "the end of Tarifix")
        self.tool_pid = None
        return int(match.group(2)) if match.group(2) is not None else None

    def stored_fares(self):
        self.type_line("!fares")
        return json.loads(self.out.wait_for(r"STORED FARES (\[.*\])\n").group(1))

    def message(self, title):
        """Waits for the tool to log a message with this title; returns its text."""
        match = self.err.wait_for(r"message %s \|(?: code (\d+) \|)? (.*)" % re.escape(title), "message " + title)
        return match.group(2)

    # --- the windows -----------------------------------------------------------------------------------------

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool"] + [str(a) for a in arguments], env=dict(os.environ, DISPLAY=self.display),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT, text=True)
        return result.stdout.strip() if result.returncode == 0 else None

    def windows(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        return [int(w) for w in found.split()] if found else []

    def size(self, window):
        geometry = self.xdotool("getwindowgeometry", "--shell", window) or ""
        values = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def window(self, title, wide=None, besides=()):
        """A visible window with this title; `wide` tells the fare update form (True) from the price line dialog."""

        def find():
            for window in self.windows(title):
                if window in besides:
                    continue
                width, _ = self.size(window)
                if width and (wide is None or (width > 400) == wide):
                    return window
            return None

        return poll(find, "the window \"%s\"" % title)

    def activate(self, window):
        """As the agent's click on a window: the window manager makes it the active window."""
        if self.xdotool("windowactivate", "--sync", window) is None:
            self.fail("window %s could not be activated" % window)

    def assert_active(self, window):
        """The window has the keyboard focus by itself, as it opened."""
        poll(lambda: self.xdotool("getactivewindow") == str(window), "window %s to be the active one" % window)

    def gone(self, window):
        def closed():
            visible = self.xdotool("search", "--onlyvisible", "--name", ".*") or ""
            return str(window) not in visible.split()

        poll(closed, "window %s to close" % window)

    def keys(self, window, *keys):
        """Presses keys, each a key or a chord ("Tab", "alt+f"): one keystroke each."""
        self.activate(window)
        for key in keys:
            self.xdotool("key", "--delay", 30, key)
        self.keystrokes += len(keys)

    def type_text(self, window, text):
        """Types text: one keystroke a character."""
        self.activate(window)
        self.xdotool("type", "--delay", 30, text)
        self.keystrokes += len(text)

    def click_row(self, window, row):
        """Clicks row `row` (from 1) of the fare update form's segment list."""
        left, top, row_height = 120 // TWIPS_PER_PIXEL, 360 // TWIPS_PER_PIXEL, 225 // TWIPS_PER_PIXEL
        self.xdotool("mousemove", "--window", window, left + 60, top + 2 + (row - 1) * row_height + row_height // 2,
                     "click", 1)

    def wait_for_exit(self, pid):
        """The exit status of the tool, once an orphan of ours (the terminal has gone)."""

        def reaped():
            try:
                done, status = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                return ("gone",)
            return (done, status) if done == pid else None

        result = poll(reaped, "Tarifix (process %d) to end" % pid)
        self.assertNotEqual(result[0], "gone", "Tarifix was not ours to wait for")
        self.tool_pid = None
        return os.waitstatus_to_exitcode(result[1])


class EndToEnd(AgentTest):

    def test_single_fare_corrected_and_stored(self):
        """FXP single fare: the agent corrects two segments' fare basis and baggage; OK stores what was typed."""
        self.start_terminal("sample")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.assert_active(form)  # the agent types at once, without a click on the form
        # Row 1 is selected at load: its fare basis by its access key, its baggage by Tab from the dates.
        self.keys(form, "alt+f")
        self.type_text(form, "mpx1no")
        self.keys(form, "Tab", "Tab", "Tab", "Tab")
        self.type_text(form, "2pc")
        self.click_row(form, 3)
        self.keys(form, "alt+f")
        self.type_text(form, "MV7X")
        self.keys(form, "alt+b")
        self.type_text(form, "20")
        self.keys(form, "Return")
        # Segment 3's fare basis changed while the fare calculation still shows MV7NO after its amount: the fare
        # check asks; Store anyway (its access key) stores the line as it stands.
        question = self.window("Tarifix fare check")
        self.keys(question, "alt+s")

        self.assertEqual(self.tool_ended(), 0)
        self.assertRegex(self.err.text(), r"answer Tarifix fare check \| &Store anyway")
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        fare = fares[0]
        self.assertEqual((fare["fare"], fare["fareIdentifier"], fare["passengers"], fare["segments"]),
                         ("NOK4500", "F", "1-2", "3-5"))
        self.assertEqual(fare["taxes"], ["284YQ", "173GB", "81UB", "92NO"])
        self.assertEqual(fare["fareCalc"], SAMPLE_FARE_CALC)
        self.assertEqual([(l["flight"], l["fareBasis"], l["baggage"], l["nvb"], l["nva"], l["transfer"])
                          for l in fare["lines"]],
                         [("SK1462", "MPX1NO", "2PC", "12MAR", "12MAR", False),
                          ("SK 501", "MPRONO", "1PC", "12MAR", "12MAR", True),
                          ("BA 766", "MV7X", "20K", "19MAR", "19MAR", False)])
        self.assertNotIn("message ", self.err.text())  # no message on the way

    def test_corrections_by_keyboard(self):
        """Two corrections as an agent makes them from the keyboard, from the form's first appearance to the stored
        fare, each key counted; the same three commands typed by hand at the terminal, each character and its
        Enter counted. The counts go to E2E_KEYSTROKES (or the test's output); what is checked is what the host
        stored."""
        counts = []

        # 1. The fare basis of two segments, a baggage allowance and an NVA.
        self.start_terminal("sample")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.keystrokes = 0
        self.keys(form, "alt+f")  # row 1 is selected at load; its fare basis
        self.type_text(form, "mpx1no")
        self.keys(form, "alt+b")
        self.type_text(form, "2pc")
        self.keys(form, "alt+s", "Down", "Down")  # the segment list, down to row 3
        self.keys(form, "alt+f")
        self.type_text(form, "mv7x")
        self.keys(form, "alt+v")
        self.type_text(form, "19apr")
        self.keys(form, "Return")
        # The fare calculation still shows MV7NO after segment 3's amount: Put right writes MV7X there, and OK
        # stores.
        question = self.window("Tarifix fare check")
        self.keys(question, "alt+p")
        self.gone(question)
        self.err.wait_for(r"answer Tarifix fare check \| &Put right")
        self.keys(form, "Return")
        self.assertEqual(self.tool_ended(), 0)
        counts.append(("fare basis x2, baggage, NVA", self.keystrokes, self.typed_by_hand()))
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fareCalc"], SAMPLE_FARE_CALC.replace("MV7NO NUC", "MV7X NUC"))
        self.assertEqual([(l["fareBasis"], l["baggage"], l["nvb"], l["nva"]) for l in fares[0]["lines"]],
                         [("MPX1NO", "2PC", "12MAR", "12MAR"), ("MPRONO", "1PC", "12MAR", "12MAR"),
                          ("MV7X", "1PC", "19MAR", "19APR")])

        # 2. The fare and one tax, on a new booking's terminal.
        self.end_processes()
        self.started = []
        self.terminal = None
        self.display = self.start_display()
        self.start_window_manager()
        self.new_agent_data()
        self.start_terminal("sample")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.keystrokes = 0
        # The fare, its whole text selected on entry: Alt+R, which Reset's caption shares, enters the Fare box first.
        self.keys(form, "alt+r")
        self.type_text(form, "nok4600")
        self.keys(form, "alt+x", "Home", "Delete", "Delete", "Delete")  # the taxes: the first one's amount
        self.type_text(form, "300")
        self.keys(form, "Return")
        # NUC 506.32 at the rate gives NOK 4499.93; NOK rounds in a direction the check does not know, so there is
        # no single right fare and no Put right: the agent stores anyway.
        question = self.window("Tarifix fare check")
        self.keys(question, "alt+s")
        self.assertEqual(self.tool_ended(), 0)
        self.assertNotRegex(self.err.text(), r"Put right")
        counts.append(("fare and a tax", self.keystrokes, self.typed_by_hand()))
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual((fares[0]["fare"], fares[0]["taxes"], fares[0]["fareCalc"]),
                         ("NOK4600", ["300YQ", "173GB", "81UB", "92NO"], SAMPLE_FARE_CALC))

        lines = ["%s: %d keystrokes with the tool, %d typed by hand (%.1f times fewer)"
                 % (what, tool, hand, hand / tool) for what, tool, hand in counts]
        report = os.environ.get("E2E_KEYSTROKES")
        if report:
            with open(report, "w") as out:
                out.write("\n".join(lines) + "\n")
        sys.stderr.write("\n".join(lines) + "\n")

    def typed_by_hand(self):
        """The characters of the stored-fare commands the tool sent in this terminal, each with its Enter."""
        commands = re.findall(r"^\[tarifix\] (TTI[FCS]/.*)$", self.out.text(), re.MULTILINE)
        self.assertEqual(len(commands), 3, commands)
        return sum(len(command) + 1 for command in commands)

    def test_price_line_of_a_child(self):
        """Several fares: price line 2 (a child) is stored for that child only."""
        self.start_terminal(CHILD_SCENARIO)
        self.start_tool()
        dialog = self.window("Tarifix", wide=False)
        self.assert_active(dialog)
        self.type_text(dialog, "2")
        self.keys(dialog, "Return")
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        # The child's fare adds up at its rate of exchange: OK stores it without the fare check's question.
        self.assertEqual(self.tool_ended(), 0)
        self.assertNotIn("question ", self.err.text())
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        with open(os.path.join(SCENARIOS, CHILD_SCENARIO + ".json")) as scenario:
            loaded = json.load(scenario)
        child = loaded["priceLines"][1]
        self.assertEqual(child["passengers"], [2])
        self.assertEqual(fares[0]["passengers"], "2")
        self.assertEqual(fares[0]["fare"], child["fare"])
        # And for the price line's own segments, the booking's two flights (the lines after the passengers).
        first = len(loaded["booking"]["passengers"]) + 1
        self.assertEqual(len(loaded["booking"]["segments"]), 2)
        self.assertEqual(fares[0]["segments"], "%d-%d" % (first, first + 1))

    def test_shared_access_key_moves_the_focus(self):
        """Alt+R, shared by "Fa&re:" and "&Reset": from the segment list it enters the Fare box, where the fare typed
        next goes; pressed again it moves to Reset without pressing it. Enter then presses OK, the default."""
        self.start_terminal("sample")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.assert_active(form)
        self.keys(form, "alt+f")
        self.type_text(form, "mpx1no")
        self.keys(form, "alt+s", "alt+r")  # from the segment list
        self.type_text(form, "nok4700")
        self.keys(form, "alt+r", "alt+r")  # to Reset and back to the Fare box: nothing is reset
        self.keys(form, "Return")
        # The fare no longer adds up with its calculation: the fare check asks, and the agent stores it anyway.
        question = self.window("Tarifix fare check")
        self.assert_active(question)
        self.keys(question, "alt+s")
        self.assertEqual(self.tool_ended(), 0)
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fare"], "NOK4700")
        self.assertEqual(fares[0]["lines"][0]["fareBasis"], "MPX1NO")

    def test_rejected_update_corrected_and_sent_again(self):
        """The host rejects command 2 once: "TTI response error"; the agent corrects and presses OK again."""
        self.start_terminal("sample")
        self.type_line("!reject 2")
        self.out.wait_for(r"reject the next TTI command 2 once")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        self.assertIn("The TTI command raised an error.", self.message("TTI response error"))
        box = self.window("TTI response error")
        self.keys(box, "Return")
        self.gone(box)
        # The form is still open with everything entered; the agent corrects the baggage and sends again.
        self.keys(form, "alt+b")
        self.type_text(form, "2pc")
        self.keys(form, "alt+o")
        self.assertEqual(self.tool_ended(), 0)
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fareCalc"], SAMPLE_FARE_CALC)
        self.assertEqual([l["baggage"] for l in fares[0]["lines"]], ["2PC", "1PC", "1PC"])

    def test_half_written_stored_fare_completed(self):
        """The host refuses the segment data once, after the fare and its fare calculation were stored: the message
        names the refused command, the host's words and stored fare 1 as half-written; Esc asks first and Enter goes
        back; the agent corrects and presses OK again, which completes stored fare 1 without making another."""
        self.start_terminal("sample")
        self.type_line("!reject 3")
        self.out.wait_for(r"reject the next TTI command 3 once")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        text = self.message("TTI response error")
        self.assertIn("The TTI command raised an error.", text)
        self.assertIn('The host refused command 3 (TTIS, segment data): "UNABLE TO PROCESS - RETRY".', text)
        self.assertIn("Stored fare 1 holds the fare and the fare calculation; it lacks the segment data. "
                      "OK again completes stored fare 1 and does not make another one.", text)
        box = self.window("TTI response error")
        self.keys(box, "Return")
        self.gone(box)

        # Leaving the half-written stored fare asks first; Enter is "Go back", and the form stays as it was.
        self.keys(form, "Escape")
        question = self.err.wait_for(r"question Stored fare incomplete \| (.*)", "the question on leaving").group(1)
        self.assertIn("Stored fare 1 is incomplete: it lacks the segment data.", question)
        box = self.window("Stored fare incomplete")
        self.keys(box, "Return")
        self.gone(box)
        self.err.wait_for(r"answer Stored fare incomplete \| &Go back", "the answer Go back")
        self.assertNotRegex(self.out.text(), r"Tarifix (ended|crashed)")

        # The agent corrects the first segment's baggage and presses OK again.
        self.keys(form, "alt+b")
        self.type_text(form, "2pc")
        self.keys(form, "alt+o")
        self.assertEqual(self.tool_ended(), 0)
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fareCalc"], SAMPLE_FARE_CALC)
        self.assertEqual([(l["baggage"], l["segmentData"]) for l in fares[0]["lines"]],
                         [("2PC", True), ("1PC", True), ("1PC", True)])
        # As the agent would check it at the terminal: one stored fare, each flight line with its segment data.
        self.type_line("TQT")
        self.out.wait_for(r"TST 1 +3 FLIGHT LINES", "the stored fare's display")
        self.type_line("TQT2")
        self.out.wait_for(r"STORED FARE NOT FOUND", "no second stored fare")
        self.assertNotIn("NO SEGMENT DATA", self.out.text())
        self.assertEqual(self.err.text().count("question "), 1)

    def test_cancel_stores_nothing(self):
        """Esc on the form, and the close box of the price line dialog: nothing stored, exit status 0."""
        self.start_terminal("several-fares")
        self.start_tool()
        dialog = self.window("Tarifix", wide=False)
        self.type_text(dialog, "1")
        self.keys(dialog, "Return")
        form = self.window("Tarifix", wide=True)
        self.keys(form, "Escape")
        self.assertEqual(self.tool_ended(), 0)
        self.out.wait_for(r"Nothing was stored on the host\.")

        self.start_tool()
        dialog = self.window("Tarifix", wide=False)
        X11.close_window(self.display, dialog)
        self.assertEqual(self.tool_ended(), 0)
        self.out.wait_for(r"Nothing was stored on the host\.")
        self.assertEqual(self.stored_fares(), [])
        self.assertNotIn("message ", self.err.text())

    def test_second_run_updates_the_stored_fare(self):
        """A second run on the booking: OK asks once, and Enter updates stored fare 1 instead of making stored fare 2."""
        self.start_terminal("sample")
        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        self.assertEqual(self.tool_ended(), 0)
        self.assertNotIn("question ", self.err.text())

        self.start_tool()
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+b")
        self.type_text(form, "2pc")
        self.keys(form, "alt+o")
        asked = self.err.wait_for(r"question Tarifix \| (.*)", "the question of which stored fare").group(1)
        self.assertIn("Stored fare 1 holds the fare stored for this booking", asked)
        question = self.window("Tarifix", besides=(form,))
        self.keys(question, "Return")
        self.err.wait_for(r"answer Tarifix \| &Update stored fare 1", "the answer")
        self.assertEqual(self.tool_ended(), 0)

        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual([l["baggage"] for l in fares[0]["lines"]], ["2PC", "1PC", "1PC"])
        with open(os.path.join(self.folders["XDG_DATA_HOME"], "Tarifix", "stored-fares.jsonl")) as journal:
            records = [json.loads(line) for line in journal]
        self.assertEqual([(r["booking"], r["passengers"], r["segments"], r["storedFare"], r["outcome"])
                          for r in records], [("7XK4QP", "1-2", "3-5", "1", "stored")] * 2)
        self.assertTrue(records[1]["commands"][0]["command"].startswith('TTIF/TS"1"/'), records[1]["commands"])
        for record in records:  # the time with its offset from UTC
            self.assertRegex(record["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$")
        self.assertNotIn("message ", self.err.text())

    def test_terminal_ends_while_the_form_is_open(self):
        """The terminal goes away under the open form; OK then tells the agent at once, and the tool ends."""
        self.start_terminal("sample")
        self.start_tool()
        tool = self.tool_pid
        form = self.window("Tarifix", wide=True)
        self.terminal.send_signal(signal.SIGTERM)  # the terminal alone, not its group
        self.terminal.wait(timeout=WAIT)
        self.keys(form, "alt+o")
        asked = time.monotonic()
        text = self.message("Tarifix")
        self.assertLess(time.monotonic() - asked, 10 + 5, "the message came after the link's bound")
        self.assertIn("The terminal closed the link", text)
        self.assertIn("The script will terminate.", text)
        box = self.window("Tarifix", besides=(form,))
        self.keys(box, "Return")
        self.assertEqual(self.wait_for_exit(tool), 0)


if __name__ == "__main__":
    program = unittest.main(exit=False)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    # Every test skipped: say so to ctest (SKIP_RETURN_CODE) instead of passing.
    sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
