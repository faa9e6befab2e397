#!/usr/bin/env python3
"""End-to-end runs of `tarifix --clipboard` in a real window, the way an agent uses it beside a terminal.

The agent's terminal is the training terminal, used as a terminal that cannot start the tool: the test types host
commands at its prompt and copies what it shows. The clipboard is set and read with xclip, as the agent's copy and
paste would: the tool puts each stored-fare command on the clipboard, the test reads it, types it at the terminal and
copies the terminal's answer back. The tool's windows are driven with xdotool as in e2e_agent.py, whose display,
processes and waits these tests share (every wait bounded, every process ended by its id).

Run by ctest (label e2e); by hand:
    TARIFIX_TERMINAL_BIN=build/dev/terminal/tarifix-terminal TARIFIX_TOOL_BIN=build/dev/app/tarifix \\
        python3 tests/e2e/e2e_clipboard.py -v
"""

import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from e2e_agent import ARTIFACTS, SAMPLE_FARE_CALC, TOOL, WAIT, AgentTest, Stream, poll

WINDOW = "Tarifix (clipboard)"
PROMPT = "> "


class ClipboardAgent(AgentTest):
    """An agent at a terminal that cannot start the tool: copy, paste and the clipboard window. What the agent does is
    counted as it is done: keys in the tool's windows, keys at the terminal, copies and pastes."""

    def setUp(self):
        super().setUp()
        self.count = {"form keys": 0, "terminal keys": 0, "copies": 0, "pastes": 0}

    def keys(self, window, *keys):
        self.count["form keys"] += len(keys)
        super().keys(window, *keys)

    def type_text(self, window, text):
        self.count["form keys"] += len(text)
        super().type_text(window, text)

    # --- the clipboard ---------------------------------------------------------------------------------------

    def copy(self, text):
        """Puts the text on the clipboard as a copy at the terminal does; xclip holds it until another copy."""
        self.count["copies"] += 1
        xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, DISPLAY=self.display), start_new_session=True)
        self.started.append(xclip)
        xclip.stdin.write(text.encode())
        xclip.stdin.close()
        # Taken once the clipboard holds it, or once xclip has ended: it ends when it loses the clipboard, and the tool
        # may already have read the copy and put its next command there.
        poll(lambda: xclip.poll() is not None or self.clipboard() == text, "the copy on the clipboard")

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=dict(os.environ, DISPLAY=self.display),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    # --- the agent's terminal --------------------------------------------------------------------------------

    def at_terminal(self, command, pasted=False):
        """Types the command at the terminal (or pastes it and presses Enter); returns what the terminal then shows,
        from the prompt the command was typed at to the next prompt, as the agent copies it."""
        if pasted:
            self.count["pastes"] += 1
        self.count["terminal keys"] += 2 if pasted else len(command) + 1
        poll(lambda: self.out.text().endswith(PROMPT), "the terminal's prompt")
        start = len(self.out.text())
        self.type_line(command)

        def shown():
            text = self.out.text()[start:]
            return text if text.endswith("\n" + PROMPT) and text.count("\n") >= 2 else None

        text = poll(shown, "the terminal's answer to " + command[:20])
        return PROMPT + text[:-len(PROMPT)]

    # --- the tool ----------------------------------------------------------------------------------------------

    def start_clipboard_tool(self, program_folder=None):
        """Starts `tarifix --clipboard`; from a copy in `program_folder` when given (the folder of its city table)."""
        tool = TOOL
        if program_folder:
            tool = shutil.copy2(TOOL, program_folder)
        environment = dict(os.environ, DISPLAY=self.display,
                           QT_LOGGING_RULES="tarifix.messages.info=true;tarifix.clipboard.info=true", **self.folders)
        environment.pop("QT_QPA_PLATFORM", None)
        environment.pop("WAYLAND_DISPLAY", None)
        environment.pop("TARIFIX_TERMINAL_SOCKET", None)
        self.tool = subprocess.Popen([tool, "--clipboard"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, env=environment, start_new_session=True)
        self.started.append(self.tool)
        self.log = Stream(self.tool.stderr)

    def saved_commands(self):
        """The files of commands the tool saved for the agent to type."""
        return glob.glob(os.path.join(self.folders["XDG_DATA_HOME"], "*", "unsent-TTI-*.txt"))

    def screenshot(self):
        super().screenshot()
        if getattr(self, "log", None):
            sys.stderr.write("--- Tarifix's log ---\n%s\n" % self.log.text())

    def request(self, heading, notice=".*"):
        """Waits for the clipboard window to ask with this heading, and a notice that matches `notice`, after the
        requests consumed; returns the command it shows and its notice. The window asks again, the same, when the
        clipboard changed to something it does not take (the tool's own command, on some systems, or the same text)."""
        match = self.log.wait_for(r"tarifix\.clipboard: wait \| %s \| (.*) \| (%s)\n" % (re.escape(heading), notice),
                                  "the clipboard window: " + heading)
        return match.group(1), match.group(2)

    def pass_command(self, heading):
        """The agent pastes the command on the clipboard at the terminal and copies the answer. Returns the command."""
        command, _ = self.request(heading)
        self.assertEqual(self.clipboard(), command)
        self.copy(self.at_terminal(command, pasted=True))
        return command

    def tool_status(self):
        poll(lambda: self.tool.poll() is not None, "Tarifix to end")
        return self.tool.returncode

    def tool_message(self, title):
        match = self.log.wait_for(r"message %s \|(?: code (\d+) \|)? (.*)" % re.escape(title), "message " + title)
        return match.group(2)

    def put_right_and_store(self, form):
        """After a segment's fare basis changed, the fare calculation still shows the old one: the fare check asks,
        Put right writes the new one there, and OK stores."""
        question = self.window("Tarifix fare check")
        self.keys(question, "alt+p")
        self.gone(question)
        self.keys(form, "Return")

    def pricing_and_booking(self, pricing="FXP/S3-5/P1-2"):
        """The agent prices at the terminal and shows the booking; returns both screens."""
        return self.at_terminal(pricing), self.at_terminal("RT")


class ClipboardEndToEnd(ClipboardAgent):

    def test_clipboard_stores_what_the_socket_link_stores(self):
        """The same corrections through the socket link and through the clipboard: the same three commands, the same
        stored fare."""
        self.start_terminal("sample")
        self.start_tool()
        self.correct_two_segments(self.window("Tarifix", wide=True))
        self.keys(self.window("Tarifix", wide=True), "Return")
        self.put_right_and_store(self.window("Tarifix", wide=True))
        self.assertEqual(self.tool_ended(), 0)
        by_socket = re.findall(r"^\[tarifix\] (TTI.*)$", self.out.text(), re.M)
        socket_fares = self.stored_fares()
        self.assertEqual(len(by_socket), 3, self.out.text())

        self.new_agent_data()
        self.start_terminal("sample")  # a fresh terminal on the same booking, which cannot start the tool
        pricing, booking = self.pricing_and_booking()
        self.copy(booking + pricing)  # one copy of both, the booking first
        self.start_clipboard_tool()
        form = self.window("Tarifix", wide=True)
        self.correct_two_segments(form)
        self.keys(form, "Return")
        self.put_right_and_store(form)
        by_clipboard = [self.pass_command(heading) for heading in
                        ("1 of 3: fare", "2 of 3: fare calculation", "3 of 3: segment data")]
        self.assertEqual(self.tool_status(), 0)

        for shown, sent in zip(by_socket, by_clipboard):
            cut = re.fullmatch(r"(.*)\.\.\. \((\d+) characters\)", shown)  # the terminal shows 120 characters
            if cut:
                self.assertTrue(sent.startswith(cut.group(1)), (shown, sent))
                self.assertEqual(len(sent), int(cut.group(2)))
            else:
                self.assertEqual(sent, shown)
        self.assertEqual(self.stored_fares(), socket_fares)
        self.assertEqual([l["fareBasis"] for l in socket_fares[0]["lines"]], ["MPX1NO", "MPRONO", "MV7X"])
        self.assertNotIn("message ", self.log.text())

    def test_clipboard_refusal_corrected_and_sent_again(self):
        """The booking is copied when the window asks for it; the host refuses command 2 once: "TTI response error",
        the form stays, and the corrected fare goes through the clipboard again."""
        self.start_terminal("sample")
        pricing, booking = self.pricing_and_booking()
        self.copy(pricing)
        self.type_line("!reject 2")
        self.out.wait_for(r"reject the next TTI command 2 once")
        self.start_clipboard_tool()
        self.request("Copy the booking display")
        self.copy(booking)
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        self.pass_command("1 of 3: fare")
        self.pass_command("2 of 3: fare calculation")
        self.assertIn("The TTI command raised an error.", self.tool_message("TTI response error"))
        box = self.window("TTI response error")
        self.keys(box, "Return")
        self.gone(box)
        self.keys(form, "alt+b")
        self.type_text(form, "2pc")
        self.keys(form, "alt+o")
        update = self.pass_command("1 of 3: fare")
        self.assertTrue(update.startswith('TTIF/TS"1"/'), update)  # the stored fare made by the first try
        self.pass_command("2 of 3: fare calculation")
        self.pass_command("3 of 3: segment data")
        self.assertEqual(self.tool_status(), 0)
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fareCalc"], SAMPLE_FARE_CALC)
        self.assertEqual([l["baggage"] for l in fares[0]["lines"]], ["2PC", "1PC", "1PC"])

    def test_clipboard_copy_that_is_not_the_answer_is_not_taken(self):
        """A copy of something else while the tool waits for command 1's answer: the window says so and waits on."""
        self.start_terminal("sample")
        pricing, booking = self.pricing_and_booking()
        self.copy(pricing + booking)
        self.start_clipboard_tool()
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        command, notice = self.request("1 of 3: fare")
        self.assertEqual(notice, "")
        self.copy(booking)  # the agent copied the wrong screen
        again, notice = self.request("1 of 3: fare", notice=".+")
        self.assertEqual(again, command)
        self.assertIn("is not the terminal's answer to this command", notice)
        self.assertEqual(self.tool.poll(), None)
        self.copy(self.at_terminal(command, pasted=True))
        self.pass_command("2 of 3: fare calculation")
        self.pass_command("3 of 3: segment data")
        self.assertEqual(self.tool_status(), 0)
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fareCalc"], SAMPLE_FARE_CALC)

    def test_clipboard_escape_half_way_saves_the_rest(self):
        """Esc in the window at command 2: the message names command 1 as stored, the rest are saved to type."""
        self.start_terminal("sample")
        pricing, booking = self.pricing_and_booking()
        self.copy(pricing + booking)
        self.start_clipboard_tool()
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        self.pass_command("1 of 3: fare")
        command, _ = self.request("2 of 3: fare calculation")
        self.keys(self.window(WINDOW), "Escape")
        text = self.tool_message("Tarifix")
        self.assertIn("The clipboard window was closed before the terminal's answer was copied", text)
        self.assertIn("The script will terminate.", text)
        box = self.window("Tarifix", besides=(form,))
        self.keys(box, "Return")
        self.assertEqual(self.tool_status(), 0)

        saved = self.saved_commands()
        self.assertEqual(len(saved), 1, saved)
        self.assertIn(os.path.basename(saved[0]), text)
        with open(saved[0]) as commands:
            lines = [line.strip() for line in commands if line.strip()]
        self.assertIn(command, lines)
        self.assertTrue(any(line.startswith('TTIS/TS"1"/') for line in lines), lines)
        fares = self.stored_fares()  # command 1 alone reached the host
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["fare"], "NOK4500")

    def test_clipboard_price_line_asked_like_a_command(self):
        """Several fares: after the price line dialog, the line's fare quote goes out and comes in through the
        clipboard like a command; the fare is stored for that line's passengers."""
        self.start_terminal("several-fares")
        pricing, booking = self.pricing_and_booking("FXP")
        self.copy(pricing + booking)
        self.start_clipboard_tool()
        dialog = self.window("Tarifix", wide=False)
        self.type_text(dialog, "2")
        self.keys(dialog, "Return")
        self.assertEqual(self.pass_command("Fare quote of price line 2"), "FQQ2")
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        for heading in ("1 of 3: fare", "2 of 3: fare calculation", "3 of 3: segment data"):
            self.pass_command(heading)
        self.assertEqual(self.tool_status(), 0)
        fares = self.stored_fares()
        self.assertEqual(len(fares), 1, fares)
        self.assertEqual(fares[0]["passengers"], "2")

    def test_clipboard_city_codes_asked_like_commands(self):
        """Open segments, no city table yet: each airport's city goes out and comes in through the clipboard
        (`CTY` out, its answer in), and the table keeps them for the next run."""
        self.start_terminal("open-segments")
        pricing, booking = self.pricing_and_booking("FXP")
        self.copy(pricing + booking)
        program = tempfile.TemporaryDirectory(prefix="tarifix-e2e-program-")
        self.addCleanup(program.cleanup)
        self.start_clipboard_tool(program.name)
        asked = []
        while not self.windows("Tarifix"):
            not_yet = "(?!%s)" % "|".join(asked) if asked else ""  # the window may ask again for one answered
            match = self.log.wait_for(r"tarifix\.clipboard: wait \| City code of airport %s([A-Z]{3}) \| (.*) \| \n"
                                      % not_yet, "a city code asked for")
            asked.append(match.group(1))
            self.assertEqual(match.group(2), "CTY " + match.group(1))
            self.assertEqual(self.clipboard(), match.group(2))
            self.copy(self.at_terminal(match.group(2), pasted=True))
            poll(lambda: self.windows("Tarifix") or
                 re.search(r"wait \| City code of airport (?!%s)" % "|".join(asked), self.log.text()),
                 "the next city code or the form")
        self.assertEqual(sorted(asked), ["EDI", "LGW", "OSL"])
        form = self.window("Tarifix", wide=True)
        self.keys(form, "alt+o")
        for heading in ("1 of 3: fare", "2 of 3: fare calculation", "3 of 3: segment data"):
            self.pass_command(heading)
        self.assertEqual(self.tool_status(), 0)
        self.assertEqual(len(self.stored_fares()), 1)
        with open(os.path.join(program.name, "CityCodes.ini")) as table:
            entries = table.read()
        for airport in asked:
            self.assertRegex(entries, r"(?m)^%s=[A-Z]{3}$" % airport)

    def test_clipboard_two_usual_corrections_counted(self):
        """The two usual corrections through the socket link and through the clipboard, each action counted; the
        counts are printed and written to E2E_ARTIFACTS/clipboard-counts.json (measured, not judged). The test
        checks what the host stored."""
        def fare_basis_baggage_nva(form):
            self.keys(form, "alt+f")
            self.type_text(form, "MPX1NO")
            self.click_row(form, 3)
            self.keys(form, "alt+f")
            self.type_text(form, "MV7X")
            self.keys(form, "alt+b")
            self.type_text(form, "2PC")
            self.keys(form, "alt+v")
            self.type_text(form, "19APR")
            self.keys(form, "Return")
            self.put_right_and_store(form)

        def fare_and_tax(form):
            # Alt+R, which Reset's caption shares, enters the Fare box first, its text selected.
            self.keys(form, "alt+r")
            self.type_text(form, "NOK4700")
            self.keys(form, "alt+x", "Home", "Delete", "Delete", "Delete")
            self.type_text(form, "300")
            self.keys(form, "Return")
            # The fare no longer matches its calculation: the fare check asks, and the agent stores it anyway.

        def stored(fare):
            if fare["fare"] == "NOK4700":
                return fare["taxes"] == ["300YQ", "173GB", "81UB", "92NO"]
            return ([l["fareBasis"] for l in fare["lines"]] == ["MPX1NO", "MPRONO", "MV7X"] and
                    fare["lines"][2]["baggage"] == "2PC" and fare["lines"][2]["nva"] == "19APR")

        counts = {}
        for name, correct in (("fare basis x2, baggage, NVA", fare_basis_baggage_nva),
                              ("fare and a tax", fare_and_tax)):
            for link in ("socket", "clipboard"):
                self.count = dict.fromkeys(self.count, 0)
                self.new_agent_data()
                self.start_terminal("sample")
                if link == "socket":
                    self.start_tool()
                    self.count["terminal keys"] += len("!tarifix") + 1
                else:
                    pricing, booking = self.pricing_and_booking()
                    self.count["terminal keys"] -= len("FXP/S3-5/P1-2") + 1  # typed before the tool in both ways
                    self.copy(pricing + booking)
                    self.start_clipboard_tool()
                form = self.window("Tarifix", wide=True)
                correct(form)
                if correct is fare_and_tax:
                    self.keys(self.window("Tarifix fare check"), "alt+s")
                if link == "socket":
                    self.assertEqual(self.tool_ended(), 0)
                else:
                    for heading in ("1 of 3: fare", "2 of 3: fare calculation", "3 of 3: segment data"):
                        self.pass_command(heading)
                    self.assertEqual(self.tool_status(), 0)
                fares = self.stored_fares()
                self.assertEqual(len(fares), 1, fares)
                self.assertTrue(stored(fares[0]), fares[0])
                counts["%s, %s link" % (name, link)] = dict(self.count)
        os.makedirs(ARTIFACTS, exist_ok=True)
        with open(os.path.join(ARTIFACTS, "clipboard-counts.json"), "w") as out:
            json.dump(counts, out, indent=1)
        sys.stderr.write("%s\n" % json.dumps(counts, indent=1))


if __name__ == "__main__":
    program = unittest.main(exit=False)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
