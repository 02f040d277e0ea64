"""The maintenance console through the real program: refused to the
station's default profile, opened after the login of the maintenance
profile, a safety copy of the demo catalogue made from it, a check of the
shelf-mark ranges that takes the catalogue for itself, and the program
back on the catalogue when the console closes."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402

CONSOLE = "^(Manutenzione Db|Salvataggio Database)"


def answer(w, text, timeout=20):
    """Presses the button captioned text of the message box that is up."""
    found = {}

    def has(s):
        if not s["modal"]:
            return False
        for win in w.windows(s):
            if win["caption"].startswith("Manutenzione Db") or win["mdi"]:
                continue
            for b in win.get("buttons", []):
                if b["text"] == text and b["enabled"]:
                    found["b"] = b
                    return True
        return False

    s = w.wait_until("il pulsante «%s» di un messaggio" % text, has, timeout)
    said = [x.get("labels") for x in w.windows(s) if x["form"] == "MsgForm"]
    w.click(found["b"]["x"], found["b"]["y"])
    # Answered: that box goes before the next question is looked for ("Uscita"
    # ends the program with it).
    deadline = time.time() + timeout
    while said and w.program.poll() is None:
        now = w.state()
        if now and [x.get("labels") for x in w.windows(now) if x["form"] == "MsgForm"] != said:
            return
        if time.time() > deadline:
            w.fail("il messaggio con «%s» non si chiude" % text)
        time.sleep(0.02)


def main(w):
    w.step("la manutenzione al profilo della stazione: rifiutata")
    w.start_program()
    w.wait_idle("l'avvio", 60)
    w.bar("Manutenzione")
    answer(w, "OK")
    w.wait_idle("il rifiuto")
    w.check(w.find_window(CONSOLE) is None, "la console non si apre senza il profilo")

    w.step("il login del profilo di manutenzione")
    w.bar("Login")
    w.wait_window("^LOGIN$", active=True)
    w.type("manutenzione")
    w.key("Return")
    w.wait_until("la password", lambda s: s["modal"])
    w.type("manut62")
    w.key("Return")
    w.wait_idle("il login")

    w.step("la console di manutenzione")
    w.bar("Manutenzione")
    w.wait_window("^Manutenzione Db$")
    w.button("^Manutenzione Db$", "Salvataggio Database")
    console = w.find_window("^Manutenzione Db$")
    greyed = [b["text"] for b in console["buttons"] if not b["enabled"]]
    w.check("Scarico aggiornamenti" in greyed, "senza giornale gli aggiornamenti sono grigi: %r" % greyed)
    w.screenshot("la console")

    w.step("una copia di salvataggio")
    w.click_button("^Manutenzione Db$", "Salvataggio Database")
    answer(w, "No")   # "Vuoi impostare l'avvio automatico?"
    answer(w, "No")   # "Eseguo copia locale?"
    answer(w, "Sì")   # the confirmation
    backup = os.path.join(os.path.dirname(w.database()), "CATALOGO_BAK.MDB")
    # "Copia di salvataggio effettuata.": the path as the file system has it.
    s = w.wait_until("il messaggio della copia", lambda s: any(
        "Destinazione copia" in t for x in w.windows(s) for t in x.get("labels", [])))
    said = " ".join(t for x in w.windows(s) for t in x.get("labels", []))
    w.check(backup in said, "il messaggio non nomina %s: %r" % (backup, said))
    w.screenshot("messaggio della copia")
    answer(w, "OK")
    w.wait_window("^Manutenzione Db$")
    w.screenshot("copia fatta")
    w.check(os.path.exists(backup), "la copia %s" % backup)
    titles = w.query("SELECT COUNT(*) FROM LINGUE")[0][0]
    copied = w.query("SELECT COUNT(*) FROM LINGUE", name="CATALOGO_BAK.MDB")[0][0]
    w.check(titles == copied, "la copia ha le stesse righe: %r %r" % (titles, copied))

    w.step("una verifica delle segnature: il catalogo tutto per sé")
    w.click_button("^Manutenzione Db$", "Altre funzioni")
    w.button("^Manutenzione Db$", "Verifica segnature")
    w.click_button("^Manutenzione Db$", "Verifica segnature")
    answer(w, "No")   # "Vuoi impostare l'avvio automatico?"
    answer(w, "No")   # "Vuoi eseguire la copia adesso?"
    w.wait_until("il messaggio di chiusura", lambda s: s["modal"])
    w.screenshot("verifica conclusa")
    answer(w, "OK")   # "Elaborazione conclusa"
    w.wait_window("^Manutenzione Db$")
    w.click_button("^Manutenzione Db$", "Indietro")
    w.button("^Manutenzione Db$", "Salvataggio Database")

    w.step("chiusa la console, di nuovo il catalogo")
    w.click_button("^Manutenzione Db$", "Chiudi")
    w.wait_no_window(CONSOLE)
    w.wait_idle("la chiusura della console")
    w.screenshot("di nuovo il programma")
    w.bar("Uscita")
    answer(w, "Sì")
    w.check(w.program_ended(20), "il programma termina")


if __name__ == "__main__":
    walk.run("manutenzione", main)
