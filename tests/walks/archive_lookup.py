"""A title looked up in the demo's legacy archive, on the demo as the first
start makes it (its fields take the archive's tags through their legacy
tags): in a new catalogue card
the title is typed, F9 ("Mer&ge") shows the archive's candidates in the
list "VERIFICA SU: Archivio dimostrativo", the one the lookup found is
captured, the card takes the archive's values for review and F2 saves it:
the catalogue then holds the book with the archive's author and year, and
the author is added to the authorities."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

TITLE = "Marcovaldo"
CARD = "^Scheda catalografica$"
LIST = "^VERIFICA SU: Archivio dimostrativo$"


def main(w):
    w.step("la scheda catalografica del catalogo dimostrativo: un nuovo titolo")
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
    # The first start loaded the shipped archive: the title is there once
    # already, and the card saved is the second.
    rows = w.query("SELECT AUTORE, ANNO, EDITORE, LUOGO FROM CATALOGO WHERE TITOLO = ? "
                   "ORDER BY UNK DESC", (TITLE,))
    w.check(len(rows) == 2, "righe del titolo: %r" % rows)
    author, year, publisher, place = rows[0]
    w.check(author == "Calvino, Italo", "autore %r" % author)
    w.check(year == "1963", "anno %r" % year)
    w.check((publisher, place) == ("Einaudi", "Torino"), "editore e luogo %r" % ((publisher, place),))
    rows = w.query("SELECT NOME FROM AUTORI WHERE NOME = ?", ("Calvino, Italo",))
    w.check(len(rows) == 1, "l'autore non è negli authority: %r" % rows)
    w.screenshot("scheda salvata")


if __name__ == "__main__":
    walk.run("archive_lookup", main)
