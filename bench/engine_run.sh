# Sourced by the benchmark scripts that time whole engine runs, so that no figure is ever
# printed for a run that did not play the scene.
#   source bench/engine_run.sh; run_engine COMMAND...
# run_engine runs COMMAND with its output dropped and ends the script with a message naming the
# run when it failed: a non-zero exit status, or a line of the engine's own on stderr that says
# the scene did not play as asked ("velorin: ..." but for the rate a recording announces and the
# frames a --from run runs undrawn: a data
# folder or script.txt not found, so an empty scene was played instead; frames a recording could
# not write). In a command substitution the substitution fails, and with
# `set -e` the calling script stops there.
run_engine() {
    local errors status=0
    errors=$(mktemp)
    "$@" >/dev/null 2>"$errors" || status=$?
    if [ "$status" -ne 0 ] || grep -v -e '^velorin: recording at ' -e '^velorin: running frames ' "$errors" | grep -q '^velorin: '; then
        echo "$(basename "$0"): the engine run failed (exit status $status), no figure: $*" >&2
        head -n 20 "$errors" | sed 's/^/    /' >&2
        rm -f "$errors"
        exit 1
    fi
    rm -f "$errors"
}

# fail MESSAGE...: ends the script with MESSAGE on stderr.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}
