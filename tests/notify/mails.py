#!/usr/bin/python3
"""mails.py: the mails an SMTP sink kept, read with Python's email package, one JSON a line.

Usage: mails.py DIRECTORY [DATA_DIRECTORY]. For each mail in DIRECTORY/new (oldest first):
its envelope recipients, From, To, the decoded Subject, Message-ID, the header names, the text
part, and its attachment: type, file name, the RFC 2231 name as shown, and whether its bytes
are those of the call's recording or MP3 in DATA_DIRECTORY. A mail that the parser finds
defects in is reported with them.
"""
import email
import email.policy
import email.utils
import hashlib
import json
import os
import sys


def file_bytes(data, name):
    for entry in os.listdir(data):
        if entry.lower() == name.lower():
            with open(os.path.join(data, entry), "rb") as f:
                return f.read()
    return None


def describe(path, data):
    with open(path, "rb") as f:
        raw = f.read()
    envelope, _, content = raw.partition(b"\r\n")
    message = email.message_from_bytes(content, policy=email.policy.default)
    legacy = email.message_from_bytes(content)  # RFC 2231 parameters as written
    result = {
        "envelope": envelope.decode().split(": ", 1)[1].split(","),
        "from": str(message["From"]),
        "to": str(message["To"]),
        "subject": str(message["Subject"]),
        "message_id": str(message["Message-ID"]),
        "headers": list(message.keys()),
        "defects": [type(d).__name__ for part in message.walk() for d in part.defects],
        "mtime": os.stat(path).st_mtime,
    }
    body = message.get_body(("plain",))
    result["text"] = body.get_content() if body else ""
    attachments = list(message.iter_attachments())
    legacy_parts = [p for p in legacy.walk() if p.get_content_disposition() == "attachment"]
    if attachments:
        part = attachments[0]
        payload = part.get_content()
        shown = legacy_parts[0].get_param("filename", header="content-disposition")
        names = [v for k, v in legacy_parts[0].get_params(header="content-disposition") or []]
        rfc2231 = [email.utils.collapse_rfc2231_value(v) for v in names if isinstance(v, tuple)]
        attached = {
            "type": part.get_content_type(),
            "filename": part.get_filename(),
            "ascii_filename": shown if isinstance(shown, str) else None,
            "shown_name": rfc2231[0] if rfc2231 else None,
            "size": len(payload),
            "sha256": hashlib.sha256(payload).hexdigest(),
        }
        if data:
            number = result["message_id"].split(".")[1] if "." in result["message_id"] else ""
            for ext in (".MP3", ".WAV"):
                original = file_bytes(data, number + ext)
                if original is not None and original == payload:
                    attached["same_as"] = number + ext
        result["attachment"] = attached
    return result


def main():
    directory = os.path.join(sys.argv[1], "new")
    data = sys.argv[2] if len(sys.argv) > 2 else None
    paths = [os.path.join(directory, name) for name in os.listdir(directory)]
    for path in sorted(paths, key=lambda p: os.stat(p).st_mtime):
        print(json.dumps(describe(path, data), ensure_ascii=False))


if __name__ == "__main__":
    main()
