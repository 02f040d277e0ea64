"""An import procedure made in its dialog: on the demo's catalogue station
without loans (empty as the first start makes it), with an operator code, the record window's "File", "Carica Records"
asks the code and opens "Noverum Import"; a new procedure is named, given
its archive through the file dialog and saved; the database INI then holds
it beside the procedures and texts that were there (more than 8192
characters of them), unchanged. The new procedure takes the demo's legacy
archive (the demo as the first start makes it); "Avvia" closes the dialog
and starts the loader, whose questions are answered: the archive's titles
are then in the catalogue with their authors and years."""

import hashlib
import os
import re
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

YES = r"^S[iì]$"
CODE = "7391"
TWIPS = 15

# Places in the dialog, in twips from its top left (the button bar, then the
# page under the tabs at 60, 900).
NEW_BUTTON = (60 + 187, 60 + 187)
SAVE_BUTTON = (60 + 3 * 405 + 187, 60 + 187)
START_BUTTON = (60 + 5 * 405 + 187, 60 + 187)
NAME_BOX = (60 + 2400 + 1500, 900 + 120 + 157)
BROWSE_BUTTON = (60 + 8760 + 187, 900 + 510 + 187)

OLD_FILTER = "TITOLO,,,,,,2,0,\"" + "Z" * 200 + "\""


def query(path, sql, params=()):
    con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    try:
        return con.execute(sql, params).fetchall()
    finally:
        con.close()


def code_setting(code):
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", code.encode(), salt, 100000, 32)
    return "$PBKDF2$100000$%s$%s" % (salt.hex(), digest.hex())


