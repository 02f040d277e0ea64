"""A monthly serial lent at the loans desk, through the real program: the
demo made by a first start gets a monthly review (its copy in the
inventory control table, monthly, and in the loan book); at "Consegna
diretta" the patron's card and the review's copy are read, the slip shows
the issue row with its "NUMERO" button and its "Vol." note box; "NUMERO"
opens the issue picker ("Opera Seriale"), January of this year is chosen,
the button reads "CANCELLA", the note is typed and F4 lends the issue: the
movement carries the year, the month and the note."""

import datetime
import os
import re
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402
from loan_desk import (answer_all, at_first_step, close_desk, desk_step, desk_window,  # noqa: E402
                       on_copy_step, open_desk, wait_desk)

CARD = "00000001"
COPY = "INV000009"
TITLE = "Rivista mensile di biblioteconomia"
NOTE = "FASC. 1 SUPPL."


def add_review(w):
    """The monthly review, written while the program is not running."""
    con = sqlite3.connect(w.database(), timeout=10)
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    try:
        con.execute("INSERT INTO Q_CTRINV (IN_SERIE, IN_NUMERO, IN_IDBIB, IN_COLL, IN_CONTROL, "
                    "IN_NATURA, IN_PERIOD, IN_SALA) VALUES "
                    "('INV', '000009', 'INV', 'P.1.9', 'D', 'S', 'M', '1')")
        con.execute("INSERT INTO Q_LIBRI (M_CHIAVE, M_NATURA, M_TIT, M_SEGNAT, M_NINVENT, "
                    "M_PROVEN, M_CONSERV) VALUES ('**********', 'S', ?, 'P.1.9', ?, 'LOCALE', '1')",
                    (TITLE, COPY))
        con.commit()
    finally:
        con.close()


def picker(w, s=None):
    for x in w.windows(s):
        if x["caption"] == "Opera Seriale":
            return x
    return None


def issue_button(d, caption):
    return [b for b in d.get("buttons", []) if b["text"] == caption and b["enabled"]]


def on_serial_slip(d):
    return (d["enabled"] and issue_button(d, "NUMERO")
            and any(b["text"] == "Prestito [F4]" for b in d["buttons"]))


def main(w):
    w.step("prima partenza: il catalogo dimostrativo, poi Uscita")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Uscita")
    w.answer_box(r"^S[iì]$", "uscita")
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")
    add_review(w)

    w.step("di nuovo avviato con la rivista mensile")
    w.start_program()
    w.wait_idle("il secondo avvio", 60)
    open_desk(w, "Consegna diretta")
    w.type(CARD)
    w.key("Return")
    desk_step(w, "l'utente riconosciuto", on_copy_step)
    w.type(COPY)
    w.key("Return")
    answer_all(w, "la copia della rivista", (r"^OK$",),
               until=lambda s: desk_window(w, s) is not None and on_serial_slip(desk_window(w, s)))
    s = wait_desk(w, "la scheda del periodico col pulsante NUMERO", on_serial_slip)
    w.screenshot("scheda del periodico")

    w.step("NUMERO: il numero scelto nella finestra del periodico")
    button = issue_button(desk_window(w, s), "NUMERO")[0]
    w.click(button["x"], button["y"])
    s = w.wait_until("la finestra «Opera Seriale»", lambda s: picker(w, s) is not None)
    w.screenshot("opera seriale")
    # The monthly list opens on January of this year: confirmed as it is.
    w.click_button(r"^Opera Seriale$", "&CONFERMA" if any(
        b["text"] == "&CONFERMA" for b in picker(w, s).get("buttons", [])) else "CONFERMA")
    s = wait_desk(w, "il numero sulla scheda", lambda d: d["enabled"] and picker(w) is None
                  and issue_button(d, "CANCELLA"))
    # The note is typed once the desk has the keys back from the picker.
    w.wait_until("il banco pronto per la nota", lambda s: not s["modal"]
                 and (desk_window(w, s) or {}).get("active") and s.get("focus") == "TBox"
                 and s.get("activeWindow") == (w.main_window(s) or {}).get("caption"))
    w.step("la nota del numero, poi il prestito")
    w.type(NOTE)
    w.screenshot("numero e nota")
    w.key("F4")
    answer_all(w, "prestito del periodico", (r"^S[iì]$", r"^OK$"), until=lambda s: (
        desk_window(w, s) is not None and at_first_step(desk_window(w, s))))
    rows = w.query("SELECT M_CODICE, M_NATURA, M_ANNO, M_DAY, M_PERIOD, M_NOTE, M_FLAG "
                   "FROM Q_MOVIM WHERE M_NINVENT = ?", (COPY,))
    year = str(datetime.date.today().year)
    w.check(len(rows) == 1, "i movimenti del periodico: %r" % rows)
    code, nature, issue_year, day, period, note, flag = rows[0]
    w.check(flag == "4" and code == CARD and nature == "S" and str(issue_year).strip() == year
            and str(day).strip() == "1" and period == "M",
            "il movimento non è del numero di gennaio: %r" % (rows,))
    w.check(note is not None and NOTE in str(note).upper(),
            "la nota del numero non è nel movimento: %r" % (rows,))
    wait_desk(w, "il banco pronto dopo il prestito", lambda d: d["enabled"])
    w.screenshot("prestito del periodico")
    close_desk(w, "Consegna diretta", "il prestito del periodico")


if __name__ == "__main__":
    walk.run("periodico", main)
