"""A login cancelled while a record is being added: the record window, still
in add mode with what was typed, is in front again and takes the keys; the
record is then saved."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402


def front_record_window(w, s):
    card = w.find_window("^Scheda catalografica$", s, mdi=True)
    return card is not None and card["active"] and card["enabled"]


def main(w):
    w.step("una scheda nuova a metà")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Archivi")
    w.bar("Scheda catalografica")
    w.wait_window("^Scheda catalografica$")
    w.wait_idle("la scheda catalografica")
    w.key("alt+n")
    w.wait_idle("Nuovo")
    w.type("Un login a meta")
    w.key("Return")

    w.step("Login, annullato")
    w.bar("Login")
    w.wait_window("^LOGIN$")
    w.key("Escape")
    w.wait_no_window("^LOGIN$")
    w.wait_until("la scheda di nuovo davanti", lambda s: w.idle(s) and front_record_window(w, s))
    w.screenshot("dopo il login annullato")

    w.step("la scheda prende i tasti e salva")
    w.key("F2")
    # The demo holds the shipped archive's titles: the new one is the one more.
    w.wait_until("il libro salvato", lambda s: w.query(
        "SELECT COUNT(*) FROM CATALOGO WHERE TITOLO LIKE '%login a meta%'")[0][0] == 1
        or s["modal"])
    w.wait_idle("il salvataggio")
    titles = w.query("SELECT TITOLO FROM CATALOGO WHERE TITOLO LIKE '%login a meta%'")
    w.check(len(titles) == 1, "salvato: %r" % titles)


if __name__ == "__main__":
    walk.run("login-annullato", main)
