#!/usr/bin/env python3
"""Carries SFTP between sshfs (in passive mode) and a local sftp-server, each
direction held back by a fixed delay, as a network a few milliseconds away
would: the kernel's own delaying (netem) is not always there, and socat
cannot delay. It counts the requests that cross it by type.

Usage: sftp_relay.py --delay-ms D --counts FILE -- SERVER... -- CLIENT...
Starts SERVER and CLIENT (the client is sshfs -o passive, in the foreground)
with their pipes joined through the relay, and ends when the client ends. On
SIGUSR1 the counts so far are written to FILE (a line "TYPE COUNT" each,
written whole to a temporary name, then renamed).
"""
import argparse
import collections
import heapq
import os
import signal
import subprocess
import sys
import threading
import time

# SFTP request types (draft-ietf-secsh-filexfer-02, as OpenSSH speaks it).
NAMES = {1: "INIT", 3: "OPEN", 4: "CLOSE", 5: "READ", 6: "WRITE", 7: "LSTAT", 8: "FSTAT",
         9: "SETSTAT", 10: "FSETSTAT", 11: "OPENDIR", 12: "READDIR", 13: "REMOVE",
         14: "MKDIR", 15: "RMDIR", 16: "REALPATH", 17: "STAT", 18: "RENAME",
         19: "READLINK", 20: "SYMLINK", 200: "EXTENDED"}


class Counter:
    """Splits the client's byte stream into packets and counts their types;
    an extended request counts under its own name (e.g. hardlink@openssh.com)."""

    def __init__(self):
        self.buffer = bytearray()
        self.counts = collections.Counter()
        self.lock = threading.Lock()

    def feed(self, data):
        self.buffer += data
        while len(self.buffer) >= 5:
            length = int.from_bytes(self.buffer[0:4], "big")
            if len(self.buffer) < 4 + length:
                break
            kind = self.buffer[4]
            name = NAMES.get(kind, str(kind))
            if kind == 200 and length >= 13:  # type, id, then the name as a string
                size = int.from_bytes(self.buffer[9:13], "big")
                name = bytes(self.buffer[13:13 + size]).decode("ascii", "replace")
            with self.lock:
                self.counts[name] += 1
            del self.buffer[:4 + length]

    def write(self, path):
        with self.lock:
            lines = "".join(f"{name} {n}\n" for name, n in sorted(self.counts.items()))
        with open(path + ".tmp", "w") as out:
            out.write(lines)
        os.replace(path + ".tmp", path)


def carry(source, sink, delay, counter=None):
    """Reads from source as data comes, and writes each piece to sink once
    `delay` seconds have passed since it was read, in order."""
    queue = []
    ready = threading.Condition()
    done = [False]
    sequence = [0]

    def reader():
        while True:
            data = os.read(source, 65536)
            with ready:
                if not data:
                    done[0] = True
                    ready.notify()
                    return
                if counter:
                    counter.feed(data)
                sequence[0] += 1
                heapq.heappush(queue, (time.monotonic() + delay, sequence[0], data))
                ready.notify()

    def writer():
        while True:
            with ready:
                while not queue and not done[0]:
                    ready.wait()
                if not queue:
                    break
                due, _, data = queue[0]
                wait = due - time.monotonic()
                if wait > 0:
                    ready.wait(wait)
                    continue
                heapq.heappop(queue)
            view = memoryview(data)
            try:
                while view:
                    view = view[os.write(sink, view):]
            except OSError:
                break
        os.close(sink)

    for part in (reader, writer):
        threading.Thread(target=part, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--delay-ms", type=float, required=True, help="each direction")
    parser.add_argument("--counts", required=True)
    parser.add_argument("commands", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    rest = args.commands[1:] if args.commands[:1] == ["--"] else args.commands
    if "--" not in rest:
        parser.error("give SERVER... -- CLIENT...")
    split = rest.index("--")
    server_command, client_command = rest[:split], rest[split + 1:]

    counter = Counter()
    signal.signal(signal.SIGUSR1, lambda *_: counter.write(args.counts))
    # Plain pipes, each end owned here alone: the relay closes them itself.
    to_server, server_in = os.pipe()
    server_out, from_server = os.pipe()
    to_client, client_in = os.pipe()
    client_out, from_client = os.pipe()
    server = subprocess.Popen(server_command, stdin=to_server, stdout=from_server)
    client = subprocess.Popen(client_command, stdin=to_client, stdout=from_client)
    for end in (to_server, from_server, to_client, from_client):
        os.close(end)
    delay = args.delay_ms / 1000.0
    carry(client_out, server_in, delay, counter)
    carry(server_out, client_in, delay)
    code = client.wait()
    server.terminate()
    server.wait()
    sys.exit(code)


if __name__ == "__main__":
    main()
