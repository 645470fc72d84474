# A virtual X display of one's own. Sourced by test.sh, run.sh and by the
# whole-program tests that send keys or resize windows: the show's window
# title is fixed and freeglut does not record the owning process on it, so
# such a test runs its programs where no other test's window can take its
# input. Xvfb picks a free display number itself (-displayfd), so displays
# started at the same time, by us or by anyone else on the machine, never
# collide (xvfb-run -a can). -noreset: by default the server resets itself
# each time its last client leaves, and a program that connects during that
# reset is refused ("failed to open display"); programs here come and go.
#
# private_display [WxH]: starts the server with a screen of that size
# (1280x1024 unless given), exports DISPLAY, stops it on exit. A full-screen
# show is drawn at the screen's size: a test that only needs the show to run
# gives a small screen, and the software renderer has that much less to do.
private_display() {
    local fifo dir number size=${1:-1280x1024}
    dir=$(mktemp -d)
    fifo=$dir/display
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    private_display_pid=$!
    read -r -t 20 number <"$fifo"
    rm -rf "$dir"
    [ -n "$number" ] || { echo "FAIL: no private virtual display"; exit 1; }
    export DISPLAY=:$number
    trap 'kill "$private_display_pid" 2>/dev/null' EXIT
}
