"""An outside Python program drives the loans component on the demo
catalogue, as a client installed beside the program would: it registers
the library, creates `Loans` by its ProgID and checks every answer against
the rows of the database.

    python_client.py <case> <liblendwork.so> <libwaitobj.so> <lendwork_demo> <shots folder>
"""

import ctypes
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lendwork_client as lw  # noqa: E402


class Failure(AssertionError):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def equal(got, wanted, what):
    if got != wanted:
        raise Failure("%s: %r, atteso %r" % (what, got, wanted))


def raises(what, code, number, call, *args):
    """The call fails with an automation error of that code and number."""
    try:
        call(*args)
    except lw.AutomationError as e:
        if code is not None and e.code != code:
            raise Failure("%s: codice %s (%s)" % (what, hex(e.code & 0xFFFFFFFF), e))
        if number is not None and e.number != number:
            raise Failure("%s: errore %d (%s)" % (what, e.number, e))
        return e
    raise Failure(what + ": nessun errore")


class Demo:
    """A program folder with the demo catalogue and a Windows folder of its own."""

    def __init__(self, demo_tool, work=None):
        self.work = work or tempfile.mkdtemp(prefix="lendwork-", dir=os.environ.get("KORA_TEST_TMP"))
        self.home = os.path.join(self.work, "home")
        self.windir = os.path.join(self.work, "windows")
        for d in (self.home, self.windir, os.path.join(self.work, "tmp")):
            os.makedirs(d, exist_ok=True)
        os.environ["KORA62_HOME"] = self.home
        os.environ["KORA62_WINDIR"] = self.windir
        os.environ["TMPDIR"] = os.path.join(self.work, "tmp")
        if work is None:
            subprocess.run([demo_tool, self.home], check=True)
        self.mdb = os.path.join(self.home, "CATALOGO.MDB")

    def rows(self, sql, *params):
        db = sqlite3.connect(self.mdb, timeout=30)
        db.create_collation("JETTEXT", lambda a, b: (a.upper() > b.upper()) - (a.upper() < b.upper()))
        try:
            return db.execute(sql, params).fetchall()
        finally:
            db.close()

    def execute(self, sql, *params):
        db = sqlite3.connect(self.mdb, timeout=30)
        db.create_collation("JETTEXT", lambda a, b: (a.upper() > b.upper()) - (a.upper() < b.upper()))
        try:
            db.execute(sql, params)
            db.commit()
        finally:
            db.close()

    def movements(self, inv):
        return self.rows("SELECT UNK, M_FLAG, M_CODICE FROM Q_MOVIM WHERE M_NINVENT=? ORDER BY UNK",
                         inv)

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


def request(loans, patron, password, option, title, coll, inv):
    """A patron's request with every check of the engine, as a self-service
    station runs them; the handle and the first answer that is not OK."""
    h = loans.call("InitLoans")
    loans.call("ClearLoans", h)
    loans.let("LoanOption", h, option)
    answer = loans.call("TestUteCod", h, patron, password)
    if lw.param(answer, "ACTION") != "OK":
        return h, answer
    loans.let("DatiRic", h, "#COD#%s#TIPO#2#NAT#M#TIT#%s#COLL#%s#INV#%s#\r\n" %
              (patron, title, coll, inv))
    answer, out = loans.invoke("TestSegna", lw.METHOD, h, coll, inv, False)
    equal(out[0], h, "la maniglia torna uguale")
    for member in ("TestDatiRic", "TestDispo"):
        if lw.param(answer, "ACTION") != "OK":
            return h, answer
        answer = loans.call(member, h)
    if lw.param(answer, "ACTION") != "OK":
        return h, answer
    answer, _ = loans.invoke("TestMaxNumRic", lw.METHOD, h, False, 0)
    return h, answer


def start(lib, waitobj):
    equal(lw.register(waitobj), 0, "registrazione di WaitObj.Wait")
    equal(lw.register(lib), 0, "registrazione del componente")
    entry = lw.registration_entry("LENDWORK.LOANS")
    equal(os.path.realpath(entry["library"]), os.path.realpath(lib), "libreria registrata")
    return lw.Component()


