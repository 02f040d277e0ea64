"""A day at the loans desk, through the real program on the demo catalogue:
the desk opened from the loan menu, a patron's card scanned (the number and
Enter), a demo copy scanned, the loan registered and its slip printed (the
demo's text printer is the folder stampe/testi of the program folder); then
the loan renewed and the copy taken back; a second patron asking for the
copy on loan is refused and nothing is written; the patron's situation (F11)
shows the loan in the generic record list, "Mostra" and "Utente" open the
movement's and the patron's record window, whose close brings the list
back, and "Chiudi" leaves the desk at its step. After each operation the
desk window is closed and the main window is enabled again with no
hourglass; the movement's row in the database says what the desk did. The
demo station prints labels (its label printer is the folder
stampe/etichette): a delivery and a return ask for the copy's label and
print it. A patron is found by surname in the generic record list on the
patron archive: "Mostra" opens the record window of the patron it stands
on, "Nuovo" a new patron's record window with the surname typed, each
bringing the list back when closed, and a choice checks that card. The
label dialog of the loan menu prints a run of labels."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

CARD = "00000001"
OTHER_CARD = "00000002"
PATRON = "Rossi Maria"
COPY = "INV000001"
TITLE = "Guida alla biblioteca"
ATTACHMENT = "CD audio"
DESK = r"^(CONSEGNA DIRETTA|RINNOVI|RESTITUZIONE)"


def desk_window(w, s=None):
    for x in w.windows(s):
        if x["form"] == "Loan":
            return x
    return None


def wait_desk(w, what, predicate=lambda d: True, timeout=20):
    return w.wait_until(what, lambda s: (desk_window(w, s) is not None
                                         and not s["hourglass"] and predicate(desk_window(w, s))),
                        timeout)


def on_copy_step(d):
    """The desk has taken the patron and asks for the copy."""
    texts = [b["text"] for b in d["buttons"]]
    return (d["enabled"] and "Indietro [Esc]" in texts and "Avanti [Invio]" in texts
            and any("UTENTE: " in label for label in d.get("labels", [])))


def on_slip(d):
    return d["enabled"] and any(b["text"] == "Prestito [F4]" for b in d["buttons"])


def at_first_step(d):
    """The desk done with an operation, back at its first step."""
    return d["enabled"] and any(b["text"] == "Chiudi [Esc]" for b in d["buttons"])


def enter_after_copy(w):
    """The Enter after a copy's number typed: the whole number opens the
    copy's movements at once, and the Enter, for the list then, goes once
    the list has the keys (one the desk takes in its place belongs to the
    number read, and is dropped)."""
    def ready(s):
        if s["hourglass"]:
            return False
        for x in s["windows"]:
            if x["form"] == "QList":
                return s.get("activeWindow") == x["caption"] and s.get("focus") == "List1"
        d = desk_window(w, s)
        return not s["modal"] and d is not None and d["active"] and s.get("focus") == "TBox"
    w.wait_until("il banco o l'elenco dei movimenti pronti all'Invio", ready)
    w.key("Return")


def desk_step(w, what, step, timeout=20):
    """Waits for the desk at a step; a message box in its place fails at once."""
    s = w.wait_until(what, lambda s: s["modal"] or (
        desk_window(w, s) is not None and not s["hourglass"] and step(desk_window(w, s))),
        timeout)
    w.check(not s["modal"], "un messaggio al posto di: " + what)
    return s


def open_desk(w, caption):
    w.bar("Prestito")
    w.bar(caption)
    wait_desk(w, "la finestra del banco «%s»" % caption)
    # Keys typed before the desk's input box has the focus are lost.
    s = w.wait_until("il banco «%s» pronto a ricevere" % caption, lambda s: s["modal"] or (
        desk_window(w, s) is not None and desk_window(w, s).get("active")
        and s.get("focus") == "TBox"))
    w.check(not s["modal"], "un messaggio all'apertura del banco")
    return desk_window(w, s)


def close_desk(w, caption, what):
    def closer(d):
        return [b for b in d["buttons"] if b["text"] in ("Chiudi [Esc]", "Chiudi") and b["enabled"]]
    s = wait_desk(w, "il pulsante Chiudi del banco", lambda d: d["enabled"] and closer(d))
    close = closer(desk_window(w, s))
    w.click(close[0]["x"], close[0]["y"])
    w.wait_until("il banco chiuso dopo: " + what, lambda s: desk_window(w, s) is None
                 or s["modal"])
    s = w.state()
    if s["modal"]:
        w.answer_box(r"^S[iì]$", "chiusura del banco")
    w.wait_until("il banco chiuso", lambda s: desk_window(w, s) is None)
    s = w.wait_idle("la chiusura del banco: " + what)
    w.check(w.main_window(s)["enabled"] and not s["hourglass"],
            "la finestra principale non è pronta dopo: " + what)


def movement(w):
    rows = w.query("SELECT M_FLAG, M_CODICE, M_DATARES FROM Q_MOVIM WHERE M_NINVENT = ?", (COPY,))
    return rows


def lend(w):
    w.step("consegna diretta: la tessera e la copia lette dal lettore")
    open_desk(w, "Consegna diretta")
    w.screenshot("banco aperto")
    w.type(CARD)
    w.key("Return")
    desk_step(w, "l'utente riconosciuto", on_copy_step)
    w.screenshot("utente")
    w.type(COPY)
    w.key("Return")
    desk_step(w, "la scheda della richiesta", on_slip)
    w.screenshot("scheda")
    # The slip starts on its notes; the attachment's box is the one before.
    w.key("shift+Tab")
    w.type(ATTACHMENT)
    s = wait_desk(w, "«Consegnato:» accanto all'allegato", lambda d: {"SI", "NO"} <= {
        b["text"] for b in d["buttons"] if b["enabled"]})
    w.check("Consegnato:" in desk_window(w, s)["labels"], "l'etichetta «Consegnato:» non c'è")
    w.screenshot("allegato")
    no = [b for b in desk_window(w, s)["buttons"] if b["text"] == "NO"][0]
    w.click(no["x"], no["y"])
    w.key("F4")
    w.answer_box(r"^S[iì]$", "conferma del prestito con etichetta")
    s = w.wait_until("il prestito registrato", lambda s: movement(w) and movement(w)[0][0] == "4"
                     or s["modal"], 20)
    w.check(not s["modal"], "un messaggio al posto del prestito: %r" % (s["modal"],))
    wait_desk(w, "il banco pronto dopo il prestito")
    w.screenshot("prestito registrato")
    rows = movement(w)
    w.check(len(rows) == 1 and rows[0][0] == "4" and rows[0][1] == CARD,
            "il movimento del prestito: %r" % rows)
    attached = w.query("SELECT M_ALLEGATO, M_FLAGS FROM Q_MOVIM WHERE M_NINVENT = ?", (COPY,))
    # The flag 2 ("B" as letters) marks an attachment handed over; "NO" was chosen.
    flags = str(attached[0][1] or "") if attached else ""
    handed = int(flags) & 2 if flags.isdigit() else "B" in flags
    w.check(attached and attached[0][0] == ATTACHMENT and not handed,
            "l'allegato del prestito: %r" % attached)
    folder = os.path.join(w.home, "stampe", "testi")
    slips = [open(os.path.join(folder, f), "rb").read() for f in sorted(os.listdir(folder))]
    w.check(slips and TITLE.encode() in slips[-1] and CARD.encode() in slips[-1],
            "la scheda stampata non c'è o non ha il titolo e la tessera: %r" % slips)
    labels = printed(w, "etichette")
    w.check(labels and COPY.encode() in labels[-1],
            "l'etichetta della copia non è stata stampata: %r" % labels)
    close_desk(w, "Consegna diretta", "il prestito")
    return rows[0]


def printed(w, role):
    folder = os.path.join(w.home, "stampe", role)
    if not os.path.isdir(folder):
        return []
    return [open(os.path.join(folder, f), "rb").read() for f in sorted(os.listdir(folder))]


def patron_list(w, s=None):
    for x in w.windows(s):
        if x["form"] == "QList" and x["caption"].startswith("Q_UTENTI"):
            return x
    return None


def record_window(w, s=None):
    for x in w.windows(s):
        if x["form"] == "RecGrid":
            return x
    return None


def close_record(w, what):
    """Closes the record window over the patron list; the list comes back."""
    s = w.wait_until("la scheda: " + what, lambda s: record_window(w, s) is not None
                     and patron_list(w, s) is None, 20)
    record = record_window(w, s)
    closer = [b for b in record.get("buttons", []) if b["text"] == "Chiudi" and b["enabled"]]
    w.check(closer, "la scheda senza «Chiudi»: " + what)
    w.click(closer[0]["x"], closer[0]["y"])
    w.wait_until("la lista degli utenti dopo: " + what, lambda s: patron_list(w, s) is not None
                 and record_window(w, s) is None)


def by_name(w):
    w.step("l'utente cercato per cognome: Mostra, Nuovo, poi scelto")
    open_desk(w, "Consegna diretta")
    w.key("Down")
    w.type("Rossi")
    w.key("Return")
    s = w.wait_until("la lista degli utenti aperta sul cognome",
                     lambda s: patron_list(w, s) is not None)
    listed = patron_list(w, s)
    texts = [b["text"] for b in listed.get("buttons", []) if b["enabled"]]
    for wanted in ("Conferma", "Nuovo", "Mostra", "Chiudi"):
        w.check(wanted in texts, "la lista degli utenti senza «%s»: %r" % (wanted, texts))
    w.screenshot("utenti per cognome")
    # "Mostra": the record window of the patron the list stands on.
    w.click_button(r"^Q_UTENTI", "Mostra")
    s = w.wait_until("la scheda dell'utente della lista",
                     lambda s: record_window(w, s) is not None, 20)
    w.screenshot("scheda utente")
    close_record(w, "Mostra")
    # "Nuovo": a new patron's record window with the surname typed.
    w.click_button(r"^Q_UTENTI", "Nuovo")
    s = w.wait_until("la scheda di un nuovo utente",
                     lambda s: record_window(w, s) is not None, 20)
    w.screenshot("nuovo utente")
    grid = record_window(w, s)
    w.check(any(r["text"] == "Annulla" for r in grid.get("buttons", [])),
            "la scheda del nuovo utente non è in inserimento: %r" % grid.get("buttons"))
    # The librarian changes her mind: the new record is abandoned, the window closed.
    w.click_button(re.escape(grid["caption"]), "Annulla")
    w.answer_box(r"^S[iì]$", "nuovo utente annullato")
    # The abandoned new record closes its window: the list again.
    w.wait_until("la lista degli utenti dopo il nuovo utente annullato",
                 lambda s: patron_list(w, s) is not None and record_window(w, s) is None, 20)
    rows = w.query("SELECT COUNT(*) FROM Q_UTENTI WHERE UPPER(TRIM(U_NOME)) = 'ROSSI'")
    w.check(rows == [(0,)], "il nuovo utente abbandonato è stato scritto: %r" % rows)
    w.click_button(r"^Q_UTENTI", "Conferma")
    desk_step(w, "il banco sull'inventario dopo la scelta dell'utente",
              lambda d: on_copy_step(d) and patron_list(w) is None)
    w.screenshot("utente scelto per cognome")
    rows = w.query("SELECT COUNT(*) FROM Q_MOVIM")
    w.check(rows == [(1,)], "la ricerca per cognome ha scritto: %r" % rows)
    close_desk(w, "Consegna diretta", "la ricerca per cognome")


def answer_all(w, what, prefer=(r"^OK$", r"^Conferma", r"^S[iì]$"), *, until, least=0,
               timeout=20):
    """Answers every box the step raises, in turn, with the first button
    of prefer that it has, until the step is over: at least least boxes
    answered, then no box up, no hourglass and until holds, twice in a row.
    Returns how many boxes there were."""

    def choice(s):
        for pattern in prefer:
            for win in s["windows"]:
                if win["form"] == "Loan" or win["mdi"]:
                    continue
                for b in win.get("buttons", []):
                    if re.search(pattern, b["text"]) and b["enabled"]:
                        return win, b
        return None

    answered = 0
    deadline = time.time() + timeout
    unanswerable = None
    last_sequence, hits = None, 0
    while time.time() < deadline:
        s = w.state()
        if not s or s.get("sequence") == last_sequence:
            time.sleep(0.02)
            continue
        last_sequence = s.get("sequence")
        if w.program.poll() is not None:
            w.fail("il programma è terminato (codice %s) durante: %s"
                   % (w.program.returncode, what))
        if s["modal"]:
            hits = 0
            if any(x["form"] == "QList" for x in s["windows"]):
                return answered
            picked = choice(s)
            if picked is None:
                # Its buttons come with the next writes of the state file.
                unanswerable = unanswerable or time.time() + 2
                if time.time() > unanswerable:
                    w.fail("una finestra senza risposta prevista: " + what)
                continue
            unanswerable = None
            box, button = picked
            answered += 1
            w.screenshot("%s %d" % (what, answered))
            w.click(button["x"], button["y"])
            w.wait_until("che si chiuda la finestra «%s»: %s" % (box["caption"], what),
                         lambda s: not any((x["caption"], x.get("labels"), x["x"], x["y"]) == (
                             box["caption"], box.get("labels"), box["x"], box["y"])
                             for x in s["windows"]))
            deadline = time.time() + timeout
        elif answered >= least and not s["hourglass"] and until(s):
            hits += 1
            if hits >= 2:
                return answered
        else:
            hits = 0
    w.fail("tempo scaduto: la fine di «%s» dopo %d finestre" % (what, answered))


def refused(w):
    w.step("un altro utente chiede la copia già in prestito: rifiutata, nulla scritto")
    open_desk(w, "Consegna diretta")
    w.type(OTHER_CARD)
    w.key("Return")
    desk_step(w, "l'altro utente riconosciuto", on_copy_step)
    w.type(COPY)
    w.key("Return")
    # The copy is on loan: the desk says so before its slip (the reader's
    # Enter may have answered it already).
    answer_all(w, "copia già in prestito", (r"^OK$",),
               until=lambda s: desk_window(w, s) is not None and on_slip(desk_window(w, s)))
    wait_desk(w, "la scheda per l'altro utente",
              lambda d: any(b["text"] == "Prestito [F4]" for b in d["buttons"]))
    w.screenshot("copia in prestito")
    w.key("F4")
    # His card may not ask for this material: the operator goes on; then the
    # copy on loan to the first patron refuses the delivery.
    answer_all(w, "copia in prestito", (r"^OK$", r"^S[iì]$"), least=1,
               until=lambda s: desk_window(w, s) is not None and on_slip(desk_window(w, s)))
    s = wait_desk(w, "il banco di nuovo sulla scheda",
                  lambda d: d["enabled"] and any(b["text"] == "Prestito [F4]"
                                                  for b in d["buttons"]))
    rows = w.query("SELECT M_FLAG, M_CODICE FROM Q_MOVIM")
    w.check(rows == [("4", CARD)], "la consegna rifiutata ha scritto: %r" % rows)
    w.screenshot("consegna rifiutata")
    close_desk(w, "Consegna diretta", "la consegna rifiutata")


def the_list(w, s=None):
    for x in w.windows(s):
        if x["form"] == "QList" and x["caption"].startswith("SITUAZIONE UTENTE"):
            return x
    return None


def enquiry(w):
    w.step("situazione utente (F11): la lista dei movimenti, la scheda del movimento, "
           "di nuovo la lista, chiusa; il banco di nuovo al suo passo")
    open_desk(w, "Consegna diretta")
    w.type(CARD)
    w.key("Return")
    desk_step(w, "l'utente riconosciuto", on_copy_step)
    w.key("F11")
    s = w.wait_until("la lista dei movimenti dell'utente", lambda s: the_list(w, s) is not None)
    listed = the_list(w, s)
    w.check(PATRON in listed["caption"], "la lista non nomina l'utente: %r" % listed["caption"])
    texts = [b["text"] for b in listed.get("buttons", []) if b["enabled"]]
    for wanted in ("Conferma", "Mostra", "Utente", "Chiudi"):
        w.check(wanted in texts, "la lista dei movimenti senza «%s»: %r" % (wanted, texts))
    w.check(any(x["form"] == "GenericDisp" for x in s["windows"]),
            "la situazione utente senza la scheda dell'utente sopra")
    w.screenshot("situazione utente")
    w.click_button(r"^SITUAZIONE UTENTE", "Mostra")
    # The movement in the record window; the list waits hidden.
    s = w.wait_until("la scheda del movimento", lambda s: the_list(w, s) is None and any(
        x["form"] == "RecGrid" and x["caption"].startswith("SITUAZIONE UTENTE")
        for x in w.windows(s)))
    w.screenshot("scheda del movimento")
    record = [x for x in w.windows(s) if x["form"] == "RecGrid"][0]
    closer = [b for b in record.get("buttons", []) if b["text"] == "Chiudi" and b["enabled"]]
    w.check(closer, "la scheda del movimento senza «Chiudi»")
    w.click(closer[0]["x"], closer[0]["y"])
    w.wait_until("la lista di nuovo", lambda s: the_list(w, s) is not None and not any(
        x["form"] == "RecGrid" for x in w.windows(s)))
    w.screenshot("situazione utente di nuovo")
    # "Utente": the patron of the movement in the record window, and back.
    w.click_button(r"^SITUAZIONE UTENTE", "Utente")
    s = w.wait_until("la scheda dell'utente", lambda s: the_list(w, s) is None and any(
        x["form"] == "RecGrid" for x in w.windows(s)))
    w.screenshot("scheda dell'utente")
    record = [x for x in w.windows(s) if x["form"] == "RecGrid"][0]
    closer = [b for b in record.get("buttons", []) if b["text"] == "Chiudi" and b["enabled"]]
    w.check(closer, "la scheda dell'utente senza «Chiudi»")
    w.click(closer[0]["x"], closer[0]["y"])
    w.wait_until("la lista dopo la scheda dell'utente", lambda s: the_list(w, s) is not None
                 and not any(x["form"] == "RecGrid" for x in w.windows(s)))
    w.click_button(r"^SITUAZIONE UTENTE", "Chiudi")
    # Back to the loan at the copy's step, the list gone.
    wait_desk(w, "il banco di nuovo al suo passo", lambda d: d["enabled"])
    w.wait_until("la lista chiusa", lambda s: the_list(w, s) is None and not s["modal"])
    w.screenshot("banco dopo la situazione utente")
    rows = w.query("SELECT M_FLAG, M_CODICE FROM Q_MOVIM")
    w.check(rows == [("4", CARD)], "la situazione utente ha scritto: %r" % rows)
    close_desk(w, "Consegna diretta", "la situazione utente")


def renew(w, before):
    w.step("rinnovo del prestito dalla copia")
    open_desk(w, "Rinnovi")
    w.type(COPY)
    enter_after_copy(w)
    wait_desk(w, "la scheda del rinnovo",
              lambda d: any(b["text"] == "Rinnova [F4]" for b in d["buttons"]))
    w.screenshot("rinnovo")
    w.key("F4")
    # The days of the renewal as offered; no block on further renewals; no reprint.
    answer_all(w, "rinnovo", (r"^OK$", r"^No$"),
               until=lambda s: any(x["form"] == "QList" for x in s["windows"]))
    # The desk goes back to the copy's movements: Esc leaves the list.
    w.wait_until("la lista dei movimenti dopo il rinnovo", lambda s: any(
        x["form"] == "QList" for x in s["windows"]))
    w.screenshot("movimenti dopo il rinnovo")
    w.key("Escape")
    wait_desk(w, "il banco pronto dopo il rinnovo", lambda d: d["enabled"])
    rows = w.query("SELECT M_FLAG, M_RINNO, M_DATARES FROM Q_MOVIM WHERE M_NINVENT = ?", (COPY,))
    w.screenshot("rinnovato")
    w.check(len(rows) == 1 and rows[0][0] == "4" and rows[0][1] not in (None, "", 0, "0", "N"),
            "il rinnovo non è registrato: %r" % rows)
    close_desk(w, "Rinnovi", "il rinnovo")


def take_back(w):
    w.step("restituzione dalla copia")
    open_desk(w, "Restituzione")
    w.type(COPY)
    enter_after_copy(w)
    # One loan of the copy: the desk goes straight to its slip.
    wait_desk(w, "la scheda della restituzione",
              lambda d: any(b["text"] == "Reso [F7]" for b in d["buttons"]))
    w.screenshot("restituzione")
    w.key("F7")
    before = len(printed(w, "etichette"))
    answer_all(w, "restituzione", (r"^OK$", r"^S[iì]$"), until=lambda s: (
        desk_window(w, s) is not None and at_first_step(desk_window(w, s))))
    wait_desk(w, "il banco pronto dopo la restituzione", lambda d: d["enabled"])
    w.check(len(printed(w, "etichette")) == before + 1,
            "la restituzione non ha stampato l'etichetta")
    rows = movement(w)
    w.check(len(rows) == 1 and rows[0][0] == "0", "la restituzione non è registrata: %r" % rows)
    w.screenshot("restituito")
    close_desk(w, "Restituzione", "la restituzione")


def label_dialog(w):
    w.step("stampa etichette dal menu dei prestiti")
    before = len(printed(w, "etichette"))
    w.bar("Prestito")
    w.bar("Stampa etichette")
    w.wait_until("la finestra «Stampa etichette» attiva", lambda s: (
        w.find_window(r"^Stampa etichette$", s) or {}).get("active"))
    w.type("1")
    w.screenshot("stampa etichette")
    w.click_button(r"^Stampa etichette$", "Conferma")
    w.wait_until("l'etichetta stampata dal menu",
                 lambda s: len(printed(w, "etichette")) == before + 1 and not s["hourglass"])
    labels = printed(w, "etichette")
    w.check(COPY.encode() in labels[-1], "l'etichetta del menu non ha l'inventario: %r" % labels[-1])
    w.click_button(r"^Stampa etichette$", "Annulla")
    w.wait_no_window(r"^Stampa etichette$")
    w.wait_idle("la stampa delle etichette")


def main(w):
    w.step("avvio su una cartella nuova")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.screenshot("avvio")
    before = lend(w)
    enquiry(w)
    by_name(w)
    refused(w)
    renew(w, before)
    take_back(w)
    label_dialog(w)
    w.step("Uscita, confermata: il programma finisce")
    w.bar("Uscita")
    w.answer_box(r"^S[iì]$", "uscita")
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")


if __name__ == "__main__":
    walk.run("banco-prestiti", main)
