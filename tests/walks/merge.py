"""A comparison archive merged into the catalogue: on a catalogue station
with an operator code (the demo's card verifies its ISBN against the
catalogue, which the merge entry needs), three books catalogued (the rose, the betrothed and
Cuore) and a merge procedure kept in the database INI that compares them
with the archive "fondo" by author, title words and year, takes publisher
and place and imports the holdings. The record window's "File", "Merge
automatico" asks the code and opens "Noverum Merge" on the demo as the first
start makes it (its field table holds the demo's fields through their
legacy tags); "Avvia" runs the automatic merge, which finds the rose and
the betrothed (Cuore of another year and a book the catalogue lacks are no
candidates); "Convalida trovati" shows each candidate beside its record,
"Conferma" hands it to the record window, which shows the archive's values
and saves them with F2, the holdings copied; the validation then ends with
"Nessun altro record presente." and the candidates' store is empty.
Then the demo's own archive ("archivio/DEMO.DBR", shipped with the search-key
pairs the dialog offers): after a new start, a procedure comparing by
author, title words and year runs to the end of the catalogue and stores
as candidates the two archive books the catalogue holds, with their holdings,
and only those."""

import ctypes
import ctypes.util
import os
import re
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402
from procedures import YES, at, code_setting  # noqa: E402

CODE = "7391"
CARD = "^Scheda catalografica$"
# The dialog is captioned "Records: " while it validates the candidates.
DIALOG = "^(Noverum Merge|Records: )"
START_BUTTON = (60 + 5 * 405 + 187, 60 + 187)
VALIDATE_BUTTON = (60 + 8 * 405 + 187, 60 + 187)

BOOKS = [("Il nome della rosa", "Eco", "1980"),
         ("I promessi sposi", "Manzoni", "1840"),
         ("Cuore", "De Amicis", "1886")]

PROCEDURE = (
    "[MergeParms]\r\nMergeProc1=Fusione del fondo\r\n"
    "[MergeProc1 Files]\r\nQSUNK=1\r\nQFUNK=0\r\nQREADS=0\r\nQCONFD=0\r\nQREFD=0\r\n"
    "QDAT=\r\nQCFR=%s\r\nMODE=0\r\nTHRES=5\r\nNOFLT=-1\r\nUPDB=0\r\nNOPOSSE=0\r\n"
    "CONVETBL=0\r\nTABLENAME=CATALOGO_MAIN\r\n"
    "[MergeProc1 Fields]\r\nFld1=EDITORE\r\nFld2=LUOGO\r\n"
    "[MergeProc1 Valids]\r\n"
    "Val1=AUTORE,,,,,,6,0,0,0,0,0,0,0,0,0,\r\n"
    "Val2=TITOLO,,,,,,1,0,1,0,3,50,6,75,6,50,\r\n"
    "Val3=ANNO,,,,,,15,0,0,0,0,0,0,0,0,0,\r\n")


def prepare(w):
    """The first start makes the demo; then the station gets an operator
    code and no loans, the catalogue three books, the program folder the
    comparison archive and its word lists, the database INI the procedure."""
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Uscita")
    w.answer_box(YES)
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")
    path = os.path.join(w.home, "KORLIBRI.INI")
    text = open(path, newline="").read()
    line = "ACCESSCODE=%s" % code_setting(CODE)
    if "[PARMS]\r\n" in text:
        text = text.replace("[PARMS]\r\n", "[PARMS]\r\n" + line + "\r\n", 1)
    else:
        text += "\r\n[PARMS]\r\n" + line + "\r\n"
    open(path, "w", newline="").write(text)
    con = sqlite3.connect(w.database())
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    con.execute("UPDATE MSysProperties SET Value=replace(Value, '/LOAN=S', '') "
                "WHERE Kind=0 AND Name='General1'")
    for title, author, year in BOOKS:
        con.execute("INSERT INTO CATALOGO (TITOLO, AUTORE, ANNO) VALUES (?, ?, ?)",
                    (title, author, year))
    con.commit()
    con.close()
    folder = os.path.join(w.home, "fondo")
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fondo"), folder)
    with open(os.path.join(w.home, "STOPWORD.LST"), "w", newline="") as f:
        f.write("DI\r\nI\r\nIL\r\nLE\r\n")
    with open(os.path.join(w.home, "ENDWORD.LST"), "w", newline="") as f:
        f.write("32\r\n44\r\n")
    ini = os.path.join(w.home, "CATALOGO.INI")
    old = open(ini, newline="").read() if os.path.exists(ini) else ""
    with open(ini, "w", newline="") as f:
        f.write(old + "\r\n" + PROCEDURE % os.path.join(folder, "FONDO.DBR"))