def case_loan_return_reservation(lib, waitobj, demo_tool, shots):
    demo = Demo(demo_tool)
    component = start(lib, waitobj)
    loans = component.create()
    loans.call("OpenDatabase", demo.mdb)

    # A loan: the movement in loan, the due date the answer tells, the totals.
    h, answer = request(loans, "00000001", "rosa", "LOAN2", "Guida alla biblioteca", "A.1.1",
                        "INV000001")
    equal(lw.param(answer, "ACTION"), "OK", "controlli del prestito")
    lent = loans.call("CommitRequest", h, 6)
    equal(lw.param(lent, "ACTION"), "OK", "prestito")
    rows = demo.movements("INV000001")
    equal([(r[1], r[2]) for r in rows], [("4", "00000001")], "movimento del prestito")
    unk = rows[0][0]
    due = demo.rows("SELECT strftime('%d/%m/%Y', julianday('1899-12-30') + M_DATARES) "
                    "FROM Q_MOVIM WHERE UNK=?", unk)[0][0]
    check("Restituire il " + due in lw.param(lent, "MSG"), "scadenza nel messaggio: " + lent)
    equal(demo.rows("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'")[0][0], 1,
          "prestiti dell'utente")
    equal(loans.call("ReadMovim", h, unk).split("#")[0], "OK", "lettura del movimento")

    # The copy is out: a second patron's request waits for it, a direct
    # loan to a third is refused and writes nothing.
    w, answer = request(loans, "00000004", "abcd", "LOAN1", "Guida alla biblioteca", "A.1.1",
                        "INV000001")
    equal(lw.param(answer, "ACTION"), "OK", "controlli della richiesta")
    waiting = loans.call("CommitRequest", w, 6)
    equal(lw.param(waiting, "ACTION"), "OK", "richiesta in attesa")
    rows = demo.movements("INV000001")
    equal([(r[1], r[2]) for r in rows], [("4", "00000001"), ("2", "00000004")],
          "richiesta registrata")
    request_unk = rows[1][0]
    x = loans.call("InitLoans")
    loans.let("LoanOption", x, "LOAN2")
    loans.call("TestUteCod", x, "00000001", "rosa")
    loans.let("DatiRic", x, "#COD#00000001#TIPO#2#NAT#M#TIT#Guida alla biblioteca#COLL#A.1.1"
                            "#INV#INV000001#\r\n")
    refused = loans.call("CommitRequest", x, 6)
    equal(lw.param(refused, "ACTION"), "STOP", "secondo prestito della copia")
    equal(len(demo.movements("INV000001")), 2, "nessuna riga per il prestito rifiutato")

    # The return: the movement back, the patron's count down.
    equal(loans.call("ReadMovim", h, unk).split("#")[0], "OK", "movimento da restituire")
    back = loans.call("MovOpera", h, 2, unk)
    equal(lw.param(back, "ACTION"), "OK", "restituzione")
    equal(demo.rows("SELECT M_FLAG FROM Q_MOVIM WHERE UNK=?", unk)[0][0], "0", "copia rientrata")

    # The waiting request is delivered now: the desk gives the copy's inventory.
    d = loans.call("InitLoans")
    loans.call("TestUteCod", d, "00000004", "abcd")
    equal(lw.param(loans.call("ReadMovim", d, request_unk), "ACTION"), "ASKINV", "inventario chiesto")
    loans.let("Vars", d, "INV", "INV000001")
    delivered = loans.call("MovOpera", d, 1, request_unk)
    equal(lw.param(delivered, "ACTION"), "OK", "consegna della richiesta: " + delivered)
    equal(demo.rows("SELECT M_FLAG FROM Q_MOVIM WHERE UNK=?", request_unk)[0][0], "4",
          "richiesta consegnata in prestito")

    # A context ends: its handle is given back empty, and the old text
    # names a fresh context.
    _, out = loans.invoke("EndLoans", lw.METHOD, h)
    equal(out[0], "", "maniglia dopo EndLoans")
    equal(loans.get("LoanOption", h), "", "il vecchio testo fa un contesto nuovo")
    raises("banco senza operazione", lw.E_EXCEPTION, 32000, loans.call, "LoanShow", h)
    number, description, source = loans.invoke("LastError", lw.METHOD, 0, "", "")[1]
    equal(number, 32000, "errore salvato")
    check("LOANOPTION" in description.upper(), "testo dell'errore salvato: " + description)
    equal(source, "LoanShow", "origine dell'errore salvato")

    # Test answers without a box: nobody would close it.
    loans.call("Test")
    loans.call("ShutDown")
    equal(loans.release(), 0, "ultimo riferimento")
    check(component.can_unload(), "libreria scaricabile senza oggetti")
    component.lib.DllUnregisterServer.restype = ctypes.c_int32
    equal(component.lib.DllUnregisterServer(), 0, "cancellazione della registrazione")
    equal(lw.registration_entry(lw.PROGID), {}, "ProgID cancellato")
    raises("ProgID non registrato", lw.E_CLASSNOTAVAILABLE, 429, lw.Component)
    demo.remove()


