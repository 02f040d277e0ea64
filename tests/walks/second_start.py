"""A second start while the program runs: the second program shows only the
error "Applicazione già in esecuzione" (no main window of its own first),
ends once it is answered, and the first program goes on and still ends with
"Uscita"."""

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
    second = subprocess.Popen([os.path.join(w.bin_dir, "kora62")], env=w.env,
                              stdout=w.log, stderr=subprocess.STDOUT)
    deadline = time.time() + 30
    boxes = []
    while not boxes and time.time() < deadline and second.poll() is None:
        boxes = _x_windows(w, second.pid)
        time.sleep(0.2)
    w.screenshot("secondo avvio")
    w.check(boxes, "nessun messaggio del secondo programma")
    time.sleep(1)
    names = [_name(w, b) for b in _x_windows(w, second.pid)]
    w.check(not [n for n in names if n.startswith("Kora 6.2 <Rev.")],
            "il secondo programma ha mostrato la sua finestra principale: %r" % names)
    # No window manager: the box gets the input focus, and Enter answers it.
    w.xdo("windowfocus", boxes[0])
    w.key("Return")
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