def candidates(w):
    path = os.path.join(w.home, "QMERGE.MDB")
    if not os.path.exists(path):
        return []
    con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    try:
        return con.execute("SELECT UNK FROM CATALOGO_MAIN ORDER BY UNK").fetchall()
    finally:
        con.close()


def found_at_least(w, count):
    """True once the run has written count candidates (False while it cannot be read)."""
    try:
        return len(candidates(w)) >= count
    except sqlite3.Error:
        return False


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_box(w, caption):
    """What the close box of a window does, with no window manager to draw
    it: the window is asked to close (WM_DELETE_WINDOW)."""
    ids = subprocess.run(["xdotool", "search", "--name", caption], env=dict(
        os.environ, DISPLAY=":%d" % w.display), capture_output=True, text=True).stdout.split()
    w.check(ids, "nessuna finestra «%s»" % caption)
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay((":%d" % w.display).encode())
    w.check(display, "display %s non raggiungibile" % w.display)
    for window in ids:
        event = _ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window)
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def message(w, s):
    """The message box showing, or None."""
    for x in w.windows(s):
        if x is w.main_window(s) or re.search(CARD + "|" + DIALOG, x["caption"]):
            continue
        if any(b["text"] in ("OK", "Ok", "S\u00ec", "Si", "No", "Annulla")
               for b in x.get("buttons", [])):
            return x
    return None


def dialog_enabled(w, s):
    d = w.find_window(DIALOG, s)
    return d is not None and d["enabled"] and not s["hourglass"] and message(w, s) is None


def confirm(w, title):
    """Confirms the candidate shown and saves it in the record window."""
    w.button(DIALOG, " Conferma", 30)
    w.wait_until("il candidato di «%s»" % title, lambda s: dialog_enabled(w, s))
    w.screenshot("candidato di %s" % title)
    w.click_button(DIALOG, " Conferma")
    w.wait_until("la scheda con i valori dell'archivio",
                 lambda s: w.find_window(DIALOG, s) is None and w.find_window(CARD, s)["enabled"]
                 and not s["hourglass"] and message(w, s) is None, 30)
    w.screenshot("scheda di %s dall'archivio" % title)
    left = len(candidates(w))
    w.key("F2")
    # Saved: the dialog comes back on the next candidate, or says there is none.
    w.wait_until("il dialogo dopo il salvataggio di «%s»" % title,
                 lambda s: message(w, s) or dialog_enabled(w, s), 30)
    w.check(len(candidates(w)) == left - 1, "il candidato di «%s» è rimasto: %r"
            % (title, candidates(w)))