def case_shared_state(lib, waitobj, demo_tool, shots):
    """Several objects of one process share one database: one object's
    shutdown leaves it to the others, the last one closes it."""
    demo = Demo(demo_tool)
    component = start(lib, waitobj)
    owner = component.create()
    other = component.create()
    owner.call("OpenDatabase", demo.mdb)
    other.call("OpenDatabase", "")
    owner.call("ShutDown")
    h, answer = request(other, "00000001", "rosa", "LOAN2", "Guida alla biblioteca", "A.1.1",
                        "INV000001")
    equal(lw.param(answer, "ACTION"), "OK", "controlli dopo la chiusura del proprietario")
    equal(lw.param(other.call("CommitRequest", h, 6), "ACTION"), "OK",
          "prestito dopo la chiusura del proprietario")
    equal([r[1] for r in demo.movements("INV000001")], ["4"], "movimento del prestito")
    check(not component.can_unload(), "oggetti ancora vivi")
    owner.release()
    other.release()
    check(component.can_unload(), "libreria scaricabile")
    # Everything released: a new object opens the database afresh.
    again = component.create()
    raises("senza database", lw.E_EXCEPTION, 32000, again.call, "InitLoans")
    again.call("OpenDatabase", demo.mdb)
    check(again.call("InitLoans"), "contesto dopo la riapertura")
    again.release()
    demo.remove()


def lender(lib, work, name, copies):
    """One lending station in a process of its own: every copy it can."""
    demo = Demo(None, work)
    component = lw.Component()
    loans = component.create()
    loans.call("OpenDatabase", demo.mdb)
    patron, password = name.split(":")
    ready = os.path.join(work, "go")
    while not os.path.exists(ready):
        time.sleep(0.01)
    lent = []
    for inv, coll in copies:
        try:
            h, answer = request(loans, patron, password, "LOAN2", "Opera " + inv, coll, inv)
            if lw.param(answer, "ACTION") == "OK":
                if lw.param(loans.call("CommitRequest", h, 6), "ACTION") == "OK":
                    lent.append(inv)
            loans.call("EndLoans", h)
        except lw.AutomationError as e:
            # A busy database is an answer, never a crash.
            print("%s %s: %s" % (name, inv, e))
    loans.release()
    print("LENT " + " ".join(lent))


def case_two_lenders(lib, waitobj, demo_tool, shots):
    demo = Demo(demo_tool)
    start(lib, waitobj)
    shared = [("INV0000%02d" % n, "A.1.%d" % n) for n in (21, 22)]
    own = {"00000001:rosa": [("INV000031", "A.1.31")], "00000004:abcd": [("INV000032", "A.1.32")]}
    procs = []
    for name, copies in own.items():
        order = shared + copies if name.startswith("00000001") else list(reversed(shared)) + copies
        arg = ",".join(i + "/" + c for i, c in order)
        procs.append(subprocess.Popen([sys.executable, __file__, "lender", lib, demo.work, name,
                                       arg], stdout=subprocess.PIPE, text=True))
    time.sleep(1.0)
    open(os.path.join(demo.work, "go"), "w").close()
    lent = {}
    for name, p in zip(own, procs):
        out, _ = p.communicate(timeout=240)
        equal(p.returncode, 0, "processo di " + name + "\n" + out)
        lines = [l for l in out.splitlines() if l.startswith("LENT")]
        lent[name] = lines[-1].split()[1:] if lines else []
    for name, copies in own.items():
        check(copies[0][0] in lent[name], "%s presta la sua copia: %r" % (name, lent))
    for inv, _ in shared + own["00000001:rosa"] + own["00000004:abcd"]:
        out = [r for r in demo.movements(inv) if r[1] == "4"]
        check(len(out) <= 1, "%s prestato due volte: %r" % (inv, out))
        winners = [n for n in lent if inv in lent[n]]
        check(len(winners) <= 1, "%s dato a due: %r" % (inv, winners))
        equal(len(out), len(winners), "righe in prestito di " + inv)
    demo.remove()


