"""A list of the catalogue written out as ISBD text: two books catalogued,
the catalogue's list opened, "Scarico Isbd" of its actions menu into a new
file, without abstract, links or holdings; the file holds both cards in the
list's order, each ended by its line of dashes. A second download into the
same file, kept, adds both cards after the first ones."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

BOOKS = ["Zibaldone di prova", "Antologia di prova"]
RULE = b"-" * 50 + b"\r\n"


def catalogue(w, title):
    w.key("alt+n")
    w.wait_idle("Nuovo")
    w.type(title)
    w.key("Return", "F2")
    w.wait_until("«%s» nel catalogo" % title, lambda s: w.query(
        "SELECT COUNT(*) FROM CATALOGO WHERE TITOLO = ?", (title,))[0][0] == 1 or s["modal"])
    s = w.wait_idle("il salvataggio di «%s»" % title)
    w.check(not s["modal"], "un messaggio dopo il salvataggio")


def download(w, path, keep=None):
    w.menu("^Elenco del catalogo$", "Azioni", "Scarico Isbd")
    w.wait_until("la scelta del file", lambda s: s["modal"] and w.find_window("^File di scarico$", s))
    w.screenshot("scelta del file")
    w.key("ctrl+a")
    w.type(path)
    w.key("Return")
    if keep is not None:
        w.answer_box(keep, "presente")
    for question in ("Abstract", "legami", "posseduto"):
        w.answer_box("^No$", question)
    s = w.wait_idle("lo scarico")
    w.check(not s["modal"], "un messaggio dopo lo scarico")


def counter(w, text):
    w.wait_until("«%s» nella barra dell'elenco" % text, lambda s: any(
        m["text"] == text for m in w.find_window("^Elenco del catalogo$", s, True)["menus"]))
    s = w.wait_idle("l'elenco dopo «%s»" % text)
    w.check(not s["modal"], "un messaggio sull'elenco")


def main(w):
    w.step("due libri nel catalogo")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window("^Scheda catalografica$")
    w.wait_idle("la scheda catalografica")
    for title in BOOKS:
        catalogue(w, title)
    w.click_button("^Scheda catalografica$", "Chiudi")
    w.wait_no_window("^Scheda catalografica$")
    w.wait_idle("la chiusura della scheda")

    w.step("l'elenco del catalogo, scaricato in un file nuovo")
    w.bar("Elenchi")
    w.bar("Elenco del catalogo")
    w.wait_window("^Elenco del catalogo$", mdi=True)
    w.wait_idle("l'elenco del catalogo")
    path = os.path.join(w.home, "schede.sca")
    download(w, path)
    w.check(os.path.exists(path), "nessun file scritto in %s" % path)
    text = open(path, "rb").read()
    w.screenshot("scaricato")
    first = text.find(BOOKS[1].encode())
    second = text.find(BOOKS[0].encode())
    w.check(first >= 0 and second > first, "le schede non sono nell'ordine dell'elenco: %r" % text)
    # One card per listed record: the new books and the demo's own titles.
    records = w.query("SELECT COUNT(*) FROM CATALOGO")[0][0]
    w.check(text.count(RULE) == records and text.endswith(RULE),
            "righe di fine scheda: %r" % text)

    w.step("un secondo scarico nello stesso file, tenuto")
    download(w, path, keep="^No$")
    again = open(path, "rb").read()
    w.check(again == text + text, "il secondo scarico non segue il primo: %r" % again)

    w.step("una scheda selezionata e deselezionata dal menu delle azioni")
    counter(w, "Selezionati:0")
    w.menu("^Elenco del catalogo$", "Azioni", "Seleziona/Deseleziona")
    counter(w, "Selezionati:1")
    w.screenshot("selezionata")
    w.menu("^Elenco del catalogo$", "Azioni", "Deseleziona tutto")
    counter(w, "Selezionati:0")

    w.step("Uscita")
    w.bar("Uscita")
    w.answer_box(r"^S[iì]$", "")
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")


if __name__ == "__main__":
    walk.run("scarico-isbd", main)