def main(w):
    w.step("una stazione di catalogo, tre libri e il fondo da fondere")
    prepare(w)

    w.step("Merge automatico: il codice, poi le procedure di merge")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window(CARD)
    w.wait_idle("la scheda catalografica")
    w.menu(CARD, "File", "Merge automatico")
    w.wait_until("la richiesta del codice", lambda s: s["modal"])
    w.type(CODE)
    w.key("Return")
    dialog = w.wait_window(DIALOG)
    s = w.wait_until("il dialogo del merge",
                     lambda s: dialog_enabled(w, s) or message(w, s), 30)
    if message(w, s):
        w.screenshot("messaggio all'apertura del merge")
        w.fail("un messaggio all'apertura del merge")
    w.screenshot("procedura di merge")

    w.step("Avvia: il merge automatico trova i doppioni")
    at(w, dialog, START_BUTTON)
    # The dialog stays enabled while the run lets events through between
    # records: the end is both doubles found.
    s = w.wait_until("la fine del merge", lambda s: message(w, s) or (
        dialog_enabled(w, s) and found_at_least(w, 2)), 120)
    if message(w, s):
        w.screenshot("messaggio del merge")
        w.fail("un messaggio durante il merge")
    w.screenshot("merge concluso")
    unks = {row[0]: row[1] for row in w.query("SELECT UNK, TITOLO FROM CATALOGO")}
    found = sorted(unks[u] for (u,) in candidates(w))
    w.check(found == ["I promessi sposi", "Il nome della rosa"], "candidati: %r" % found)

    w.step("Convalida trovati: ogni candidato confermato e salvato")
    at(w, dialog, VALIDATE_BUTTON)
    for title in ("Il nome della rosa", "I promessi sposi"):
        confirm(w, title)
    s = w.wait_until("la fine della convalida", lambda s: message(w, s), 30)
    w.screenshot("fine della convalida")
    w.answer_box(r"^O[Kk]$")
    w.wait_until("il dialogo in attesa", lambda s: dialog_enabled(w, s), 30)

    w.step("chiusura: la finestra principale di nuovo attiva")
    close_box(w, "^Noverum Merge$")
    s = w.wait_until("la chiusura del merge",
                     lambda s: w.find_window(DIALOG, s) is None or message(w, s), 30)
    while message(w, s):
        w.answer_box(YES)
        s = w.wait_until("la chiusura del merge",
                         lambda s: w.find_window(DIALOG, s) is None or message(w, s), 30)
    s = w.wait_idle("la scheda dopo il merge")
    w.check(w.main_window(s)["enabled"] and not s["modal"], "finestra principale non attiva")
    w.screenshot("dopo il merge")
    # The titles saved carry their article's display mask: the books are
    # told apart by their authors.
    # The demo's own titles (loaded by the first start) stay as they were.
    rows = w.query("SELECT AUTORE, EDITORE, LUOGO FROM CATALOGO "
                   "WHERE AUTORE IN ('De Amicis', 'Eco', 'Manzoni') ORDER BY AUTORE")
    w.check(rows == [("De Amicis", None, None), ("Eco", "Bompiani", "Milano"),
                     ("Manzoni", "Ferrario", "Milano")],
            "il catalogo dopo il merge: %r" % rows)
    copies = w.query("SELECT C.AUTORE, P.INV, P.SEZIONE, P.COLLOCAZIONE, P.SPECIFICAZIONE "
                     "FROM POSSEDUTO P JOIN CATALOGO C ON C.UNK = P.MAINUNK "
                     "WHERE C.AUTORE IN ('De Amicis', 'Eco', 'Manzoni') ORDER BY P.INV")
    w.check(copies == [("Eco", "INV000101", "NAR", "101", "A"),
                       ("Manzoni", "INV000102", "NAR", "102", "B")],
            "il posseduto copiato: %r" % copies)
    w.check(candidates(w) == [], "candidati rimasti: %r" % candidates(w))

    merge_shipped_archive(w)


# The shipped archive's books and their items; two of them typed into the
# catalogue (the demo may hold more of them already).
ARCHIVE_BOOKS = {("Fontamara", "Silone, Ignazio", "1933"): "ARC000001",
                 ("Senilita", "Svevo, Italo", "1898"): "ARC000002",
                 ("Ossi di seppia", "Montale, Eugenio", "1925"): "ARC000003",
                 ("Marcovaldo", "Calvino, Italo", "1963"): "ARC000004",
                 ("Palomar", "Calvino, Italo", "1983"): "ARC000005",
                 ("Canne al vento", "Deledda, Grazia", "1913"): "ARC000006",
                 ("Lessico famigliare", "Ginzburg, Natalia", "1963"): "ARC000007"}
SHIPPED_BOOKS = [("Marcovaldo", "Calvino, Italo", "1963"),
                 ("Lessico famigliare", "Ginzburg, Natalia", "1963")]

SHIPPED_PROCEDURE = (
    "[MergeParms]\r\nMergeProc1=Fusione dell'archivio dimostrativo\r\n"
    "[MergeProc1 Files]\r\nQSUNK=1\r\nQFUNK=0\r\nQREADS=0\r\nQCONFD=0\r\nQREFD=0\r\n"
    "QDAT=\r\nQCFR=%s\r\nMODE=0\r\nTHRES=5\r\nNOFLT=-1\r\nUPDB=0\r\nNOPOSSE=0\r\n"
    "CONVETBL=0\r\nTABLENAME=CATALOGO_MAIN\r\n"
    "[MergeProc1 Fields]\r\nFld1=EDITORE\r\nFld2=LUOGO\r\n"
    "[MergeProc1 Valids]\r\n"
    "Val1=AUTORE,,,,,,6,0,0,0,0,0,0,0,0,0,\r\n"
    "Val2=TITOLO,,,,,,1,0,1,0,3,50,6,75,6,50,\r\n"
    "Val3=ANNO,,,,,,15,0,0,0,0,0,0,0,0,0,\r\n")


def without_merge_procedures(text):
    """The database INI without its merge procedures."""
    kept, skip = [], False
    for line in text.splitlines():
        if line.startswith("["):
            skip = line.startswith("[MergeParms]") or line.startswith("[Merge")
        if not skip:
            kept.append(line)
    return "\r\n".join(kept)


