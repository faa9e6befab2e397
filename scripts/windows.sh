#!/usr/bin/env bash
# Makes the Windows build of Tarifix on a Debian machine and tests it under Wine. Run as root:
#   bash scripts/windows.sh [SOURCE_DIR] [BUILD_DIR]      (defaults: this tree, SOURCE_DIR/build/win)
#   bash scripts/windows.sh --qt-only                     (only fetch and cross-build Qt into the cache)
# Steps: install what is missing (MinGW-w64, Wine, NSIS, the host Qt tools), fetch Debian's qt6-base source through
# a private apt configuration, cross-build Qt once into the cache folder (TARIFIX_WINDOWS_CACHE, default
# /var/cache/tarifix-windows; reused on the next run), cross-build the tool, the training terminal and the tests,
# run the tests under Wine, run the training terminal with the tool over named pipes (the tool's window on a virtual
# display, where an agent's keys store a fare), make the NSIS installer and the zip, install the installer silently
# into a fresh Wine prefix and do the same run with the installed programs.
# Every step's output goes to BUILD_DIR/logs; docs/windows.md says what each step shows.
set -euo pipefail

qt_only=0
if [[ ${1:-} == --qt-only ]]; then
    qt_only=1
    shift
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src=$(cd "${1:-$here}" && pwd)
build=${2:-$src/build/win}
cache=${TARIFIX_WINDOWS_CACHE:-/var/cache/tarifix-windows}
jobs=${TARIFIX_WINDOWS_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
toolchain=$src/cmake/mingw-w64-x86_64.cmake
start_time=$SECONDS

step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - start_time)); }

# --- What the build needs ---------------------------------------------------------------------------------------
step "Checking the packages"
# fonts-wine: Wine's own stand-ins for the fonts every Windows machine has (the bitmap "MS Sans Serif", Tahoma, ...).
# Without them Wine draws every face it lacks in Liberation Sans, and a form asking for a bitmap face looks right
# under Wine while it does not on Windows.
packages=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis zip dpkg-dev cmake ninja-build ccache qt6-base-dev
    qt6-base-dev-tools perl fonts-dejavu-core fonts-liberation xvfb xauth xdotool imagemagick openbox xclip python3)
bash "$here/scripts/install-deps.sh" "${packages[@]}"

# The Windows Qt must be the version of the host Qt whose moc, rcc and uic the cross build runs.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_upstream=${qt_version%%+*}
qt_upstream=${qt_upstream%%-*}
qt_prefix=$cache/qt-$qt_upstream-$triple
mkdir -p "$cache"

# --- Debian's qt6-base source, through a private apt configuration ---------------------------------------------
# The deb-src entries are made from the machine's own apt sources at run time, so no host name is written into
# the repository, and the machine's apt configuration and package lists are left as they are.
fetch_qt_source() {
    local apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/sources.list.d" "$cache/src"
    : >"$apt/sources.list"
    rm -f "$apt/sources.list.d/"*
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e $f ]] || continue
        sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -e $f ]] || continue
        sed -n -e 's/^deb\s\+/deb-src /p' "$f" >>"$apt/sources.list"
    done
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives")
    apt-get "${opts[@]}" update -q
    (cd "$cache/src" && apt-get "${opts[@]}" source -q --download-only "qt6-base=$qt_version")
    local dsc
    dsc=$(ls "$cache/src"/qt6-base_*.dsc | head -n 1)
    rm -rf "$cache/src/qtbase"
    dpkg-source -x "$dsc" "$cache/src/qtbase"
}

# --- Qt for Windows, once per machine ----------------------------------------------------------------------------
# Core, Gui, Widgets, Network and Test; the Windows platform and style plugins and the offscreen platform plugin.
# The tablet event feature is off because Debian's repacked source leaves out the tablet header the Windows
# platform plugin includes; OpenGL stays on because the Windows platform plugin does not compile without it.
build_qt() {
    [[ -f $qt_prefix/.complete ]] && return 0
    [[ -d $cache/src/qtbase ]] || fetch_qt_source
    local qt_build=$cache/qt-build
    mkdir -p "$qt_build"
    cmake -S "$cache/src/qtbase" -B "$qt_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake \
        -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_opengl=ON -DINPUT_opengl=desktop \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_freetype=ON \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
        -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF -DFEATURE_glib=OFF -DFEATURE_icu=OFF -DFEATURE_openssl=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF
    # TARIFIX_QT_CONFIGURE_ONLY=1: stop after the configuration summary (to check the features before the build).
    if [[ -n ${TARIFIX_QT_CONFIGURE_ONLY:-} ]]; then exit 0; fi
    cmake --build "$qt_build" -j"$jobs"
    cmake --install "$qt_build"
    touch "$qt_prefix/.complete"
}

