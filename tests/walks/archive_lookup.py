"""A title looked up in the demo's legacy archive (the catalogue given the
archive's tags for authors, title and year): in a new catalogue card
the title is typed, F9 ("Mer&ge") shows the archive's candidates in the
list "VERIFICA SU: Archivio dimostrativo", the one the lookup found is
captured, the card takes the archive's values for review and F2 saves it:
the catalogue then holds the book with the archive's author and year, and
the author is added to the authorities."""

import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

TITLE = "Marcovaldo"
CARD = "^Scheda catalografica$"
LIST = "^VERIFICA SU: Archivio dimostrativo$"


# The demo's own tags number its fields as its card and dumps need them; the
# archive numbers authors, title and year 17, 5 and 3. The walk gives the
# made catalogue the archive's numbers and the card its "Mer&ge".
ARCHIVE_TAGS = [
    ("COPYFIELD=TITOLOSORT/ORIGINALTYPE=10/TAG=200#", "COPYFIELD=TITOLOSORT/ORIGINALTYPE=10/TAG=5#"),
    ("TF=NOME/ORIGINALTYPE=10/TAG=700#", "TF=NOME/ORIGINALTYPE=10/TAG=17#"),
    ("ANNO/L=Anno/ORIGINALTYPE=10/TAG=212#", "ANNO/L=Anno/ORIGINALTYPE=10/TAG=3#"),
    ("/C=Scheda catalografica/VERIFY=TITOLO/ISBD", "/C=Scheda catalografica/VERIFY=TITOLO/ISBD/MERGE"),
]


def give_archive_tags(w):
    """Gives the made catalogue (the program stopped) the archive's tags."""
    con = sqlite3.connect(w.database())
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    for old, new in ARCHIVE_TAGS:
        changed = con.execute("UPDATE MSysProperties SET Value=replace(Value, ?, ?) "
                              "WHERE instr(Value, ?) > 0", (old, new, old)).rowcount
        w.check(changed > 0, "nel catalogo non c'è: %s" % old)
    con.commit()
    con.close()


def prepare(w):
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Uscita")
    s = w.wait_until("la conferma", lambda s: s["modal"])
    for win in s["windows"]:
        for b in win.get("buttons", []):
            if b["text"] in ("Sì", "Si") and b["enabled"]:
                w.click(b["x"], b["y"])
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")
    give_archive_tags(w)


def main(w):
    w.step("il catalogo dimostrativo con i tag dell'archivio")
    prepare(w)

    w.step("la scheda catalografica: un nuovo titolo")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window(CARD)
    w.wait_idle("la scheda catalografica")
    w.key("alt+n")
    w.wait_idle("Nuovo")
    w.type(TITLE)
    w.key("Return")
    w.wait_idle("il titolo")

    w.step("F9: i candidati dell'archivio")
    w.key("F9")
    lst = w.wait_window(LIST)
    w.wait_until("l'elenco dell'archivio", lambda s: w.find_window(LIST, s)["enabled"])
    buttons = [b["text"] for b in lst.get("buttons", [])]
    w.check("Cattura" in buttons, "nessun «Cattura» nell'elenco: %r" % buttons)
    w.screenshot("candidati dell'archivio")

    w.step("Cattura: la scheda prende i valori dell'archivio")
    w.click_button(LIST, "Cattura")
    w.wait_no_window(LIST)
    w.wait_idle("la copia nella scheda")
    w.screenshot("scheda dall'archivio")

    w.step("F2: la scheda è salvata")
    w.key("F2")
    s = w.wait_idle("il salvataggio")
    if s["modal"]:
        w.screenshot("messaggio al salvataggio")
        w.fail("un messaggio al salvataggio")
    rows = w.query("SELECT AUTORE, ANNO FROM CATALOGO WHERE TITOLO = ?", (TITLE,))
    w.check(len(rows) == 1, "righe del titolo: %r" % rows)
    author, year = rows[0]
    w.check(author == "Calvino, Italo", "autore %r" % author)
    w.check(year == "1963", "anno %r" % year)
    rows = w.query("SELECT NOME FROM AUTORI WHERE NOME = ?", ("Calvino, Italo",))
    w.check(len(rows) == 1, "l'autore non è negli authority: %r" % rows)
    w.screenshot("scheda salvata")


if __name__ == "__main__":
    walk.run("archive_lookup", main)
