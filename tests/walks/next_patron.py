"""The next patron at the loans desk, through the real program on the demo:
"Consegna diretta" lends a copy to one patron; the desk goes back to the
card step with that patron's card still in its box, and the next patron's
card and copy come from the reader at once, a key every 2 ms, each followed
by the reader's Enter. The card read replaces the one in the box, so the
second loan is the second patron's. Then the same after "Indietro [Esc]"
from the slip: the card read after it is the one the desk goes on with."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402
from loan_desk import (answer_all, close_desk, desk_step, desk_window,  # noqa: E402
                       enter_after_copy, on_copy_step, open_desk, wait_desk)

FIRST = "00000001"
SECOND = "00000004"
FIRST_COPY = "INV000001"
SECOND_COPY = "INV000002"


def scan(w, text):
    """The reader: every key at 2 ms, the Enter after it. A number read
    whole may raise a box at once, which the Enter, coming before X gives
    that box the keys, does not reach: the reading is taken then without it."""
    before = w.taken()
    w.xdo("type", "--delay", "2", text + "\n")
    w.wait_until("la lettura di %s presa" % text, lambda s: s["input"] >= before + len(text) + 1
                 or (s["input"] >= before + len(text) and s["modal"]))


def on_slip(d):
    return d["enabled"] and any(b["text"] == "Prestito [F4]" for b in d["buttons"])


def on_card_step(d):
    return d["enabled"] and any(b["text"] == "Chiudi [Esc]" for b in d["buttons"])


def loans_of(w, copy):
    return w.query("SELECT M_FLAG, M_CODICE FROM Q_MOVIM WHERE M_NINVENT = ?", (copy,))


def lend_on_slip(w, copy, what):
    # What the desk tells of the copy first (a copy just given back by the
    # same patron, ...).
    answer_all(w, "la copia: " + what, (r"^OK$",),
               until=lambda s: desk_window(w, s) is not None and on_slip(desk_window(w, s)))
    s = wait_desk(w, "la scheda: " + what, on_slip)
    w.screenshot("scheda " + what)
    w.key("F4")
    answer_all(w, what, (r"^S[iì]$", r"^OK$"), until=lambda s: (
        desk_window(w, s) is not None and on_card_step(desk_window(w, s))))
    w.check(any(r[0] == "4" for r in loans_of(w, copy)),
            "il prestito non è registrato: %s: %r" % (what, loans_of(w, copy)))
    return s


def main(w):
    w.step("avvio su una cartella nuova")
    w.start_program()
    w.wait_idle("l'avvio", 60)

    w.step("consegna diretta al primo utente")
    open_desk(w, "Consegna diretta")
    w.type(FIRST)
    w.key("Return")
    desk_step(w, "il primo utente riconosciuto", on_copy_step)
    w.type(FIRST_COPY)
    w.key("Return")
    lend_on_slip(w, FIRST_COPY, "primo utente")
    w.screenshot("di nuovo alla tessera")

    w.step("la tessera e la copia del secondo utente lette di seguito dal lettore")
    scan(w, SECOND)
    scan(w, SECOND_COPY)
    lend_on_slip(w, SECOND_COPY, "secondo utente")
    rows = loans_of(w, SECOND_COPY)
    w.check(rows == [("4", SECOND)],
            "la seconda copia non è in prestito al secondo utente: %r" % rows)
    rows = loans_of(w, FIRST_COPY)
    w.check(rows == [("4", FIRST)], "il primo prestito è cambiato: %r" % rows)

    w.step("dalla scheda «Indietro [Esc]», poi la tessera di un altro utente")
    # The first patron's copy goes back first, so it may be lent again.
    close_desk(w, "Consegna diretta", "i due prestiti")
    open_desk(w, "Restituzione")
    w.type(FIRST_COPY)
    enter_after_copy(w)
    wait_desk(w, "la scheda della restituzione",
              lambda d: any(b["text"] == "Reso [F7]" for b in d["buttons"]))
    w.key("F7")
    answer_all(w, "restituzione", (r"^OK$", r"^S[iì]$", r"^No$"),
               until=lambda s: desk_window(w, s) is not None and on_card_step(desk_window(w, s)))
    rows = loans_of(w, FIRST_COPY)
    w.check(rows and all(r[0] == "0" for r in rows), "la copia non è restituita: %r" % rows)
    close_desk(w, "Restituzione", "la restituzione")
    open_desk(w, "Consegna diretta")
    scan(w, SECOND)
    scan(w, FIRST_COPY)
    wait_desk(w, "la scheda per il secondo utente", on_slip)
    d = desk_window(w)
    back = [b for b in d["buttons"] if b["text"] == "Indietro [Esc]"]
    w.check(back, "la scheda senza «Indietro [Esc]»: %r" % d["buttons"])
    w.key("Escape")
    wait_desk(w, "il banco di nuovo alla tessera dopo Indietro", on_card_step)
    w.screenshot("tessera dopo indietro")
    scan(w, FIRST)
    scan(w, FIRST_COPY)
    lend_on_slip(w, FIRST_COPY, "dopo indietro")
    rows = [r for r in loans_of(w, FIRST_COPY) if r[0] == "4"]
    w.check(rows == [("4", FIRST)],
            "dopo «Indietro» la copia non è in prestito all'utente letto: %r" % rows)
    close_desk(w, "Consegna diretta", "il prestito dopo indietro")


if __name__ == "__main__":
    walk.run("prossimo-utente", main)
