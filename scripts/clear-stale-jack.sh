#!/usr/bin/env bash
# A JACK server killed without its shutdown (a test run cut short) leaves its name in JACK's
# shared registry, which has only eight slots: once they are taken, no test server can start.
# With no JACK server running on the machine every entry is stale, so the registry goes (JACK
# makes a new one); with one running nothing is touched.
set -euo pipefail
if pgrep -x jackd >/dev/null 2>&1 || pgrep -x jackdbus >/dev/null 2>&1; then
    exit 0
fi
rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* 2>/dev/null || true