def ini_sections(w):
    sections, current = {}, None
    for line in open(os.path.join(w.home, "CATALOGO.INI"), newline="").read().splitlines():
        if line.startswith("["):
            current = sections.setdefault(line.strip()[1:-1], {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current[key.strip().upper()] = value.strip()
    return sections


def procedure_value(w, name, key):
    """A counter of the merge procedure called name, as the dialog saved it."""
    sections = ini_sections(w)
    for proc, caption in sections.get("MergeParms", {}).items():
        if caption == name:
            for section, values in sections.items():
                if section.upper() == proc + " FILES":
                    return values.get(key)
    return None


def merge_shipped_archive(w):
    w.step("l'archivio dimostrativo: uscita, due suoi libri nel catalogo, la sua procedura")
    w.bar("Uscita")
    w.answer_box(YES)
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")
    archive = os.path.join(w.home, "archivio", "DEMO.DBR")
    w.check(os.path.exists(os.path.join(w.home, "archivio", "DEMO_I.002")),
            "l'archivio dimostrativo senza le sue coppie di indici")
    con = sqlite3.connect(w.database())
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    for title, author, year in SHIPPED_BOOKS:
        if not con.execute("SELECT 1 FROM CATALOGO WHERE TITOLO = ?", (title,)).fetchall():
            con.execute("INSERT INTO CATALOGO (TITOLO, AUTORE, ANNO) VALUES (?, ?, ?)",
                        (title, author, year))
    con.commit()
    con.close()
    ini = os.path.join(w.home, "CATALOGO.INI")
    text = without_merge_procedures(open(ini, newline="").read())
    with open(ini, "w", newline="") as f:
        f.write(text + "\r\n" + SHIPPED_PROCEDURE % archive)

    w.step("Merge automatico sull'archivio dimostrativo fino alla fine del catalogo")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window(CARD)
    w.wait_idle("la scheda catalografica")
    w.menu(CARD, "File", "Merge automatico")
    w.wait_until("la richiesta del codice", lambda s: s["modal"])
    w.type(CODE)
    w.key("Return")
    dialog = w.wait_window(DIALOG)
    s = w.wait_until("il dialogo del merge", lambda s: dialog_enabled(w, s) or message(w, s), 30)
    if message(w, s):
        w.screenshot("messaggio all'apertura del merge dell'archivio")
        w.fail("un messaggio all'apertura del merge dell'archivio dimostrativo")
    w.screenshot("procedura sull'archivio dimostrativo")
    records = w.query("SELECT COUNT(*) FROM CATALOGO")[0][0]
    name = "Fusione dell'archivio dimostrativo"
    at(w, dialog, START_BUTTON)
    # The end: the run's count of records examined saved with the procedure.
    s = w.wait_until("la fine del merge", lambda s: message(w, s) or (
        dialog_enabled(w, s) and procedure_value(w, name, "QREADS") == str(records)), 120)
    if message(w, s):
        w.screenshot("messaggio del merge dell'archivio")
        w.fail("un messaggio durante il merge dell'archivio dimostrativo: %r"
               % [t.get("text") for t in message(w, s).get("labels", [])])
    w.screenshot("merge dell'archivio concluso")
    # Every catalogue record examined, the run at the end of the set.
    w.check(procedure_value(w, name, "QREADS") == str(records),
            "record esaminati: %r di %d" % (procedure_value(w, name, "QREADS"), records))
    w.check(procedure_value(w, name, "QSUNK") == str(records),
            "ripartenza: %r" % procedure_value(w, name, "QSUNK"))
    # Each catalogue record that is an archive book has that book as its one
    # candidate, with the book's item; no other record has any.
    expected = sorted((u, t) for u, t, a, y in
                      w.query("SELECT UNK, TITOLO, AUTORE, ANNO FROM CATALOGO")
                      if (t, a, y) in ARCHIVE_BOOKS)
    w.check(len(expected) >= len(SHIPPED_BOOKS), "libri dell'archivio nel catalogo: %r" % expected)
    found = w.query("SELECT UNK, TITOLO FROM CATALOGO_MAIN ORDER BY UNK", name="QMERGE.MDB")
    w.check(sorted(found) == expected, "candidati dell'archivio dimostrativo: %r" % found)
    # Each with the one item its book has in the archive.
    stored = w.query("SELECT M.UNK, COUNT(P.UNKLNK) FROM CATALOGO_MAIN M LEFT JOIN POSSEDUTO_MAIN P "
                     "ON P.UNKLNK = M.MYUNK GROUP BY M.UNK "
                     "ORDER BY M.UNK", name="QMERGE.MDB")
    w.check(stored == [(u, 1) for u, _ in expected], "posseduto dei candidati: %r" % stored)

if __name__ == "__main__":
    walk.run("merge", main)
