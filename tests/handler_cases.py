"""What the handler tests of both platforms share: the schemes, a link of
each for an address, and waiting on a condition."""
import base64
import time

SCHEMES = ["thunder", "flashget", "qqdl", "fs2you"]


def links_of(address):
    """A link of each scheme for the address (bytes): scheme -> link."""
    b64 = lambda payload: base64.b64encode(payload).decode()
    return {
        "thunder": "thunder://" + b64(b"AA" + address + b"ZZ"),
        "flashget": "flashget://" + b64(b"[FLASHGET]" + address + b"[FLASHGET]") + "&tarvik",
        "qqdl": "qqdl://" + b64(address),
        "fs2you": "fs2you://" + b64(address[len(b"http://"):]),
    }


def wait_until(condition, seconds=60):
    """The condition's first true value, polled until `seconds` have passed."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()
