# Sourced by the scripts that run the engine: when no display is set, starts a virtual X server
# (Xvfb, a 24-bit screen: its default 8-bit one has no GL visual) on the first free display
# from FIRST on, exports DISPLAY, and stops it again when the script exits.
#   source tools/virtual-display.sh; start_virtual_display FIRST
virtual_display_pid=""
stop_virtual_display() {
    if [ -n "$virtual_display_pid" ]; then kill "$virtual_display_pid" 2>/dev/null || true; fi
    virtual_display_pid=""
}
start_virtual_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local first=${1:-90} n
    for n in $(seq "$first" $((first + 30))); do
        if [ ! -e "/tmp/.X${n}-lock" ]; then
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
            virtual_display_pid=$!
            export DISPLAY=":$n"
            break
        fi
    done
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
}
