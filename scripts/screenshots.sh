#!/usr/bin/env bash
# Takes the screenshots in docs/ from the real windows: the fare update form on the sample booking (focus in the
# taxes box, so its help text shows in the status bar) and the price line dialog on the several-fares booking.
# Runs a virtual display of its own (the first free one from :57, or from TARIFIX_FIRST_DISPLAY); ends what it starts
# by process id, also on failure. Usage, after a build in build/dev (or with TARIFIX_TOOL naming the tool):
# bash scripts/screenshots.sh
set -u
cd "$(dirname "$0")/.."
tool=${TARIFIX_TOOL:-build/dev/app/tarifix}
[ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }

n=${TARIFIX_FIRST_DISPLAY:-57}
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
tool_pid=""
cleanup() {
    [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null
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

shot sample docs/fare-update-form.png "Tab Tab Tab Tab Tab Tab Tab Tab Tab" &&
    shot several-fares docs/price-line-dialog.png
