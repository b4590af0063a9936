#!/usr/bin/env bash
# Resumes and ends the FUSE servers that test_stopped_drive left behind when it
# could not do so itself (it crashed or was killed while a server was
# stopped): bindfs, the slow drive on python3, or socat carrying sshfs, one
# process id a line of the state file. Their mounts lived in the test's own mount namespace, which goes
# away with the servers.
state=${1:?state file}
[ -f "$state" ] || exit 0
while read -r pid; do
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
    bindfs | python3 | socat) ;;
    *) continue ;;
    esac
    echo "Resuming and ending the stopped FUSE server $pid"
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        [ -d "/proc/$pid" ] || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
done <"$state"
rm -f "$state"
