"""A cataloguer's first day, through the real program: a new book with a new
author (dates with "-"), a new publisher, a holding linked to it with a
price typed with the decimal comma; found again by a word of its title,
listed, ordered and opened from the list; its label printed; the program
left with "Uscita" and started again, and the book is still there.

After every step the main window is enabled again and no hourglass is
left; the database is checked where a step stores something.

KORA62_WALK_GATES (comma-separated) relaxes named steps whose mend is not
on this branch yet: meno, virgola, editore, unklnk."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

GATES = {g.strip() for g in os.environ.get("KORA62_WALK_GATES", "").split(",") if g.strip()}

TITLE = "Il cammino di prova"
AUTHOR = "Camminatore, Ugo"
DATES = "1867-1936"
PUBLISHER = "Edizioni del Sentiero"
PLACE = "Torino"
YEAR = "1904"
INVENTORY = "INV000123"
SHELF = "XV-A-12"
YES = r"^S[iì]$"
# The shipped archive's titles, which the first start loads into the demo.
DEMO_TITLES = 7


def gated(name):
    if name in GATES:
        print("  (passo attenuato: %s)" % name, flush=True)
        return True
    return False


def record_window(w, caption):
    return w.wait_until("la scheda «%s»" % caption, lambda s: any(
        x["form"] == "RecGrid" and x["caption"].startswith(caption) for x in s["windows"]))


def no_message(w, what):
    s = w.wait_idle(what)
    w.check(not s["modal"], "un messaggio inatteso dopo: " + what)
    return s


def open_catalogue_card(w):
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window("^Scheda catalografica$")
    w.wait_idle("apertura della scheda catalografica")


def catalogue_the_book(w):
    w.step("una nuova scheda: titolo e autore nuovo")
    open_catalogue_card(w)
    w.key("alt+n")
    w.wait_idle("Nuovo")
    w.type(TITLE)
    w.key("Return")
    w.type(AUTHOR)
    w.key("Return")
    # The author is not in the table: its lookup list opens and the program answers.
    w.wait_window(r"^Autori( \(%s\))?$" % re.escape(AUTHOR))
    w.wait_idle("la lista degli autori")
    w.screenshot("lista autori")
    w.click_button(r"^Autori( \(|$)", "Aggiungi")
    record_window(w, "Autori")
    w.wait_idle("la scheda del nuovo autore")
    w.key("Down")
    w.type(DATES)
    w.key("Return", "F2")
    w.wait_no_window(r"^Autori")
    no_message(w, "il salvataggio dell'autore")
    rows = w.query("SELECT NOME, DATE FROM AUTORI WHERE NOME = ?", (AUTHOR,))
    w.check(len(rows) == 1 and rows[0][0] == AUTHOR, "autore non salvato: %r" % rows)
    if not gated("meno"):
        w.check(rows[0][1] == DATES, "le date dell'autore sono %r, non %r" % (rows[0][1], DATES))

    w.step("un editore nuovo")
    w.key("Down", "Down")
    w.type(PUBLISHER)
    w.key("Return")
    w.wait_window(r"^Editori( \(|$)")
    w.wait_idle("la lista degli editori")
    w.click_button(r"^Editori( \(|$)", "Aggiungi")
    record_window(w, "Editori")
    w.wait_idle("la scheda del nuovo editore")
    # The new publisher's card starts from the name typed in the book (its
    # key is the publisher and the place together): only the place is typed.
    w.key("Return", "Down")
    w.type(PLACE)
    w.key("Return", "F2")
    w.wait_no_window(r"^Editori")
    no_message(w, "il salvataggio dell'editore")
    w.check(w.query("SELECT COUNT(*) FROM EDITORI WHERE EDITORE = ?", (PUBLISHER,))[0][0] == 1,
            "editore non salvato")

    w.step("l'anno e il salvataggio del libro")
    w.key("Down", "Down")
    w.type(YEAR)
    w.key("Return", "F2")
    # The demo holds the shipped archive's titles: the new book is the one
    # by the new author.
    w.wait_until("il libro nel catalogo", lambda s: w.query(
        "SELECT COUNT(*) FROM CATALOGO WHERE AUTORE = ?", (AUTHOR,))[0][0] == 1)
    no_message(w, "il salvataggio del libro")
    w.screenshot("libro salvato")
    (unk, author, publisher, place, year), = w.query(
        "SELECT UNK, AUTORE, EDITORE, LUOGO, ANNO FROM CATALOGO WHERE AUTORE = ?", (AUTHOR,))
    w.check(author == AUTHOR and place == PLACE and year == YEAR,
            "libro salvato male: %r" % ((author, place, year),))
    if gated("editore"):
        w.check(publisher.startswith(PUBLISHER), "editore del libro: %r" % publisher)
    else:
        w.check(publisher == PUBLISHER, "editore del libro: %r" % publisher)
    return unk


def add_the_holding(w, unk):
    w.step("il posseduto dai collegamenti del libro")
    w.menu("^Scheda catalografica$", "Collegamenti", "Posseduto")
    record_window(w, "Posseduto")
    w.wait_idle("la scheda del posseduto")
    w.key("alt+n")
    w.wait_idle("Nuovo posseduto")
    w.type(INVENTORY)
    w.key("Return")
    w.type("A")
    w.key("Return")
    w.type(SHELF)
    w.key("Return", "Down", "Down", "Down")
    w.type("12.50" if gated("virgola") else "12,50")
    w.key("Return", "F2")
    w.wait_until("il posseduto salvato",
                 lambda s: w.query("SELECT COUNT(*) FROM POSSEDUTO WHERE INV = ?",
                                   (INVENTORY,))[0][0] == 1 or s["modal"])
    no_message(w, "il salvataggio del posseduto")
    (inv, shelf, price, main_unk), = w.query(
        "SELECT INV, COLLOCAZIONE, PREZZO, MAINUNK FROM POSSEDUTO WHERE INV = ?", (INVENTORY,))
    w.check(inv == INVENTORY and abs(float(price) - 12.5) < 1e-9,
            "posseduto salvato male: %r" % ((inv, price),))
    if not gated("meno"):
        w.check(shelf == SHELF, "collocazione %r, non %r" % (shelf, SHELF))
    if not gated("unklnk"):
        w.check(main_unk == unk, "il posseduto non è legato al libro: MAINUNK %r" % main_unk)
    w.screenshot("posseduto salvato")
    w.click_button("^Posseduto$", "Chiudi")
    w.wait_no_window("^Posseduto$")
    no_message(w, "la chiusura del posseduto")


def list_find_order_open(w):
    w.step("l'elenco del catalogo, trovato per una parola del titolo")
    w.bar("Elenchi")
    w.bar("Elenco del catalogo")
    w.wait_window("^Elenco del catalogo$", mdi=True)
    s = w.wait_idle("l'elenco del catalogo")
    count = w.query("SELECT COUNT(*) FROM CATALOGO")[0][0]
    w.check(any(m["text"] == "Elementi:%d" % count
                for m in w.find_window("^Elenco del catalogo$", s, True)["menus"]),
            "l'elenco non conta il libro")
    w.click_button("^Elenco del catalogo$", "Trova")
    w.wait_window("^Posizionamento$")
    w.type("cammino")
    w.key("Return")
    w.wait_no_window("^Posizionamento$")
    no_message(w, "la ricerca per parola del titolo")
    w.screenshot("trovato")

    w.step("ordinato per autore e aperto dall'elenco")
    w.menu("^Elenco del catalogo$", "Ordina", "Autore")
    no_message(w, "l'ordinamento per autore")
    w.key("Return")
    w.wait_until("la scheda aperta dall'elenco", lambda s: any(
        x["form"] == "RecGrid" and x["caption"] == "Elenco del catalogo" for x in s["windows"]))
    no_message(w, "l'apertura dall'elenco")
    w.screenshot("aperto dall'elenco")


def print_the_label(w):
    w.step("l'etichetta del posseduto")
    w.bar("Prestito")
    w.bar("Stampa etichette")
    w.wait_window("^Stampa etichette$")
    w.button("^Stampa etichette$", "Conferma")
    w.type(INVENTORY[3:].lstrip("0"))
    w.click_button("^Stampa etichette$", "Conferma")
    s = w.wait_until("la stampa finita", lambda s: not s["hourglass"])
    if s["modal"] and w.find_window("^Kora 6.2$", s):
        w.screenshot("etichetta messaggio")
        w.fail("la stampa dell'etichetta ha dato un errore")
    # The demo's label printer is a folder: the label is a file there.
    folder = os.path.join(w.home, "stampe", "etichette")
    labels = [open(os.path.join(folder, f), "rb").read() for f in os.listdir(folder)]
    w.check(len(labels) == 1 and b"*" + INVENTORY.encode() + b"*" in labels[0],
            "l'etichetta stampata non ha il codice a barre di %s: %r" % (INVENTORY, labels))
    w.wait_until("la finestra delle etichette di nuovo attiva", lambda s: (
        w.find_window("^Stampa etichette$", s) or {}).get("enabled") and not s["hourglass"])
    w.click_button("^Stampa etichette$", "Annulla")
    w.wait_no_window("^Stampa etichette$")
    no_message(w, "la chiusura delle etichette")


def leave(w):
    w.step("Uscita, confermata: il programma finisce")
    w.bar("Uscita")
    w.answer_box(YES)
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")


def main(w):
    w.step("avvio su una cartella nuova")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    main_window = w.main_window()
    w.check(main_window["x"] == 0 and main_window["y"] == 0
            and main_window["width"] >= walk.SCREEN_W - 16,
            "la finestra principale non occupa lo schermo: %r" % main_window)
    w.screenshot("avvio")
    unk = catalogue_the_book(w)
    add_the_holding(w, unk)
    list_find_order_open(w)
    print_the_label(w)
    leave(w)

    w.step("di nuovo avviato: il libro c'è ancora")
    w.start_program()
    w.wait_idle("il secondo avvio", 60)
    w.bar("Elenchi")
    w.bar("Elenco del catalogo")
    w.wait_window("^Elenco del catalogo$", mdi=True)
    s = w.wait_idle("l'elenco dopo il nuovo avvio")
    count = w.query("SELECT COUNT(*) FROM CATALOGO")[0][0]
    w.check(count == DEMO_TITLES + 1 and any(
        m["text"] == "Elementi:%d" % count
        for m in w.find_window("^Elenco del catalogo$", s, True)["menus"]),
        "dopo il nuovo avvio l'elenco non ha il libro")
    w.click_button("^Elenco del catalogo$", "Trova")
    w.wait_window("^Posizionamento$")
    w.type("cammino")
    w.key("Return")
    no_message(w, "la ricerca dopo il nuovo avvio")
    w.screenshot("ritrovato")
    leave(w)


if __name__ == "__main__":
    walk.run("primo-giorno", main)
