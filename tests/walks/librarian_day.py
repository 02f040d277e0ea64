"""A librarian's day on the demo as the first start makes it (the shipped
archive's seven titles already in the loan catalogue): a new book with a
new author and a new publisher typed in, its holding through
"Collegamenti" (Alt+G), found again by a word of its title in the list;
the list printed to a file, the record printed through its template, the
copy's label printed with its shelf mark, author and title; on the
catalogue without loans the shipped archive imported with a procedure made
in the dialog and merged; a maintenance job run twice, each time with its
safety copy; the station locked and opened again with the operator code;
"Uscita", and a new start finds everything there.

The prints are files in "stampe/" of the program folder: the walk reads
them back, the barcode of the label as the Code 39 font's characters
between its asterisks.

SKIP names the steps whose mend comes from another branch; each is done the
old way (or left out) while it is listed:
  editore_digitato  the publisher's card takes the value typed in the record
  alt_g             Alt+G opens the "Collegamenti" menu
  blocca_scheda     "Blocca stazione" of the record window locks the station
  merge             the merge of the shipped archive runs on the demo"""

import os
import re
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402
from merge import close_box  # noqa: E402

SKIP = set()

TITLE = "Il giorno della bibliotecaria"
AUTHOR = "Lettrice, Anna"
DATES = "1950-"
PUBLISHER = "Edizioni della Sala"
PLACE = "Torino"
YEAR = "2001"
INVENTORY = "INV000124"
SHELF = "D.4.2"
CODE = "oper62"
SHIPPED = ("Fontamara", "Senilita", "Ossi di seppia", "Marcovaldo", "Palomar",
           "Canne al vento", "Lessico famigliare")
CARD = "^Scheda catalografica$"
CONSOLE = "^(Manutenzione Db|Salvataggio Database)"
LIST = "^Elenco del catalogo$"
YES = r"^S[iì]$"
TWIPS = 15
# The import dialog's places, in twips from its top left.
NEW_BUTTON = (60 + 187, 60 + 187)
SAVE_BUTTON = (60 + 3 * 405 + 187, 60 + 187)
START_BUTTON = (60 + 5 * 405 + 187, 60 + 187)
VALIDATE_BUTTON = (60 + 8 * 405 + 187, 60 + 187)
NAME_BOX = (60 + 2400 + 1500, 900 + 120 + 157)
BROWSE_BUTTON = (60 + 8760 + 187, 900 + 510 + 187)


def skipped(name):
    if name in SKIP:
        print("  (passo saltato: %s)" % name, flush=True)
        return True
    return False


def file_dialog(w, s):
    """The file dialog showing (a window with a Save or Open button), or None."""
    for x in w.windows(s):
        if any(re.match(r"^&?(Salva|Save|Apri|Open)$", b["text"]) for b in x.get("buttons", [])):
            return x
    return None


def message(w, s, *own):
    """The message box showing (a window with the buttons of one), or None."""
    for x in w.windows(s):
        if x is w.main_window(s) or any(re.search(p, x["caption"]) for p in own) or \
                x is file_dialog(w, s):
            continue
        if any(b["text"] in ("OK", "Ok", "S\u00ec", "Si", "No", "Annulla")
               for b in x.get("buttons", [])):
            return x
    return None


def no_message(w, what, timeout=20):
    s = w.wait_idle(what, timeout)
    w.check(not s["modal"], "un messaggio inatteso dopo: " + what)
    return s


def record_window(w, caption):
    return w.wait_until("la scheda «%s»" % caption, lambda s: any(
        x["form"] == "RecGrid" and x["caption"].startswith(caption) for x in s["windows"]))


