"""The record window as a librarian meets it on the demo (a database that
lends): its "File" menu is hidden; Alt+G, the access key of both
"Collegamenti" and the button "Merge", opens the menu and changes nothing
in the record being typed; a find that matches nothing says so in the
status line; the window keeps its size and its buttons after a maximised
list closes; "Blocca stazione" from its "Informazioni" locks the station,
which only the demo's staff card and its password open again."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

CARD = "^Scheda catalografica$"
STAFF_CARD = "00000004"
STAFF_PASSWORD = "ABCD"


def record_window(w):
    return w.find_window(CARD)


def controls_inside(w, win):
    """Every button of the window lies inside it."""
    left, top = win["screenX"], win["screenY"]
    for b in win["buttons"]:
        w.check(left <= b["x"] <= left + win["width"] and top <= b["y"] <= top + win["height"],
                "il pulsante «%s» è fuori dalla finestra %r" % (b["text"], win))


def open_card(w):
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window(CARD)
    return w.wait_idle("la scheda catalografica")


def menus_and_access_keys(w):
    w.step("la scheda: niente «File» dove si presta, Alt+G apre «Collegamenti»")
    s = open_card(w)
    titles = [m["text"] for m in record_window(w)["menus"]]
    w.check("File" not in titles, "il menu «File» si vede con i prestiti: %r" % titles)
    w.check("Informazioni" in titles, "manca «Informazioni»: %r" % titles)
    # The demo holds the shipped archive's titles: the walk counts its own.
    shipped = w.query("SELECT COUNT(*) FROM CATALOGO")[0][0]
    w.key("alt+n")
    w.wait_idle("Nuovo")
    w.type("Prova dei tasti")
    links = [m for m in record_window(w)["menus"] if m["text"] == "Collegamenti"][0]
    before = len(w.windows())
    w.key("alt+g")
    # While a record is typed "Collegamenti" is greyed: the key then does
    # nothing at all; enabled, it opens the menu.
    s = w.wait_idle("Alt+G")
    w.screenshot("alt g")
    w.check(not s["modal"], "Alt+G ha aperto una finestra invece del menu")
    w.check(len(w.windows(s)) == before, "Alt+G ha aperto una finestra: %r"
            % [x["caption"] for x in w.windows(s)])
    w.check(bool(s["menu"]) == links["enabled"], "Alt+G e il menu «Collegamenti» (%s): %r"
            % ("attivo" if links["enabled"] else "grigio", s["menu"]))
    if s["menu"]:
        w.key("Escape")
        w.wait_until("il menu chiuso", lambda s: not s["menu"], 5)
    w.check(w.query("SELECT COUNT(*) FROM CATALOGO")[0][0] == shipped, "qualcosa è stato salvato")
    # Saved, the record is the one typed: nothing was copied over it.
    w.key("Return", "F2")
    w.wait_until("il record salvato",
                 lambda s: w.query("SELECT COUNT(*) FROM CATALOGO")[0][0] == shipped + 1
                 or s["modal"])
    w.wait_idle("il salvataggio")
    rows = w.query("SELECT TITOLO, AUTORE, ANNO FROM CATALOGO WHERE TITOLO = 'Prova dei tasti'")
    w.check(rows == [("Prova dei tasti", None, None)] or
            (len(rows) == 1 and rows[0][0] == "Prova dei tasti" and not rows[0][1] and not rows[0][2]),
            "il record salvato non è quello scritto: %r" % rows)


def find_without_match(w):
    w.step("Trova (F3) senza corrispondenza: lo dice la riga di stato")
    w.key("F3")
    w.wait_window("^Posizionamento$")
    w.type("xyz")
    w.key("Return")
    w.wait_no_window("^Posizionamento$")
    s = w.wait_idle("la ricerca di xyz")
    labels = record_window(w)["labels"]
    w.check(any("xyz" in t and "corrisponde" in t for t in labels),
            "la riga di stato non dice che xyz non c'è: %r" % labels)
    w.screenshot("trova xyz")


def size_after_a_maximised_list(w):
    w.step("un elenco ingrandito e chiuso: la scheda resta intera")
    before = record_window(w)
    controls_inside(w, before)
    w.bar("Elenchi")
    w.bar("Elenco del catalogo")
    w.wait_window("^Elenco del catalogo$", mdi=True)
    w.wait_idle("l'elenco del catalogo")
    w.click_button("^Elenco del catalogo$", "Chiudi")
    w.wait_no_window("^Elenco del catalogo$")
    w.wait_idle("la chiusura dell'elenco")
    # Back to the card through its option, which shows the open window.
    open_card(w)
    w.screenshot("scheda dopo l'elenco")
    after = record_window(w)
    w.check(after is not None, "la scheda non c'è più")
    w.check(after["width"] >= before["width"] - 2 and after["height"] >= before["height"] - 2,
            "la scheda si è rimpicciolita: %r -> %r" % (
                (before["width"], before["height"]), (after["width"], after["height"])))
    controls_inside(w, after)


def lock_and_unlock(w):
    w.step("Blocca stazione dalla scheda: solo la tessera del personale la riapre")
    w.menu(CARD, "Informazioni", "Blocca stazione")
    w.wait_window("^IDENTIFICAZIONE$")
    w.screenshot("stazione bloccata")
    w.type("00000001")
    w.key("Return")
    # A patron who is not staff is refused, and the lock asks again.
    s = w.wait_until("il rifiuto della tessera", lambda s: any(
        "PERSONALE" in t for x in w.windows(s) for t in x.get("labels", [])))
    box = [x for x in w.windows(s) if any("PERSONALE" in t for t in x.get("labels", []))][0]
    ok = [b for b in box["buttons"] if b["text"] == "OK"][0]
    w.click(ok["x"], ok["y"])
    w.wait_until("il rifiuto chiuso", lambda s: not any(
        "PERSONALE" in t for x in w.windows(s) for t in x.get("labels", [])))
    w.wait_window("^IDENTIFICAZIONE$")
    w.type(STAFF_CARD)
    w.key("Return")
    w.wait_window("^RICHIESTA PASSWORD$")
    w.type(STAFF_PASSWORD)
    w.key("Return")
    w.wait_no_window("^(IDENTIFICAZIONE|RICHIESTA PASSWORD)$")
    s = w.wait_idle("lo sblocco")
    w.check(not s["modal"], "dopo lo sblocco resta una finestra")
    w.check(record_window(w) is not None, "la scheda non c'è più dopo lo sblocco")
    w.screenshot("stazione sbloccata")


def main(w):
    w.step("avvio sul catalogo dimostrativo")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    menus_and_access_keys(w)
    find_without_match(w)
    size_after_a_maximised_list(w)
    lock_and_unlock(w)
    w.bar("Uscita")
    w.answer_box(r"^S[iì]$")
    w.check(w.program_ended(15), "il programma non è terminato dopo «Uscita»")


if __name__ == "__main__":
    walk.run("scheda", main)
