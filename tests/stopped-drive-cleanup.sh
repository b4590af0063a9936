#!/usr/bin/env bash
# Resumes and ends the FUSE server that test_stopped_drive left behind when it
# could not do so itself (it crashed or was killed while the server was
# stopped). Its mount lived in the test's own mount namespace, which goes away
# with the server.
state=${1:?state file}
[ -f "$state" ] || exit 0
pid=$(head -n1 "$state")
if [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = bindfs ]; then
    echo "Resuming and ending the stopped bindfs server $pid"
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        [ -d "/proc/$pid" ] || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
fi
rm -f "$state"