step "Qt $qt_upstream for Windows in $qt_prefix"
build_qt
((qt_only)) && exit 0

# --- The tool, the training terminal and every test ----------------------------------------------------------------
logs=$build/logs
mkdir -p "$logs"
step "Cross-building Tarifix in $build"
cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTARIFIX_WINDOWS_QT="$qt_prefix" -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$logs/configure.log"
grep -E 'label linux-only|Benchmarks left out' "$logs/configure.log" || true
cmake --build "$build" -j"$jobs" >"$logs/build.log" || { tail -n 40 "$logs/build.log"; exit 1; }

# --- Wine -----------------------------------------------------------------------------------------------------------
# A prefix of its own in the cache (made once), no Wine debug output, the offscreen platform.
export WINEDEBUG=-all WINEARCH=win64 QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR='C:\tarifix-test-fonts' QT_FORCE_STDERR_LOGGING=1
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install .NET or Gecko into a new prefix
# Two sets of fonts, as the two platforms the programs run on read them:
# - Qt's offscreen platform on Windows reads the fonts of one folder (QT_QPA_FONTDIR): the Liberation fonts (the
#   metrics of Arial and Courier New, which the forms ask for, and on which their layout tests in twips are written)
#   and DejaVu, in a folder of their own in the prefix;
# - the Windows platform (the tool's windows, forms.tst_formfonts) reads the system's font table through GDI: the
#   prefix's Windows fonts folder, empty in a new prefix (a Windows machine has a full one), and the Linux fonts
#   Wine finds. Wine's own fonts (fonts-wine: Tahoma, the bitmap "MS Sans Serif", ...), the system fonts of every
#   Windows machine, go there: this Wine looks for them in its data folder's "../fonts" (/usr/share/fonts, measured
#   with WINEDEBUG=+file), not where fonts-wine puts them. Without them the Windows platform drew the forms in
#   Liberation Sans, which Wine's GDI draws at 8 points without a capital I and without the blank after "BA".
wine_fonts=/usr/share/wine/fonts
new_prefix() {
    rm -rf "$1"
    WINEPREFIX=$1 wineboot -i >/dev/null 2>&1
    WINEPREFIX=$1 wineserver -w
    mkdir -p "$1/drive_c/tarifix-test-fonts"
    cp /usr/share/fonts/truetype/dejavu/*.ttf /usr/share/fonts/truetype/liberation/*.ttf "$1/drive_c/tarifix-test-fonts/"
    cp "$wine_fonts"/* "$1/drive_c/windows/Fonts/"
    # Wine does not hand variables named QT_... from the Linux environment to Windows programs (measured: Wine 8),
    # so QT_QPA_PLATFORM never reached them and Qt took the Windows platform, which has no desktop here and ends
    # the program at once. The prefix's own environment (the registry) holds them instead.
    local name
    for name in QT_QPA_PLATFORM QT_QPA_FONTDIR QT_FORCE_STDERR_LOGGING; do
        WINEPREFIX=$1 wine reg add 'HKCU\Environment' /v "$name" /d "${!name}" /f >/dev/null 2>&1
    done
    WINEPREFIX=$1 wineserver -w
}
# A Windows program whose standard input is a pipe kept open here: start_fed puts the pipe's end in $fed and the
# program's id in $fed_pid; end_fed closes the pipe, gives the program SECONDS to end and then ends it by its id.
start_fed() { # OUTPUT PROGRAM [ARGUMENT...]
    local output=$1 fifo
    shift
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    wine "$@" <"$fifo" >"$output" 2>&1 &
    fed_pid=$!
    exec {fed}>"$fifo"
    rm -f "$fifo"
}
end_fed() { # SECONDS
    exec {fed}>&-
    local waited=0
    while kill -0 "$fed_pid" 2>/dev/null && ((waited < $1)); do
        sleep 1
        waited=$((waited + 1))
    done
    kill "$fed_pid" 2>/dev/null || true
    wait "$fed_pid" 2>/dev/null || true
}
export WINEPREFIX=$cache/wine-tests
{ grep -q 'tarifix-test-fonts' "$WINEPREFIX/user.reg" && [[ -f $WINEPREFIX/drive_c/windows/Fonts/tahoma.ttf ]]; } 2>/dev/null ||
    { step "Making the Wine prefix $WINEPREFIX"; new_prefix "$WINEPREFIX"; }

step "Testing under Wine (tests labelled linux-only are left out: docs/windows.md says why)"
# The first Windows program of a prefix starts Wine's server and its own services, and they inherit that program's
# standard output and error: under CTest, the pipe CTest reads the test's output from. CTest waits for that pipe to
# close, so the test that came first seemed to run until the last Wine program of the whole run had ended (measured:
# hostlib.tst_bookingreader "ran" 258 s, the whole run's length, when it takes 2 s). The server is started here to
# stay until the tests are done, with Wine's services on no test's pipe, and ended afterwards.
# Wine's desktop process (explorer.exe /desktop) does the same: it starts with the first program that needs a desktop
# (every Qt program: its event loop has a hidden window), takes that program's output and stays while any program
# uses the desktop. A Qt program of ours holds it for the whole run, with its output on /dev/null: the training
# terminal, on an input that ends only after the tests; then it is ended by its id.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
start_fed /dev/null "$build/bin/tarifix-terminal.exe" sample
for _ in {1..60}; do
    pgrep -f 'explorer.exe /desktop' >/dev/null && break
    sleep 0.5
done
set +e
ctest --test-dir "$build" -LE linux-only --output-on-failure --timeout 600 -j"$jobs" 2>&1 | tee "$logs/ctest.log" |
    grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|tests failed|Total Test time'
tests_failed=${PIPESTATUS[0]}
set -e
end_fed 0
wineserver -k
wineserver -w

# --- The training terminal starts the tool over named pipes, and an agent stores a fare in its window ------------
# A display of its own: Wine's X11 driver shows the tool's window there, drawn by Qt's Windows platform and style
# (the tests use the offscreen platform), and xdotool types into it as an agent would. Ended by its id at the end.
xvfb_pid=
end_display() {
    [[ -n $xvfb_pid ]] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}
trap end_display EXIT
start_display() {
    local n=${TARIFIX_WINDOWS_DISPLAY:-90} # the first display number to try (engineers on one machine keep apart)
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local waited=0
    until [[ -e /tmp/.X11-unix/X$n ]]; do
        ((waited < 100)) && kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start (see $logs/xvfb.log)"; return 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=:$n
}

# The prefixes hold QT_QPA_PLATFORM=offscreen for the tests; the link run starts the terminal through a batch file
# that sets Qt's Windows platform for it and the tool it starts.
printf '@set QT_QPA_PLATFORM=windows\r\n@"%%~1" sample\r\n' >"$logs/link-run.cmd"

# The terminal reads its lines from a pipe kept open here and starts the tool on the sample booking; the tool reads
# the last command, prices and reads the booking through the terminal and shows its form. The agent's keys: the
# first segment's fare basis (Alt+F) becomes MPX1NO, Enter is OK. The tool stores the fare through the terminal and
# ends, and the terminal shows the stored fare (TQT1), which must hold the typed fare basis.
link_run() { # TERMINAL LOG
    local terminal=$1 log=$2
    start_fed "$log" cmd /c "$(winepath -w "$logs/link-run.cmd")" "$(winepath -w "$terminal")"
    local ok=0 form=
    say() { printf '%s\r\n' "$1" >&"$fed"; }
    # SECONDS COMMAND...: COMMAND once a second until it succeeds; fails at the deadline or once the terminal ended.
    poll() {
        local deadline=$((SECONDS + $1))
        shift
        until "$@"; do
            ((SECONDS < deadline)) && kill -0 "$fed_pid" 2>/dev/null || return 1
            sleep 1
        done
    }
    logged() { grep -qF -- "$1" "$log"; }
    form_shown() { form=$(xdotool search --onlyvisible --name '^Tarifix$' 2>/dev/null | head -n 1) && [[ -n $form ]]; }
    say '!tarifix'
    if poll 120 logged '[tarifix] reads the booking' && poll 60 form_shown; then
        sleep 1
        import -window root "${log%.log}-form.png" 2>/dev/null || true # the form as the agent sees it
        xdotool windowfocus --sync "$form"
        xdotool key --delay 50 alt+f
        xdotool type --delay 50 mpx1no
        xdotool key --delay 50 Return
        poll 60 logged 'Tarifix ended with exit status 0.' && poll 10 logged 'FB"MPX1NO"/BG"1PC"' && ok=1
    fi
    ((ok)) || import -window root "${log%.log}-failed.png" 2>/dev/null || true
    say '!stop'
    say '!quit'
    end_fed 30
    wineserver -k 2>/dev/null || true
    wineserver -w
    cat "$log"
    ((ok))
}

start_display
step "The Windows training terminal starts the Windows tool (named pipes; the tool's window on Xvfb)"
link_ok=1
link_run "$build/bin/tarifix-terminal.exe" "$logs/link-run.log" || link_ok=0

# --- The clipboard link: the Windows tool beside the Windows training terminal, copy and paste through Wine --------
# The runs of tests/e2e/e2e_clipboard.py with the Windows programs (e2e_clipboard_wine.py): each on a display of its
# own with openbox, the clipboard set and read with xclip, which Wine's X11 driver shares with the Windows clipboard.
step "The clipboard link under Wine (the Windows tool and terminal; xclip copies and pastes)"
wineserver -p
clipboard_ok=1
TARIFIX_TERMINAL_BIN=$build/bin/tarifix-terminal.exe TARIFIX_TOOL_BIN=$build/bin/tarifix.exe \
    E2E_ARTIFACTS=$logs/clipboard-run E2E_WAIT_SECONDS=60 \
    timeout -k 10 1800 python3 "$src/tests/e2e/e2e_clipboard_wine.py" -v >"$logs/clipboard-run.log" 2>&1 ||
    clipboard_ok=0
grep -E '^(test_|Ran |OK|FAILED)' "$logs/clipboard-run.log" || true
wineserver -k 2>/dev/null || true
wineserver -w

# --- The installer and the zip ------------------------------------------------------------------------------------
step "Making the installer and the zip"
(cd "$build" && cpack -C Release >"$logs/cpack.log") || { tail -n 30 "$logs/cpack.log"; exit 1; }
installer=$(ls "$build"/tarifix-*-win64.exe)
ls -l "$installer" "$build"/tarifix-*-win64.zip

step "Installing silently into a fresh Wine prefix and starting the installed tool"
export WINEPREFIX=$cache/wine-install
new_prefix "$WINEPREFIX"
wine "$installer" /S '/D=C:\Tarifix'
wineserver -w
installed=$WINEPREFIX/drive_c/Tarifix
ls "$installed" "$installed/bin" "$installed/bin/platforms"
# The start menu: the training terminal, its guide and the tool with the clipboard as its terminal.
menu_ok=1
python3 - "$WINEPREFIX/drive_c" <<'PYTHON' || menu_ok=0
import glob, sys
links = glob.glob(sys.argv[1] + "/**/Start Menu/Programs/**/*.lnk", recursive=True)
print("start menu:", ", ".join(sorted(l.rsplit("/", 1)[1] for l in links)) or "nothing")
clipboard = [l for l in links if l.endswith("/Tarifix (clipboard).lnk")]
data = open(clipboard[0], "rb").read() if clipboard else b""
# A shortcut holds its target and arguments as UTF-16 (or the ANSI code page) strings.
held = lambda text: text.encode("utf-16-le") in data or text.encode() in data
sys.exit(0 if held("tarifix.exe") and held("--clipboard") else 1)
PYTHON
install_ok=1
link_run "$installed/bin/tarifix-terminal.exe" "$logs/installed-run.log" || install_ok=0

step "Done"
echo "tests under Wine: $([[ $tests_failed == 0 ]] && echo passed || echo FAILED) ($logs/ctest.log)"
echo "terminal and tool over named pipes: $( ((link_ok)) && echo shown || echo FAILED) ($logs/link-run.log)"
echo "clipboard link under Wine: $( ((clipboard_ok)) && echo passed || echo FAILED) ($logs/clipboard-run.log)"
echo "installer: $installer; installed run: $( ((install_ok)) && echo shown || echo FAILED);" \
    "start menu entry Tarifix (clipboard): $( ((menu_ok)) && echo found || echo MISSING)"
[[ $tests_failed == 0 ]] && ((link_ok && clipboard_ok && install_ok && menu_ok))
