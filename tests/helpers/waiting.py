"""Waiting in the end-to-end tests: for what a test needs to see, not for a
fixed time, so that a loaded machine only makes them slower, never wrong."""
import os
import select
import time

# Long enough for a run under the sanitizers on a busy machine; a test that
# passes never waits it out.
DEADLINE_S = 20.0


def wait_for(condition, deadline_s, what, interval_s=0.05, seen=None):
    """condition()'s first true value. condition is asked at least once, and
    again after every interval_s until deadline_s seconds have passed; then
    an AssertionError names `what` was awaited, with seen()'s value (what
    was there instead) when `seen` is given."""
    deadline = time.monotonic() + deadline_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            instead = f"; instead: {seen()!r}" if seen else ""
            raise AssertionError(f"not within {deadline_s} s: {what}{instead}")
        time.sleep(interval_s)


def process_state(pid):
    """Process `pid`'s state, the letter /proc/PID/stat gives it (R running,
    S or D asleep, T stopped, Z ended and not yet waited for), or None once
    it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            # The command name before it, in parentheses, may hold anything.
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def signal_pending(pid, signal_number):
    """Whether `signal_number`, sent to process `pid` (not to one of its
    threads), waits for a thread to take it: from the kill() until its
    handler is entered, or its default action taken."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("ShdPnd:"):
                    return bool(int(line.split()[1], 16) >> (signal_number - 1) & 1)
    except (FileNotFoundError, ProcessLookupError):
        pass
    return False


def read_until_quiet(fd, quiet_s=0.2):
    """What `fd` (a pseudo-terminal's master, say) gives until it has been
    quiet for quiet_s seconds, or has ended or failed."""
    data = b""
    while select.select([fd], [], [], quiet_s)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data
