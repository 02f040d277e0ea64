"""The walk harness: the real program on a fresh program folder under Xvfb,
no window manager, driven with X key and mouse events through xdotool.

The program tells what X cannot (the hourglass, a window disabled by the
wait) through the state file named by KORA62_STATE_FILE; the screen is
saved from Xvfb's frame buffer file into build/screenshots/."""

import json
import os
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SCREEN_W, SCREEN_H = 1024, 768


class WalkFailure(AssertionError):
    pass


def xwd_to_png(xwd_path, png_path):
    """Writes Xvfb's frame buffer (an XWD file, 32 bits a pixel) as a PNG."""
    with open(xwd_path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bpp, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bpp != 32:
        raise WalkFailure("formato del frame buffer non previsto: %d bit" % bpp)
    start = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        if byte_order == 0:  # LSB first: B G R x
            rgb = bytearray(width * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
        else:
            rgb = bytearray(width * 3)
            rgb[0::3] = line[1::4]
            rgb[1::3] = line[2::4]
            rgb[2::3] = line[3::4]
        rows.append(b"\x00" + bytes(rgb))
    raw = b"".join(rows)

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(png_path, "wb") as f:
        f.write(png)


class Walk:
    """One walk: its screen, its program folder and the running program."""

    def __init__(self, name, bin_dir, shots_dir):
        self.name = name
        self.bin_dir = os.path.abspath(bin_dir)
        self.shots_dir = os.path.abspath(shots_dir)
        os.makedirs(self.shots_dir, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="walk-%s-" % name)
        self.home = os.path.join(self.work, "home")
        self.windir = os.path.join(self.work, "windows")
        self.tmp = os.path.join(self.work, "tmp")
        self.fb = os.path.join(self.work, "fb")
        for d in (self.home, self.windir, self.tmp, self.fb):
            os.makedirs(d, mode=0o700)
        self.state_file = os.path.join(self.work, "state.json")
        self.log = open(os.path.join(self.work, "program.log"), "w")
        self.xvfb = None
        self.program = None
        self.shot_number = 0
        self.steps = []

    # ---------------------------------------------------------- screen and program
    def start_screen(self):
        # Xvfb picks a free display itself and writes its number to a pipe,
        # so walks run side by side without racing for one.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (SCREEN_W, SCREEN_H), "-fbdir", self.fb, "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.time() + 15
        while not number.endswith(b"\n"):
            if self.xvfb.poll() is not None or time.time() > deadline:
                raise WalkFailure("Xvfb non parte")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise WalkFailure("Xvfb non parte")
            number += chunk
        os.close(read_end)
        self.display = int(number.strip())
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": ":%d" % self.display,
            "QT_QPA_PLATFORM": "xcb",
            "KORA62_HOME": self.home,
            "KORA62_WINDIR": self.windir,
            "KORA62_STATE_FILE": self.state_file,
            "TMPDIR": self.tmp,
            "XDG_RUNTIME_DIR": self.tmp,
            "LC_ALL": "C.UTF-8",
        })
        self.env.pop("XAUTHORITY", None)

    def start_program(self, *args):
        if os.path.exists(self.state_file):
            os.remove(self.state_file)
        self.program = subprocess.Popen([os.path.join(self.bin_dir, "kora62")] + list(args),
                                        env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        return self.program

    def program_ended(self, timeout):
        try:
            return self.program.wait(timeout) is not None
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        self.log.close()

    # ---------------------------------------------------------- what the program says
    def state(self):
        try:
            with open(self.state_file, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def windows(self, state=None):
        state = state or self.state()
        return state["windows"] if state else []

    def find_window(self, pattern, state=None, mdi=None):
        for w in self.windows(state):
            if re.search(pattern, w["caption"]) and (mdi is None or w["mdi"] == mdi):
                return w
        return None

    def wait_until(self, what, predicate, timeout=20):
        """Waits for a state that satisfies predicate, twice in a row (the
        program has settled), and returns it."""
        deadline = time.time() + timeout
        last_sequence, hits = None, 0
        while time.time() < deadline:
            if self.program and self.program.poll() is not None:
                self.fail("il programma è terminato (codice %s) mentre si attendeva: %s"
                          % (self.program.returncode, what))
            s = self.state()
            if s and s.get("sequence") != last_sequence:
                last_sequence = s.get("sequence")
                if predicate(s):
                    hits += 1
                    if hits >= 2:
                        return s
                else:
                    hits = 0
            time.sleep(0.02)
        self.fail("tempo scaduto: " + what)

    def wait_window(self, pattern, timeout=20, mdi=None, active=False):
        """The window, once shown (and with active, once it takes the keys)."""
        def shown(s):
            x = self.find_window(pattern, s, mdi)
            return x is not None and (x["active"] or not active)
        s = self.wait_until("la finestra «%s»%s" % (pattern, " attiva" if active else ""),
                            shown, timeout)
        return self.find_window(pattern, s, mdi)

    def wait_no_window(self, pattern, timeout=20):
        self.wait_until("che si chiuda «%s»" % pattern,
                        lambda s: self.find_window(pattern, s) is None, timeout)

    def main_window(self, state=None):
        for w in self.windows(state):
            if not w["mdi"] and w["caption"].startswith("Kora 6.2 <Rev."):
                return w
        return None

    def idle(self, state):
        main = self.main_window(state)
        return (main is not None and main["enabled"] and not state["hourglass"]
                and not state["modal"])

    def wait_idle(self, what, timeout=20):
        """After a step: the main window enabled again and no hourglass."""
        return self.wait_until("programma pronto dopo: " + what, self.idle, timeout)

    # ---------------------------------------------------------- input
    def taken(self):
        """How many keys (at their press) and button releases the program
        has taken so far."""
        s = self.state()
        return s.get("input", 0) if s else 0

    def xdo(self, *args, inputs=0):
        """Sends X events; then, for the inputs among them the program
        counts (keys, button releases), waits until it has taken them. X
        hands a client its events in order, so what comes after waits
        behind them anyway."""
        before = self.taken() if inputs else 0
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        if not inputs:
            return
        # A key can go to a window X has not given the keys yet (a box just
        # shown), and a program that ends takes nothing more: give up
        # waiting then, and go on.
        deadline = time.time() + 1.5
        while time.time() < deadline:
            if self.program is None or self.program.poll() is not None:
                return
            if self.taken() >= before + inputs:
                return
            time.sleep(0.01)

    def keyboard_ready(self, s):
        """With a modal window up, keys reach it once it is the active window:
        a new dialog may show before X gives it the keys."""
        if not s["modal"]:
            return True
        return any(not x["mdi"] and not x["blocked"] and x["caption"] == s.get("activeWindow")
                   for x in s["windows"])

    def await_keyboard(self):
        deadline = time.time() + 3
        while time.time() < deadline:
            if self.program is None or self.program.poll() is not None:
                return
            s = self.state()
            if s is None or self.keyboard_ready(s):
                return
            time.sleep(0.02)

    MODIFIERS = {"shift", "ctrl", "control", "alt", "super", "meta", "shift_l", "shift_r",
                 "control_l", "control_r", "alt_l", "alt_r", "super_l", "super_r",
                 "iso_level3_shift"}

    def key(self, *keys):
        for k in keys:
            # One counted input for the key itself, none for its modifiers.
            counted = any(part.lower() not in self.MODIFIERS for part in k.split("+"))
            self.await_keyboard()
            self.xdo("key", "--delay", "60", k, inputs=1 if counted else 0)

    def type(self, text):
        self.await_keyboard()
        self.xdo("type", "--delay", "40", text, inputs=len(text))

    def click(self, x, y):
        # The drawn bars follow the mouse: it arrives, then presses.
        self.xdo("mousemove", x + 3, y + 2)
        self.xdo("mousemove", x, y)
        self.xdo("click", "1", inputs=1)

    def button(self, window_pattern, text, timeout=10):
        """The button captioned text of the window whose caption matches."""
        found = {}

        def has(s):
            w = self.find_window(window_pattern, s)
            for b in (w or {}).get("buttons", []):
                if b["text"] == text and b["enabled"]:
                    found["b"] = b
                    return True
            return False

        self.wait_until("il pulsante «%s» in «%s»" % (text, window_pattern), has, timeout)
        return found["b"]

    def click_button(self, window_pattern, text):
        b = self.button(window_pattern, text)
        self.click(b["x"], b["y"])

    def bar(self, text, timeout=10):
        """Clicks the button of the main window's bars captioned text."""
        found = {}

        def has(s):
            for b in s.get("bar", []):
                if b["text"] == text and b["enabled"]:
                    found["b"] = b
                    return True
            return False

        self.wait_until("il pulsante «%s» della barra" % text, has, timeout)
        self.click(found["b"]["x"], found["b"]["y"])

    def answer_box(self, button_pattern, what="", timeout=20):
        """Presses the button of the message box now showing (the question
        what, also the name of its screenshot) and waits for that box to go,
        so that a box coming at once after it is not taken for it."""
        found = {}

        def has(s):
            if not s["modal"]:
                return False
            for win in s["windows"]:
                for b in win.get("buttons", []):
                    if re.search(button_pattern, b["text"]) and b["enabled"]:
                        found["win"], found["b"] = win, b
                        return True
            return False

        self.wait_until("il pulsante «%s» di una finestra di messaggio%s"
                        % (button_pattern, ": " + what if what else ""), has, timeout)
        box = found["win"]
        if what:
            self.screenshot(what)
        self.click(found["b"]["x"], found["b"]["y"])

        def same(x):
            return (x["caption"], x.get("labels"), x["x"], x["y"]) == (
                box["caption"], box.get("labels"), box["x"], box["y"])
        deadline = time.time() + timeout
        while time.time() < deadline:
            # The box may end the program ("Uscita"): then it is gone too.
            if self.program.poll() is not None:
                return box
            s = self.state()
            if s and not any(same(x) for x in s["windows"]):
                return box
            time.sleep(0.02)
        self.fail("la finestra di messaggio «%s» non si chiude" % box["caption"])

    def menu(self, window_pattern, *path):
        """Opens a menu of the window's menu bar and clicks down its path."""
        found = {}

        def bar_has(s):
            w = self.find_window(window_pattern, s)
            for m in (w or {}).get("menus", []):
                if m["text"] == path[0] and m["enabled"]:
                    found["m"] = m
                    return True
            return False

        self.wait_until("il menu «%s» in «%s»" % (path[0], window_pattern), bar_has)
        self.click(found["m"]["x"], found["m"]["y"])
        for entry in path[1:]:
            def popup_has(s, entry=entry):
                for m in s.get("menu", []):
                    if m["text"] == entry and m["enabled"]:
                        found["m"] = m
                        return True
                return False
            self.wait_until("la voce «%s» del menu" % entry, popup_has, 5)
            self.click(found["m"]["x"], found["m"]["y"])

    # ---------------------------------------------------------- record of the walk
    def step(self, text):
        self.steps.append(text)
        print("[%s] %s" % (self.name, text), flush=True)

    def screenshot(self, label):
        self.shot_number += 1
        path = os.path.join(self.shots_dir, "%s-%02d-%s.png" % (self.name, self.shot_number,
                                                                 re.sub(r"[^a-z0-9]+", "-", label.lower())))
        try:
            xwd_to_png(os.path.join(self.fb, "Xvfb_screen0"), path)
        except (OSError, WalkFailure) as e:
            print("schermata non salvata: %s" % e, flush=True)
        return path

    def fail(self, text):
        self.screenshot("errore")
        s = self.state()
        detail = json.dumps(s, indent=1, ensure_ascii=False) if s else "(nessuno stato)"
        raise WalkFailure("%s\nultimo stato:\n%s" % (text, detail))

    def check(self, condition, text):
        if not condition:
            self.fail(text)

    # ---------------------------------------------------------- the database
    def database(self, name="CATALOGO.MDB"):
        for root, _, files in os.walk(self.home):
            for f in files:
                if f.upper() == name.upper():
                    return os.path.join(root, f)
        self.fail("database %s non trovato nella cartella del programma" % name)

    def query(self, sql, params=(), name="CATALOGO.MDB"):
        con = sqlite3.connect("file:%s?mode=ro" % self.database(name), uri=True, timeout=10)
        # The program's text collation, near enough for reading.
        con.create_collation("JETTEXT", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
        try:
            return con.execute(sql, params).fetchall()
        finally:
            con.close()


def run(name, body):
    """Runs body(walk) with the program folder and screen of one walk;
    arguments: the folder of the programs, the folder of the screenshots."""
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    shots = sys.argv[2] if len(sys.argv) > 2 else "build/screenshots"
    walk = Walk(name, bin_dir, shots)
    ok = False
    try:
        walk.start_screen()
        body(walk)
        ok = True
    except WalkFailure as e:
        print("CAMMINO FALLITO: %s" % e, flush=True)
    except Exception:
        import traceback
        walk.screenshot("errore")
        print("CAMMINO FALLITO:\n" + traceback.format_exc(), flush=True)
    finally:
        walk.close()
        with open(os.path.join(walk.work, "program.log")) as f:
            output = f.read()
        if not ok and output:
            print("--- uscita del programma ---\n" + output[-4000:], flush=True)
        if ok:
            shutil.rmtree(walk.work, ignore_errors=True)
        else:
            print("cartella del cammino lasciata in %s" % walk.work, flush=True)
    sys.exit(0 if ok else 1)