def case_bad_calls(lib, waitobj, demo_tool, shots):
    demo = Demo(demo_tool)
    # Without the wait window the object cannot be made.
    equal(lw.register(lib), 0, "registrazione del componente")
    component = lw.Component()
    raises("senza WaitObj.Wait", lw.E_FAIL, 429, component.create)
    check(component.can_unload(), "nessun oggetto fatto")
    component = start(lib, waitobj)
    factory = ctypes.c_void_p()
    equal(component.lib.DllGetClassObject(b"{00000000-1111-2222-3333-444444444444}",
                                          lw.IID_CLASSFACTORY, ctypes.byref(factory)),
          lw.E_CLASSNOTAVAILABLE, "classe sconosciuta")
    loans = component.create()
    e = raises("database non aperto", lw.E_EXCEPTION, 32000, loans.call, "InitLoans")
    check("NOME NON INDICATO" in e.description.upper(), "testo dell'errore: %s" % e)
    e = raises("database inesistente", lw.E_EXCEPTION, None, loans.call, "OpenDatabase",
               os.path.join(demo.home, "NONCE.MDB"))
    check(e.number != 0 and e.description, "errore del database inesistente: %s" % e)
    loans.call("OpenDatabase", demo.mdb)
    h = loans.call("InitLoans")
    raises("membro sconosciuto", lw.E_MEMBERNOTFOUND, 438, loans.call, "Presta", h)
    raises("tipo di argomento", lw.E_TYPEMISMATCH, 13, loans.call, "CommitRequest", h, "sei")
    raises("oggetto per testo", lw.E_TYPEMISMATCH, 13, loans.call, "ReadMovim", h, lw.Nothing)
    raises("argomenti mancanti", lw.E_BADPARAMCOUNT, 450, loans.call, "CommitRequest", h)
    raises("argomenti in piu", lw.E_BADPARAMCOUNT, 450, loans.call, "ShutDown", 1)
    # The contexts are each object's own: the same text names two of them.
    other = component.create()
    other.call("OpenDatabase", "")
    loans.let("LoanOption", h, "LOAN2")
    equal(other.get("LoanOption", h), "", "contesto di un altro oggetto")
    equal(loans.get("LoanOption", h), "LOAN2", "contesto del primo oggetto")
    foreign = ctypes.create_string_buffer(64)
    try:
        loans.invoke_on(ctypes.addressof(foreign), "InitLoans", lw.METHOD)
        raise Failure("oggetto estraneo accettato")
    except lw.AutomationError as e:
        equal(e.code, lw.E_POINTER, "oggetto estraneo")
    # Calls come from the thread that made the object; another is refused.
    import threading
    seen = []

    def from_thread():
        try:
            loans.call("InitLoans")
        except lw.AutomationError as error:
            seen.append(error.code)

    t = threading.Thread(target=from_thread)
    t.start()
    t.join()
    equal(seen, [lw.E_WRONG_THREAD], "chiamata da un altro thread")
    # The object still works after every refusal.
    check(loans.call("InitLoans"), "oggetto ancora utilizzabile")
    loans.release()
    raises("chiamata dopo il rilascio", lw.E_DISCONNECTED, 91, loans.call, "InitLoans")
    equal(loans.release(), 0, "secondo rilascio")
    other.release()
    check(component.can_unload(), "nessun oggetto vivo")
    demo.remove()


def case_desk_windows(lib, waitobj, demo_tool, shots):
    """The desk windows a client asks for, on the offscreen platform: each
    saves its picture once up and closes (the component's test seam)."""
    demo = Demo(demo_tool)
    # The component works in the program folder: the folder is named in full.
    shots = os.path.abspath(shots)
    os.makedirs(shots, exist_ok=True)
    os.environ["KORA_LENDWORK_SHOTS"] = shots
    component = start(lib, waitobj)
    loans = component.create()
    loans.call("OpenDatabase", demo.mdb)
    for option in ("LOAN8", "LOAN3"):
        picture = os.path.join(shots, "lendwork_desk_%s.png" % option)
        if os.path.exists(picture):
            os.remove(picture)
        h = loans.call("InitLoans")
        answer, out = loans.invoke("LoanShow", lw.METHOD, h, option, lw.Missing)
        equal(answer, 0, "banco " + option)
        check(os.path.getsize(picture) > 1000, "immagine del banco " + option)
    picture = os.path.join(shots, "lendwork_desk_LOAN0.png")
    answer, _ = loans.invoke("LoanExecute", lw.METHOD, "", "#COD#00000001#", 0)
    equal(answer, 0, "banco delle richieste")
    check(os.path.getsize(picture) > 1000, "immagine del banco delle richieste")
    # The desk's context ends with the window: EndLoans no longer knows it.
    _, out = loans.invoke("EndLoans", lw.METHOD, h)
    equal(out[0], h, "contesto del banco chiuso")
    loans.release()
    demo.remove()


