#!/usr/bin/python3
"""record_run.py FILE [WORD...]: appends one JSON line of the words it got and its whole
environment to FILE; sleeps AMW_TEST_SLEEP seconds (a file beside FILE named sleep) first, and
exits with the status in the file beside FILE named status (0 without)."""
import json
import os
import sys
import time

here = os.path.dirname(sys.argv[1])
def setting(name, default):
    try:
        with open(os.path.join(here, name)) as f:
            return f.read().strip()
    except OSError:
        return default
with open(sys.argv[1], "ab") as out:
    out.write(json.dumps({"words": [os.fsdecode(w) for w in sys.argv[2:]],
                          "env": {k: v for k, v in os.environ.items()}}).encode() + b"\n")
time.sleep(float(setting("sleep", "0")))
sys.exit(int(setting("status", "0")))
