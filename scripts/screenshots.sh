#!/usr/bin/env bash
# Takes the screenshots in docs/ from the real windows: the fare update form on the sample booking (focus in the
# taxes box, so its help text shows in the status bar), the price line dialog on the several-fares booking, and the
# clipboard link's window with command 1 (the sample's displays copied from the training terminal, OK pressed).
# Runs a virtual display of its own (the first free one from :57, or from TARIFIX_FIRST_DISPLAY); ends what it starts
# by process id, also on failure. Usage, after a build in build/dev (or the build named by BUILD_DIR):
# bash scripts/screenshots.sh
set -u
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/dev}
tool=$build/app/tarifix
terminal=$build/terminal/tarifix-terminal
[ -x "$tool" ] && [ -x "$terminal" ] || { echo "build $tool and $terminal first" >&2; exit 1; }

n=${TARIFIX_FIRST_DISPLAY:-57}
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
tool_pid=""
xclip_pid=""
cleanup() {
    [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null
    [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=:$n
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done

# shot SCENARIO FILE [KEYS]: starts the tool on the scenario, focuses its window, sends the keys, saves the window.
shot() {
    TARIFIX_SCENARIO=$1 "$tool" >/dev/null 2>&1 &
    tool_pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarifix$' | head -1)
    if [ -z "$window" ]; then
        echo "no window for $1" >&2
        return 1
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null
    sleep 0.7
    if [ -n "${3:-}" ]; then
        # shellcheck disable=SC2086 # the keys are separate words
        xdotool key $3
        sleep 0.5
    fi
    import -window "$window" "$2"
    kill "$tool_pid"
    wait "$tool_pid" 2>/dev/null
    tool_pid=""
}

# clipboard_shot FILE: the agent's copy of the pricing and the booking display, the tool on the clipboard, OK on the
# form, then the window that asks for command 1.
clipboard_shot() {
    printf 'FXP/S3-5/P1-2\nRT\n' | timeout 20 "$terminal" sample 2>/dev/null | sed -n '/^> FXP/,/^> *$/p' |
        grep -v '^> *$' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    xclip_pid=$!
    sleep 0.5
    "$tool" --clipboard >/dev/null 2>&1 &
    tool_pid=$!
    local form window
    form=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarifix$' | head -1)
    [ -n "$form" ] || { echo "no form for the clipboard" >&2; return 1; }
    xdotool windowfocus --sync "$form" 2>/dev/null
    sleep 0.7
    xdotool key Return
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarifix \(clipboard\)$' | head -1)
    [ -n "$window" ] || { echo "no clipboard window" >&2; return 1; }
    sleep 0.7
    import -window "$window" "$1"
    kill "$tool_pid"
    wait "$tool_pid" 2>/dev/null
    tool_pid=""
}

shot sample docs/fare-update-form.png "Tab Tab Tab Tab Tab Tab Tab Tab Tab" &&
    shot several-fares docs/price-line-dialog.png &&
    clipboard_shot docs/clipboard-window.png