def header_members(lib):
    """The member table of the header installed beside the library:
    (slot, member, kind) in the order it gives them."""
    header = os.path.join(os.path.dirname(lib), "lendwork.h")
    check(os.path.exists(header), "lendwork.h accanto alla libreria")
    kinds = {"method": lw.METHOD, "get": lw.GET, "let": lw.LET, "set": lw.SET}
    rows = []
    with open(header, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^ \*\s+(\d+) (\w+)\s+(method|get|let|set)\b", line)
            if m:
                rows.append((int(m.group(1)), m.group(2), kinds[m.group(3)]))
    return rows


def case_outside_calls(lib, waitobj, demo_tool, shots):
    """What an outside program relies on: its own names for its contexts,
    a patron known by the card alone, a slip to a serial port that goes
    nowhere quietly, clear answers after opening with the parameters alone,
    totals that never wrap, no clear password in the demo, and a header
    that names every member."""
    demo = Demo(demo_tool)
    ports = os.path.join(demo.work, "porte")
    os.makedirs(ports)
    for port in ("COM1", "COM2", "COM3", "LPT1"):
        os.environ["KORA_" + port] = os.path.join(ports, port)
        open(os.environ["KORA_" + port], "w").close()

    # The demo ships no password in clear: its definition text and its
    # patrons hold the engine's salted hashes.
    with open(os.path.join(demo.home, "CATALOGO.Fld"), encoding="cp1252") as f:
        shipped = [l.strip().split(",", 1)[1] for l in f if l.strip().startswith("U_PASS,")]
    check(shipped, "password nel testo di definizione")
    for value in shipped + [r[0] for r in demo.rows("SELECT U_PASS FROM Q_UTENTI") if r[0]]:
        check(value.startswith("$PBKDF2$"), "password in chiaro: " + value)

    # Prints go to the ports, not into print files.
    general = demo.rows("SELECT Value FROM MSysProperties WHERE Name='General1'")[0][0]
    demo.execute("UPDATE MSysProperties SET Value=? WHERE Name='General1'",
                 general.replace("/QPRINT=S", ""))

    component = start(lib, waitobj)

    # Every member the header names answers by that name and kind: too many
    # arguments is a wrong count (450), never an unknown member (438).
    members = header_members(lib)
    equal([m[0] for m in members], list(range(1, 64)), "posizioni della tabella dei membri")
    probe = component.create()
    for slot, member, kind in members:
        raises("%d %s" % (slot, member), lw.E_BADPARAMCOUNT, 450, probe.invoke, member, kind,
               *(["x"] * 12))
    probe.release()

    # Opened with the parameters alone: the answers say what is missing.
    loans = component.create()
    loans.call("OpenDatabase", demo.mdb, True)
    e = raises("parti dell'inventario", lw.E_EXCEPTION, 9, loans.call, "NumPartsInv")
    check("OnlyParms" in e.description and "OpenTables" in e.description, str(e))
    e = raises("contesto senza archivi", lw.E_EXCEPTION, 32000, loans.call, "InitLoans",
               "CLIENTE-7")
    check("ARCHIVI DEI PRESTITI NON APERTI" in e.description and
          "OPENUSER, OPENMOVIM E OPENTABLES" in e.description, str(e))
    for member in ("OpenUser", "OpenMovim", "OpenTables"):
        loans.call(member)
    equal(loans.call("NumPartsInv"), 2, "parti dell'inventario dopo OpenTables")

    # The client names its contexts; a name is found again in any case.
    equal(loans.call("InitLoans", "CLIENTE-7"), "CLIENTE-7", "contesto col nome del client")
    loans.let("LoanOption", "CLIENTE-7", "LOAN2")
    equal(loans.get("LoanOption", "cliente-7"), "LOAN2", "lo stesso contesto")
    made = loans.call("InitLoans")
    check(made.isdigit(), "maniglia nuova: " + made)
    answer, out = loans.invoke("TestDispo", lw.METHOD, "SPORTELLO 2")
    equal(out[0], "SPORTELLO 2", "la maniglia torna com'era")
    answer, out = loans.invoke("EndLoans", lw.METHOD, "CLIENTE-7")
    equal(out[0], "", "maniglia chiusa")
    equal(loans.get("LoanOption", "CLIENTE-7"), "", "il vecchio nome fa un contesto nuovo")

    # The patron's card alone, or its password; a wrong one is refused.
    h = loans.call("InitLoans", "CLIENTE-8")
    for patron, password, action, message in [
            ("00000001", lw.Missing, "OK", ""),
            ("00000001", "rosa", "OK", ""),
            ("00000001", "rossa", "STOP", "PASSWORD ERRATA"),
            ("00000002", lw.Missing, "OK", ""),
            ("00000003", lw.Missing, "UTEMISSING", "LA TESSERA 00000003 RISULTA SMARRITA")]:
        answer = loans.call("TestUteCod", h, patron, password)
        equal((lw.param(answer, "ACTION"), lw.param(answer, "MSG")), (action, message),
              "identificazione di %s" % patron)
    equal(lw.param(loans.call("TestUteCod", h, "00000001"), "UTENOME"), "Rossi Maria",
          "nome della tessera")

    # A loan's slip goes to the text printer: a parallel port prints it, a
    # serial one takes it without an error and sends nothing.
    ini = os.path.join(demo.home, "CATALOGO.INI")
    for port, inv, coll in (("LPT1:", "INV000005", "A.1.5"), ("COM2:", "INV000006", "A.1.6")):
        with open(ini, encoding="cp1252") as f:
            text = f.read()
        text = re.sub(r"(?m)^TEXTPRINTER=.*$", "TEXTPRINTER=Stampante testi,%s,,%s,0," %
                      (port, port.rstrip(":")), text)
        with open(ini, "w", encoding="cp1252") as f:
            f.write(text)
        r, answer = request(loans, "00000001", "rosa", "LOAN2", "Opera " + inv, coll, inv)
        equal(lw.param(answer, "ACTION"), "OK", "controlli del prestito per " + port)
        answer = loans.call("CommitRequest", r, 6)
        equal(lw.param(answer, "ACTION"), "OK", "prestito con la scheda su " + port)
        check("PORTA" not in lw.param(answer, "MSG").upper(), "messaggio: " + answer)
        equal([m[1] for m in demo.movements(inv)], ["4"], "prestito registrato su " + port)
    check(os.path.getsize(os.path.join(ports, "LPT1")) > 0, "scheda sulla porta parallela")
    for port in ("COM1", "COM2", "COM3"):
        equal(os.path.getsize(os.path.join(ports, port)), 0, "nulla inviato a " + port)
    log = os.path.join(demo.home, "CATALOGO.LOG")
    if os.path.exists(log):
        with open(log, encoding="cp1252", errors="replace") as f:
            check("COM2" not in f.read(), "nessuna riga sulla porta seriale nel log")

    # Totals: a count beyond a Long is the overflow error and changes nothing
    # (counted for a library of their own, whose row starts empty).
    def totals():
        return demo.rows("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000002'")[0][0] or 0
    for count in ("1e20", 1e20, "-1e20"):
        before = totals()
        raises("totale %r" % (count,), lw.E_EXCEPTION, 6, loans.call, "UpDateTotals", h,
               "ALTRA", "00000002", "4", lw.Missing, count)
        equal(totals(), before, "totale dopo %r" % (count,))
    loans.call("UpDateTotals", h, "ALTRA", "00000002", "4", lw.Missing, 2147483647 - totals())
    equal(totals(), 2147483647, "totale fino all'ultimo valore")
    raises("un prestito di troppo", lw.E_EXCEPTION, 6, loans.call, "UpDateTotals", h, "ALTRA",
           "00000002", "4")
    equal(totals(), 2147483647, "totale che non gira")

    loans.call("ShutDown")
    loans.release()
    demo.remove()


CASES = {
    "loan_return_reservation": case_loan_return_reservation,
    "shared_state": case_shared_state,
    "two_lenders": case_two_lenders,
    "bad_calls": case_bad_calls,
    "desk_windows": case_desk_windows,
    "outside_calls": case_outside_calls,
}


def main():
    if sys.argv[1] == "lender":
        copies = [tuple(x.split("/")) for x in sys.argv[5].split(",")]
        lender(sys.argv[2], sys.argv[3], sys.argv[4], copies)
        return 0
    case, lib, waitobj, demo_tool, shots = sys.argv[1:6]
    try:
        CASES[case](lib, waitobj, demo_tool, shots)
    except Failure as f:
        print("FALLITO: %s" % f)
        return 1
    print("OK " + case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
