#!/usr/bin/env bash
# A private one-node Slurm cluster for the render farm's tests, made of Debian's munge, slurmctld
# and slurmd:
#   slurm-cluster.sh start DIR   generates a munge key and a slurm.conf in DIR (which must not
#                                exist yet), starts munged, slurmctld and slurmd on loopback ports
#                                that are free, and returns once the node takes jobs
#   slurm-cluster.sh stop DIR    ends the daemons it started and removes DIR
# The client commands find the cluster through SLURM_CONF=DIR/slurm.conf (start prints the line
# to export). Nothing system-wide is read or changed: the key, the sockets, the pid files, the
# logs and Slurm's state all live in DIR, and the daemons run as the caller (root under CI).
# Jobs are tracked by their process tree (no cgroups, which containers often lack); every
# finished job is written to DIR/jobcomp.log.
set -euo pipefail

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
command=$1
dir=$2
case $dir in
/*) ;;
*) dir=$PWD/$dir ;;
esac

# free_port: a loopback port that nothing listens on now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# stop_daemons: TERM to each daemon started here, then KILL to any that outlive 10 seconds.
stop_daemons() {
    [ -f "$dir/pids" ] || return 0
    local pid tries
    while read -r pid; do
        kill "$pid" 2>/dev/null || true
    done <"$dir/pids"
    while read -r pid; do
        for tries in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done <"$dir/pids"
    rm -f "$dir/pids"
}

# started NAME COMMAND...: runs a daemon in the foreground of its own session, in the background
# of this script, and notes its pid for stop.
started() {
    local name=$1
    shift
    setsid "$@" </dev/null >>"$dir/$name.out" 2>&1 &
    echo $! >>"$dir/pids"
}

fail() {
    echo "slurm-cluster: $1" >&2
    for log in "$dir"/*.log "$dir"/*.out; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    stop_daemons
    exit 1
}

case $command in
start)
    [ -e "$dir" ] && { echo "slurm-cluster: $dir already exists" >&2; exit 2; }
    for program in munged mungekey slurmctld slurmd sinfo; do
        command -v "$program" >/dev/null || { echo "slurm-cluster: $program is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
    done
    mkdir -p "$dir"/munge "$dir"/ctld "$dir"/spool
    chmod 700 "$dir" "$dir"/munge
    host=$(hostname -s)
    cpus=$(nproc)
    ctld_port=$(free_port)
    slurmd_port=$(free_port)
    while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done

    mungekey --create --keyfile="$dir/munge/munge.key" --force
    chmod 400 "$dir/munge/munge.key"
    socket=$dir/munge/munge.socket
    # --force: munged as root, in a folder under /tmp, is refused without it.
    started munged munged --foreground --force --socket="$socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/munge.seed"
    for tries in $(seq 100); do
        [ -S "$socket" ] && break
        sleep 0.1
    done
    [ -S "$socket" ] || fail "munged did not open its socket"

    cat >"$dir/slurm.conf" <<EOF
ClusterName=velorin-farm-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$dir/ctld
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobcomp.log
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
MailProg=/bin/true
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=300
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=farm Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
    : >"$dir/plugstack.conf"
    export SLURM_CONF=$dir/slurm.conf
    started slurmctld slurmctld -D -i -f "$SLURM_CONF"
    started slurmd slurmd -D -f "$SLURM_CONF" -N "$host"
    # The node takes jobs once the controller has heard from it and sees it idle.
    for tries in $(seq 300); do
        state=$(sinfo -h -n "$host" -o %T 2>/dev/null || true)
        [ "$state" = idle ] && break
        sleep 0.2
    done
    [ "$state" = idle ] || fail "the node did not become idle (sinfo says '${state:-nothing}')"
    echo "export SLURM_CONF=$SLURM_CONF"
    ;;
stop)
    [ -d "$dir" ] || exit 0
    stop_daemons
    rm -rf "$dir"
    ;;
*) usage ;;
esac