def at(w, dialog, place):
    w.click(dialog["x"] + place[0] // TWIPS, dialog["y"] + place[1] // TWIPS)


def cataloguing(w, name="CATALOGO.MDB"):
    """A file of the demo's catalogue without loans (the record window's
    "File" menu is for catalogue stations), which starts empty."""
    return os.path.join(w.home, "catalogazione", name)


def prepare(w):
    """The first start makes the demo; then the station gets an operator
    code of its own, starts on the demo's catalogue without loans, and that
    catalogue's INI procedures and notes of its own."""
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Uscita")
    w.answer_box(YES)
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")
    path = os.path.join(w.home, "KORLIBRI.INI")
    text = open(path, newline="").read()
    line = "ACCESSCODE=%s" % code_setting(CODE)
    match = re.search(r"^\[PARMS\]\r?\n", text, re.M)
    if match:
        text = text[:match.end()] + line + "\r\n" + text[match.end():]
    else:
        text += "\r\n[PARMS]\r\n" + line + "\r\n"
    text = re.sub(r"^LASTDB=[^\r\n]*", "LASTDB=" + cataloguing(w).replace("\\", r"\\"), text,
                  flags=re.M)
    open(path, "w", newline="").write(text)
    w.check(query(cataloguing(w), "SELECT COUNT(*) FROM CATALOGO")[0][0] == 0,
            "il catalogo senza prestiti non parte vuoto")
    ini = cataloguing(w, "CATALOGO.INI")
    old = open(ini, newline="").read() if os.path.exists(ini) else ""
    notes = "".join("[NOTE%d]\r\nRiga=%s\r\n" % (i, "n" * 150) for i in range(60))
    with open(ini, "w", newline="") as f:
        f.write(old + "\r\n" + notes
                + "[ImportParms]\r\nImportProc1=Archivio storico\r\n"
                + "[ImportProc1 Files]\r\nDBR=/arch/STOR.DBR\r\nANNOTAZIONE=scritto a mano\r\n"
                + "[ImportProc1 Filters]\r\nFlt1=%s\r\n" % OLD_FILTER)
    return open(ini, newline="").read()


def main(w):
    w.step("una stazione di catalogo con il codice operatore")
    before = prepare(w)
    w.check(len(before) > 8192, "l'INI del database è corto: %d" % len(before))

    w.step("Carica Records: il codice, poi le procedure di import")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window("^Scheda catalografica$")
    w.wait_idle("la scheda catalografica")
    w.menu("^Scheda catalografica$", "File", "Carica Records")
    w.wait_until("la richiesta del codice", lambda s: s["modal"])
    w.type(CODE)
    w.key("Return")
    dialog = w.wait_window("^Noverum Import$")
    w.wait_until("la procedura già salvata",
                 lambda s: w.find_window("^Noverum Import$", s)["enabled"])
    w.screenshot("procedure di import")

    w.step("Nuovo: il nome e l'archivio di origine")
    at(w, dialog, NEW_BUTTON)
    at(w, dialog, NAME_BOX)
    # The proposed name is selected by the click: what is typed replaces it.
    w.type("Fondo Bianchi")
    at(w, dialog, BROWSE_BUTTON)
    w.wait_until("la scelta del file", lambda s: len(w.windows(s)) > 3 and s["modal"])
    w.type(os.path.join(w.home, "archivio", "DEMO.DBR"))
    w.key("Return")
    # The name box's completer may take the first Return for its choice: the
    # dialog, still there once the key is taken, takes the next.
    s = w.wait_until("la scelta del file dopo Invio", lambda s: not s["hourglass"])
    if w.find_window("^Archivio di origine|^Apri", s):
        w.key("Return")
    w.wait_no_window("^Archivio di origine|^Apri")
    w.screenshot("nuova procedura")

    w.step("Salva: l'INI del database la tiene, e tiene quel che c'era")
    at(w, dialog, SAVE_BUTTON)
    ini = cataloguing(w, "CATALOGO.INI")

    def saved(_):
        return "ImportProc2=Fondo Bianchi" in open(ini, newline="").read()

    w.wait_until("la procedura nell'INI", saved)
    after = open(ini, newline="").read()
    w.check("[ImportProc2 Files]" in after and "DEMO.DBR" in after, "file della procedura")
    for kept in ("ImportProc1=Archivio storico", "ANNOTAZIONE=scritto a mano",
                 "Flt1=" + OLD_FILTER, "[NOTE59]"):
        w.check(kept in after, "perso dall'INI: %s" % kept[:60])
    w.screenshot("procedura salvata")

    w.step("Avvia: il caricatore chiede e carica l'archivio")
    # After the save the dialog stays on the procedure saved: "Avvia" starts
    # it (the old procedure's archive is not there to load).
    w.wait_until("la procedura salvata",
                 lambda s: w.find_window("^Noverum Import$", s)["enabled"])
    w.screenshot("procedura scelta")
    at(w, dialog, START_BUTTON)
    w.wait_no_window("^Noverum Import$")
    # Four questions (validations, long fields cut, missing authorities
    # added, existence tested: all yes), the start record (the one offered),
    # then the run's end.
    titles = ("Fontamara", "Senilita", "Ossi di seppia", "Marcovaldo", "Palomar",
              "Canne al vento", "Lessico famigliare")

    def loaded():
        return query(cataloguing(w), "SELECT TITOLO, AUTORE, ANNO FROM CATALOGO WHERE TITOLO "
                     "IN (%s)" % ",".join("?" * len(titles)), titles)

    answers = 0
    while True:
        # Between two questions the program may stand idle a moment: the end
        # is the program ready with the archive's titles in the catalogue.
        s = w.wait_until("una domanda o la fine del caricamento", lambda s: s["modal"] or (
            w.idle(s) and len(loaded()) == len(titles)), 120)
        if not s["modal"]:
            break
        w.check(answers < 10, "troppe domande dal caricatore")
        w.screenshot("domanda %d" % (answers + 1))
        w.answer_box(r"^(S[iì]|OK)$")
        answers += 1
    w.wait_idle("la fine del caricamento", 120)
    w.screenshot("caricamento concluso")
    w.check(answers >= 5, "il caricatore ha fatto %d domande" % answers)
    rows = loaded()
    w.check(len(rows) == len(titles), "titoli dell'archivio nel catalogo: %r" % rows)
    for title, author, year in rows:
        w.check(author and year, "%s senza autore o anno: %r" % (title, (author, year)))


if __name__ == "__main__":
    walk.run("procedure", main)
