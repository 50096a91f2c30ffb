#!/usr/bin/python3
"""smtp_sink.py: an SMTP server on 127.0.0.1 that keeps every mail it receives as a file.

Usage: smtp_sink.py PORT DIRECTORY [SIZE_LIMIT]. A mail larger than SIZE_LIMIT bytes is refused
with 552, as a mail server's message size limit does. Each mail is written to DIRECTORY/tmp and renamed into
DIRECTORY/new, so a reader never sees half a mail. Ends on SIGTERM.
"""
import asyncio
import os
import signal
import sys
import uuid

from aiosmtpd.controller import Controller


class KeepMails:
    def __init__(self, directory):
        self.directory = directory

    async def handle_DATA(self, server, session, envelope):
        name = uuid.uuid4().hex
        temporary = os.path.join(self.directory, "tmp", name)
        with open(temporary, "wb") as mail:
            # The envelope's recipients first: the test checks they came as arguments.
            mail.write(b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n")
            mail.write(envelope.original_content)
        os.rename(temporary, os.path.join(self.directory, "new", name))
        return "250 Message accepted"


def main():
    port, directory = int(sys.argv[1]), sys.argv[2]
    limit = int(sys.argv[3]) if len(sys.argv) > 3 else 33554432
    for part in ("tmp", "new"):
        os.makedirs(os.path.join(directory, part), exist_ok=True)
    controller = Controller(
        KeepMails(directory), hostname="127.0.0.1", port=port, data_size_limit=limit
    )
    controller.start()
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main()
