"""A second start while the program runs: the second program shows only the
error "Applicazione già in esecuzione" (no main window of its own first),
ends once it is answered, and the first program goes on and still ends with
"Uscita"."""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402


def main(w):
    w.step("il primo avvio")
    first = w.start_program()
    w.wait_idle("il primo avvio", 60)

    w.step("il secondo avvio, rifiutato")
    # The second program tells its windows in a state file of its own.
    state_file = os.path.join(w.work, "state-second.json")
    second = subprocess.Popen([os.path.join(w.bin_dir, "kora62")],
                              env=dict(w.env, KORA62_STATE_FILE=state_file),
                              stdout=w.log, stderr=subprocess.STDOUT)
    s = _second_state(w, second, state_file, "il messaggio del secondo programma",
                      lambda s: s["modal"] and any(
                          "in esecuzione" in " ".join(x.get("labels", [])).lower()
                          for x in s["windows"]))
    w.screenshot("secondo avvio")
    captions = [x["caption"] for x in s["windows"]]
    w.check(not [c for c in captions if c.startswith("Kora 6.2 <Rev.")],
            "il secondo programma ha mostrato la sua finestra principale: %r" % captions)
    boxes = _x_windows(w, second.pid)
    names = [_name(w, b) for b in boxes]
    w.check(boxes and not [n for n in names if n.startswith("Kora 6.2 <Rev.")],
            "le finestre X del secondo programma: %r" % names)
    # No window manager: the box gets the input focus, and Enter answers it
    # (the keys the second program takes are in its own state file).
    w.xdo("windowfocus", boxes[0])
    w.xdo("key", "--delay", "60", "Return")
    try:
        second.wait(15)
    except subprocess.TimeoutExpired:
        second.kill()
        w.fail("il secondo programma non è terminato dopo il messaggio")
    w.check(first.poll() is None, "il primo programma è terminato")
    w.wait_idle("il primo programma dopo il secondo avvio")

    w.step("il primo programma esce con «Uscita»")
    w.bar("Uscita")
    s = w.wait_until("la domanda di uscita", lambda s: s["modal"])
    for win in s["windows"]:
        for b in win.get("buttons", []):
            if b["text"] in ("Si", "Sì"):
                w.click(b["x"], b["y"])
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")


def _second_state(w, second, state_file, what, predicate, timeout=30):
    """The second program's state once predicate holds twice in a row."""
    deadline = time.time() + timeout
    last_sequence, hits = None, 0
    while time.time() < deadline:
        if second.poll() is not None:
            w.fail("il secondo programma è terminato (codice %s) mentre si attendeva: %s"
                   % (second.returncode, what))
        try:
            with open(state_file, encoding="utf-8") as f:
                s = json.load(f)
        except (OSError, ValueError):
            s = None
        if s and s.get("sequence") != last_sequence:
            last_sequence = s.get("sequence")
            hits = hits + 1 if predicate(s) else 0
            if hits >= 2:
                return s
        time.sleep(0.02)
    w.fail("tempo scaduto: " + what)


def _x_windows(w, pid):
    """The shown X windows of a process (what its own state file cannot tell)."""
    out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                          "--name", "."],
                         env=w.env, capture_output=True, text=True).stdout
    return out.split()


def _name(w, window):
    return subprocess.run(["xdotool", "getwindowname", window], env=w.env,
                          capture_output=True, text=True).stdout.strip()


if __name__ == "__main__":
    walk.run("secondo-avvio", main)