def at(w, dialog, place):
    w.click(dialog["x"] + place[0] // TWIPS, dialog["y"] + place[1] // TWIPS)


def printed(w, role):
    """The print files of a printer role's folder, oldest first."""
    folder = os.path.join(w.home, "stampe", role)
    names = sorted(os.listdir(folder), key=lambda f: os.path.getmtime(os.path.join(folder, f)))
    return [open(os.path.join(folder, f), "rb").read() for f in names]


def query_at(w, path, sql, params=()):
    con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    try:
        return con.execute(sql, params).fetchall()
    finally:
        con.close()


def shown(stored):
    """A title as shown: stored titles mark their article with "\\"."""
    return (stored or "").replace("\\", "")


def titled(rows, title):
    """Rows whose first column shows as title."""
    return [r for r in rows if shown(r[0]) == title]


def open_card(w):
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window(CARD)
    w.wait_idle("apertura della scheda catalografica")


# ------------------------------------------------------------------ the steps
def first_start(w):
    w.step("avvio su una cartella nuova: il demo con i titoli dell'archivio")
    w.start_program()
    w.wait_idle("l'avvio", 90)
    w.screenshot("avvio")
    rows = w.query("SELECT C.TITOLO, P.INV FROM CATALOGO C JOIN POSSEDUTO P ON P.MAINUNK = C.UNK")
    for title in SHIPPED:
        w.check(titled(rows, title), "il demo non ha «%s» con la sua copia: %r" % (title, rows))


def catalogue_the_book(w):
    w.step("una nuova scheda: titolo, autore nuovo")
    open_card(w)
    w.screenshot("scheda catalografica")
    w.key("alt+n")
    w.wait_idle("Nuovo")
    w.type(TITLE)
    w.key("Return")
    w.type(AUTHOR)
    w.key("Return")
    w.wait_window(r"^Autori( \(%s\))?$" % re.escape(AUTHOR))
    w.wait_idle("la lista degli autori")
    w.screenshot("lista autori")
    w.click_button(r"^Autori( \(|$)", "Aggiungi")
    record_window(w, "Autori")
    w.wait_idle("la scheda del nuovo autore")
    w.screenshot("scheda del nuovo autore")
    w.key("Down")
    w.type(DATES)
    w.key("Return", "F2")
    w.wait_no_window(r"^Autori")
    no_message(w, "il salvataggio dell'autore")
    w.check(w.query("SELECT COUNT(*) FROM AUTORI WHERE NOME = ?", (AUTHOR,))[0][0] == 1,
            "autore non salvato")

    w.step("un editore nuovo")
    w.key("Down", "Down")
    w.type(PUBLISHER)
    w.key("Return")
    w.wait_window(r"^Editori( \(|$)")
    w.wait_idle("la lista degli editori")
    w.click_button(r"^Editori( \(|$)", "Aggiungi")
    record_window(w, "Editori")
    w.wait_idle("la scheda del nuovo editore")
    w.screenshot("scheda del nuovo editore")
    if skipped("editore_digitato"):
        # The card starts empty: the name is typed again.
        w.type(PUBLISHER)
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
    w.wait_until("il libro nel catalogo", lambda s: titled(
        w.query("SELECT TITOLO FROM CATALOGO WHERE AUTORE = ?", (AUTHOR,)), TITLE))
    no_message(w, "il salvataggio del libro")
    w.screenshot("libro salvato")
    (unk, publisher, place, year), = w.query(
        "SELECT UNK, EDITORE, LUOGO, ANNO FROM CATALOGO WHERE AUTORE = ?", (AUTHOR,))
    w.check(publisher == PUBLISHER and place == PLACE and year == YEAR,
            "libro salvato male: %r" % ((publisher, place, year),))
    return unk


def add_the_holding(w, unk):
    w.step("il posseduto dai collegamenti del libro (Alt+G)")
    if skipped("alt_g"):
        w.menu(CARD, "Collegamenti", "Posseduto")
    else:
        w.key("alt+g")
        w.wait_until("il menu Collegamenti", lambda s: any(
            m["text"] == "Posseduto" for m in s.get("menu", [])), 5)
        w.screenshot("menu collegamenti")
        w.check(titled(w.query("SELECT TITOLO FROM CATALOGO WHERE UNK = ?", (unk,)), TITLE),
                "Alt+G ha cambiato il libro")
        w.key("Down", "Return")
    record_window(w, "Posseduto")
    w.wait_idle("la scheda del posseduto")
    w.key("alt+n")
    w.wait_idle("Nuovo posseduto")
    w.type(INVENTORY)
    w.key("Return")
    w.type("A")
    w.key("Return")
    w.type(SHELF)
    w.key("Return", "F2")
    w.wait_until("il posseduto salvato", lambda s: w.query(
        "SELECT COUNT(*) FROM POSSEDUTO WHERE INV = ?", (INVENTORY,))[0][0] == 1 or s["modal"])
    no_message(w, "il salvataggio del posseduto")
    rows = w.query("SELECT COLLOCAZIONE, MAINUNK FROM POSSEDUTO WHERE INV = ?", (INVENTORY,))
    w.check(rows == [(SHELF, unk)], "posseduto salvato male: %r" % rows)
    w.screenshot("posseduto salvato")
    w.click_button("^Posseduto$", "Chiudi")
    w.wait_no_window("^Posseduto$")
    no_message(w, "la chiusura del posseduto")


def print_the_record(w):
    w.step("la stampa della scheda (Ctrl+P)")
    before = len(printed(w, "testi"))
    w.key("ctrl+p")
    w.wait_until("la scheda stampata", lambda s: len(printed(w, "testi")) > before, 20)
    no_message(w, "la stampa della scheda")
    text = printed(w, "testi")[-1]
    for expected in ("Titolo:       " + TITLE, "Autore:       " + AUTHOR,
                     "Editore:      " + PUBLISHER, "Anno:         " + YEAR):
        w.check(expected.encode("cp850") + b"\r\n" in text,
                "la scheda stampata non ha «%s»: %r" % (expected, text))
    w.screenshot("scheda stampata")
    w.menu(CARD, "Chiudi")
    w.wait_no_window(CARD)
    no_message(w, "la chiusura della scheda")


def list_find_print(w):
    w.step("l'elenco del catalogo, trovato per una parola del titolo")
    w.bar("Elenchi")
    w.bar("Elenco del catalogo")
    w.wait_window(LIST, mdi=True)
    s = w.wait_idle("l'elenco del catalogo")
    count = w.query("SELECT COUNT(*) FROM CATALOGO")[0][0]
    w.check(any(m["text"] == "Elementi:%d" % count
                for m in w.find_window(LIST, s, True)["menus"]),
            "l'elenco non conta i %d libri" % count)
    w.click_button(LIST, "Trova")
    w.wait_window("^Posizionamento$")
    w.type("giorno")
    w.key("Return")
    w.wait_no_window("^Posizionamento$")
    no_message(w, "la ricerca per parola del titolo")
    w.screenshot("trovato nell'elenco")

    w.step("la lista stampata su file")
    target = os.path.join(w.home, "elenco.prn")
    w.menu(LIST, "Azioni", "Stampa lista")
    w.answer_box(YES)  # "Stampa su file?"
    w.wait_until("la scelta del file", lambda s: s["modal"] and file_dialog(w, s) is not None)
    w.screenshot("file della lista")
    w.key("ctrl+a")
    w.type(target)
    w.key("Return")
    w.wait_until("la lista scritta", lambda s: os.path.exists(target) and w.idle(s), 30)
    no_message(w, "la stampa della lista")
    lines = open(target, "rb").read().decode("cp1252").splitlines()
    w.check(lines and lines[0].split("\t")[0].strip() == "Titolo",
            "la lista stampata non ha l'intestazione: %r" % lines[:2])
    w.check(len(lines) == count + 1, "la lista ha %d righe per %d libri" % (len(lines), count))
    w.check(any(TITLE in l and AUTHOR in l for l in lines),
            "il libro nuovo non è nella lista: %r" % lines)
    w.check(all(any(t in l for l in lines) for t in SHIPPED), "titoli mancanti: %r" % lines)

    w.step("aperto dall'elenco")
    w.key("Return")
    w.wait_until("la scheda aperta dall'elenco", lambda s: any(
        x["form"] == "RecGrid" and x["caption"] == "Elenco del catalogo" for x in s["windows"]))
    no_message(w, "l'apertura dall'elenco")
    w.screenshot("aperto dall'elenco")


def print_the_label(w):
    w.step("l'etichetta della copia: collocazione, autore, titolo e codice a barre")
    w.bar("Prestito")
    w.bar("Stampa etichette")
    w.wait_window("^Stampa etichette$")
    w.button("^Stampa etichette$", "Conferma")
    w.screenshot("stampa etichette")
    before = len(printed(w, "etichette"))
    w.type(INVENTORY[3:].lstrip("0"))
    w.click_button("^Stampa etichette$", "Conferma")
    s = w.wait_until("la stampa finita", lambda s: not s["hourglass"])
    if s["modal"] and w.find_window("^Kora 6.2$", s):
        w.fail("la stampa dell'etichetta ha dato un errore")
    labels = printed(w, "etichette")[before:]
    w.check(len(labels) == 1, "etichette stampate: %r" % labels)
    label = labels[0]
    # The printer's reset, the shelf mark, the two free lines, author, title.
    w.check(label.startswith(b"\x1bE" + SHELF.encode() + b"\r\n"),
            "l'etichetta non comincia con la collocazione %s: %r" % (SHELF, label))
    for part in (AUTHOR, TITLE):
        w.check(b"\r\n" + part.encode("cp850") + b"\r\n" in label,
                "l'etichetta non ha «%s»: %r" % (part, label))
    w.check(b"\x1b(39X*" + INVENTORY.encode() + b"*" in label,
            "l'etichetta non ha il codice a barre di %s: %r" % (INVENTORY, label))
    w.wait_until("la finestra delle etichette di nuovo attiva", lambda s: (
        w.find_window("^Stampa etichette$", s) or {}).get("enabled") and not s["hourglass"])
    w.click_button("^Stampa etichette$", "Annulla")
    w.wait_no_window("^Stampa etichette$")
    no_message(w, "la chiusura delle etichette")


def to_cataloguing(w):
    w.step("il catalogo senza prestiti, dall'elenco dei database")
    w.bar("Database")
    w.bar("Elenco")
    w.bar("Catalogazione senza prestiti")
    w.wait_idle("l'apertura del catalogo senza prestiti", 60)
    w.screenshot("catalogo senza prestiti")
    open_card(w)


def import_the_archive(w):
    second = os.path.join(w.home, "catalogazione", "CATALOGO.MDB")
    w.step("Carica Records: il codice operatore, poi la procedura di import")
    w.menu(CARD, "File", "Carica Records")
    w.wait_until("la richiesta del codice", lambda s: s["modal"])
    w.type(CODE)
    w.key("Return")
    dialog = w.wait_window("^Noverum Import$")
    w.wait_until("il dialogo di import",
                 lambda s: w.find_window("^Noverum Import$", s)["enabled"])
    w.screenshot("procedure di import")
    at(w, dialog, NEW_BUTTON)
    at(w, dialog, NAME_BOX)
    w.key("ctrl+a")
    w.type("Carico demo")
    at(w, dialog, BROWSE_BUTTON)
    w.wait_until("la scelta del file", lambda s: len(w.windows(s)) > 3 and s["modal"])
    w.type(os.path.join(w.home, "archivio", "DEMO.DBR"))
    w.key("Return")
    w.wait_no_window("^Archivio di origine|^Apri")
    ini = os.path.join(w.home, "catalogazione", "CATALOGO.INI")
    at(w, dialog, SAVE_BUTTON)
    w.wait_until("la procedura nell'INI",
                 lambda _: "=Carico demo" in open(ini, newline="", encoding="cp1252").read())
    w.screenshot("procedura salvata")

    w.step("Avvia: l'archivio caricato")
    w.wait_until("la procedura salvata",
                 lambda s: w.find_window("^Noverum Import$", s)["enabled"])
    at(w, dialog, START_BUTTON)
    w.wait_no_window("^Noverum Import$")
    answers = 0
    while True:
        # The end: the program ready again with the archive's titles in.
        s = w.wait_until("una domanda o la fine del caricamento", lambda s: s["modal"] or (
            w.idle(s) and loaded(w, second)), 120)
        if not s["modal"]:
            break
        w.check(answers < 10, "troppe domande dal caricatore")
        w.answer_box(r"^(S[iì]|OK)$")
        answers += 1
    w.wait_idle("la fine del caricamento", 120)
    w.screenshot("caricamento concluso")
    rows = query_at(w, second, "SELECT TITOLO, AUTORE, ANNO FROM CATALOGO")
    for title in SHIPPED:
        w.check(titled(rows, title), "«%s» non caricato: %r" % (title, rows))


def loaded(w, catalogue):
    rows = query_at(w, catalogue, "SELECT TITOLO, AUTORE, ANNO FROM CATALOGO")
    return all(titled(rows, title) for title in SHIPPED)


def merge_the_archive(w):
    w.step("Merge automatico dell'archivio dimostrativo")
    if skipped("merge"):
        return
    second = os.path.join(w.home, "catalogazione", "CATALOGO.MDB")
    dialog_pattern = "^(Noverum Merge|Records: )"
    w.menu(CARD, "File", "Merge automatico")
    w.wait_until("la richiesta del codice", lambda s: s["modal"])
    w.type(CODE)
    w.key("Return")
    dialog = w.wait_window(dialog_pattern)
    w.wait_until("il dialogo del merge", lambda s: w.find_window(dialog_pattern, s)["enabled"]
                 and not s["hourglass"], 30)
    w.screenshot("procedura di merge")
    at(w, dialog, START_BUTTON)

    def qmerge():
        path = os.path.join(w.home, "catalogazione", "QMERGE.MDB")
        return path if os.path.exists(path) else os.path.join(w.home, "QMERGE.MDB")

    def merged():
        # The dialog stays enabled while the run lets events through between
        # records: the end is every shipped book found.
        try:
            return len(query_at(w, qmerge(), "SELECT UNK FROM CATALOGO_MAIN")) >= len(SHIPPED)
        except sqlite3.Error:
            return False

    s = w.wait_until("la fine del merge", lambda s: not s["hourglass"] and (
        message(w, s, dialog_pattern, CARD) or ((w.find_window(dialog_pattern, s) or {}).get(
            "enabled") and merged())), 120)
    w.check(message(w, s, dialog_pattern, CARD) is None, "un messaggio durante il merge")
    w.screenshot("merge concluso")
    found = query_at(w, qmerge(), "SELECT UNK FROM CATALOGO_MAIN")
    w.check(len(found) == len(SHIPPED), "candidati del merge: %r" % found)
    w.check(len(query_at(w, second, "SELECT UNK FROM CATALOGO")) == len(SHIPPED),
            "il merge ha aggiunto record")
    # The merge's window closed by its close box, its questions answered.
    close_box(w, "^Noverum Merge$")
    s = w.wait_until("la chiusura del merge", lambda s: w.find_window(
        dialog_pattern, s) is None or message(w, s, dialog_pattern, CARD), 30)
    while message(w, s, dialog_pattern, CARD):
        w.answer_box(YES)
        s = w.wait_until("la chiusura del merge", lambda s: w.find_window(
            dialog_pattern, s) is None or message(w, s, dialog_pattern, CARD), 30)
    w.wait_idle("la scheda dopo il merge")


def leave_cataloguing(w):
    w.step("di nuovo il catalogo dimostrativo")
    w.menu(CARD, "Chiudi")
    w.wait_no_window(CARD)
    no_message(w, "la chiusura della scheda")
    w.bar("Database")
    w.bar("Elenco")
    w.bar("Catalogo dimostrativo")
    w.wait_idle("l'apertura del catalogo dimostrativo", 60)


def maintenance_job(w):
    backup = os.path.join(w.home, "CATALOGO_BAK.MDB")
    for run in (1, 2):
        # The catalogue opened again after the console has the station's
        # own profile: the maintenance profile logs in each time.
        w.step("il login del profilo di manutenzione (%d)" % run)
        w.bar("Login")
        w.wait_window("^LOGIN$", active=True)
        w.type("manutenzione")
        w.key("Return")
        w.wait_until("la password", lambda s: s["modal"])
        w.type("manut62")
        w.key("Return")
        w.wait_idle("il login")
        w.step("Rigenerazione Chiavi con la copia di salvataggio (%d)" % run)
        w.bar("Manutenzione")
        w.wait_window("^Manutenzione Db$")
        w.button("^Manutenzione Db$", "Rigenerazione Chiavi")
        w.screenshot("console %d" % run)
        if os.path.exists(backup):
            os.remove(backup)
        w.click_button("^Manutenzione Db$", "Rigenerazione Chiavi")
        # The questions with Yes and No, in the order the console asks them:
        # no automatic start; then all the tables, the safety copy now and
        # the copy confirmed. Boxes with OK only are read.
        choices = [r"^No$"]
        answers = []

        def console_free(s):
            # The job over: the console has its own caption back (the job's
            # name while it runs) and its buttons again.
            console = w.find_window("^Manutenzione Db$", s)
            return (console is not None and console["enabled"] and not s["hourglass"]
                    and message(w, s, CONSOLE) is None
                    and any(b["text"] == "Rigenerazione Chiavi" and b["enabled"]
                            for b in console["buttons"]))

        while True:
            # The console itself is modal: a question is a message box on it.
            s = w.wait_until("una domanda o la console libera", lambda s: message(
                w, s, CONSOLE) is not None or console_free(s), 120)
            box = message(w, s, CONSOLE)
            if box is None:
                break
            w.check(len(answers) < 12, "domande: %r" % answers)
            texts = [b["text"] for b in box["buttons"]]
            w.screenshot("domanda %d-%d" % (run, len(answers) + 1))
            if "No" in texts:
                pick = choices.pop(0) if choices else YES
            else:
                pick = r"^O[Kk]$"
            answers.append(pick)
            w.answer_box(pick)
        w.check(os.path.exists(backup), "nessuna copia di salvataggio al giro %d: %r"
                % (run, answers))
        w.check(query_at(w, backup, "SELECT COUNT(*) FROM CATALOGO")[0][0]
                == w.query("SELECT COUNT(*) FROM CATALOGO")[0][0], "la copia non ha i libri")
        w.screenshot("lavoro %d finito" % run)
        w.click_button("^Manutenzione Db$", "Chiudi")
        w.wait_no_window("^(Manutenzione Db|Salvataggio Database)")
        w.wait_idle("la chiusura della console", 60)


def lock_and_unlock(w):
    w.step("la stazione bloccata e riaperta con il codice operatore")
    if skipped("blocca_scheda"):
        w.menu(walk_main_caption(w), "Informazioni", "Blocca stazione")
    else:
        open_card(w)
        w.menu(CARD, "Informazioni", "Blocca stazione")
    w.wait_until("la richiesta di identificazione", lambda s: s["modal"] and any(
        x["caption"] == "IDENTIFICAZIONE" for x in w.windows(s)))
    w.screenshot("stazione bloccata")
    w.type(CODE)
    w.key("Return")
    w.wait_idle("lo sblocco")
    w.screenshot("stazione riaperta")
    if not skipped("blocca_scheda"):
        w.menu(CARD, "Chiudi")
        w.wait_no_window(CARD)
        no_message(w, "la chiusura della scheda")


def walk_main_caption(w):
    return "^" + re.escape(w.main_window()["caption"]) + "$"


def leave(w):
    w.step("Uscita, confermata: il programma finisce")
    w.bar("Uscita")
    w.answer_box(YES)
    w.check(w.program_ended(20), "il programma non è terminato dopo «Uscita»")


def everything_there(w):
    w.step("di nuovo avviato: tutto c'è ancora")
    w.start_program()
    w.wait_idle("il secondo avvio", 60)
    w.bar("Elenchi")
    w.bar("Elenco del catalogo")
    w.wait_window(LIST, mdi=True)
    s = w.wait_idle("l'elenco dopo il nuovo avvio")
    w.check(any(m["text"] == "Elementi:%d" % (len(SHIPPED) + 1)
                for m in w.find_window(LIST, s, True)["menus"]),
            "dopo il nuovo avvio l'elenco non ha i libri")
    w.click_button(LIST, "Trova")
    w.wait_window("^Posizionamento$")
    w.type("giorno")
    w.key("Return")
    no_message(w, "la ricerca dopo il nuovo avvio")
    w.screenshot("ritrovato")
    w.check(w.query("SELECT COUNT(*) FROM POSSEDUTO WHERE INV = ?", (INVENTORY,))[0][0] == 1,
            "la copia non c'è più")
    second = os.path.join(w.home, "catalogazione", "CATALOGO.MDB")
    w.check(len(query_at(w, second, "SELECT UNK FROM CATALOGO")) == len(SHIPPED),
            "il catalogo senza prestiti ha perso l'import")
    leave(w)


def main(w):
    first_start(w)
    unk = catalogue_the_book(w)
    add_the_holding(w, unk)
    print_the_record(w)
    list_find_print(w)
    w.click_button(LIST, "Chiudi")
    print_the_label(w)
    to_cataloguing(w)
    import_the_archive(w)
    merge_the_archive(w)
    leave_cataloguing(w)
    maintenance_job(w)
    lock_and_unlock(w)
    leave(w)
    everything_there(w)


if __name__ == "__main__":
    walk.run("giornata", main)
