#!/usr/bin/env python3
"""tarvik-mouse.exe under Wine against the Linux-built tarvik-virtual-mouse,
reached over loopback TCP, on an X display of its own. Run after both builds
(scripts/test.sh does):

    window-end-to-end.py WINDOWS_BUILD LINUX_BUILD [SCREENSHOT.png]

Checks: tarvikctl.exe sends reports the mouse prints; WM_CLOSE while a
start-up message box shows (malformed layout values) ends tarvik-mouse.exe
without showing its window or leaving the mouse configured after the close
sequence; with a read-only config.ini the configuration still reaches the
mouse, on start and on Apply, a message says so once, and the status line
does not read as working; tarvik-mouse.exe sends
the configuration and shows its window; the status line turns from the
blinking prompt to working when the mouse reports activation; a DPI value
chosen on the main page reaches the mouse on Apply; the Advanced and Lighting
tabs show their pages (the window's pixels against the skin images, decoded
by the Linux build's image-to-ppm); a second start exits 0; WM_CLOSE (Wine's
taskkill) runs the close sequence, which ends with the shutdown report, exit
status 0 and no key held on the X server; a second run ends with status 1 at
once when the mouse is unplugged. A DPI step of the mouse's button shows its
notice in a window of its own that goes by itself. Started
with --hidden before the mouse is there, it waits without a window, is sent
the configuration when the mouse comes, and waits again after an unplug. Exit
77 (skipped) without Xvfb, Wine or xdotool.

The function popups: a press on button 2's label opens the first level under
it, the pointer on its last row opens the second level beside it, and its
first item (Copy) reaches the mouse on Apply. The warning: button 1, the only
one with the left click, asks first; Cancel closes it, opens nothing and
keeps the left click. The language switch to Chinese retitles the window, and
the next start keeps the language. The web-site button hands the build's
address to the desktop's opener (a stand-in xdg-open first on PATH, which
Wine's browser launcher runs). With SCREENSHOT.png, the open popups and
the warning are saved beside it, in each language, as windows-popups_LANG.png
and windows-warning_LANG.png.

A recording goes on across a choice of configuration and ends when Export
opens its file dialog, whose typed name names the exported file and is not
recorded. tarvikctl.exe's macros import, carried out by the window, shows on
its open advanced page at once: a file of no macros empties the lists (and
Record then takes no keyboard), the macros imported back fill them again.

The macro editor: a name typed into the name box, Add, Record, "ab" typed on
the X server (Wine hands X input to the low-level keyboard hook), Stop and
Set save a macro of A down, A up, B down, B up into the language's macro
file (read back by the Linux build's macro-events); after Stop, typing reaches
the name box again, the macro list selects with the arrow keys, and the event
list's context menu, drawn in the program's menu look, deletes an event and
opens the delay editor on a delay row, whose typed value Enter keeps. The
macro chosen for button 2 through the popups reaches the mouse on Apply (as a host function) and the settings file (tarvikctl
show). A WM_CLOSE in the middle of a recording still ends with the close
sequence, and keys typed afterwards reach an X window of the test's own. With
SCREENSHOT.png, the advanced page with a macro's events is saved beside it as
windows-macros_LANG.png, with the context menu open as windows-menu_LANG.png,
and each page as windows-main_LANG.png, windows-advanced_LANG.png and
windows-colour_LANG.png. Button 2 pressed on the mouse plays the macro: under
Wine its keys go into Wine's own input queue, not the X server, so they are
typed into the window's own name box and read back as a macro's name.

Points come from the layout files of the language the copied config.ini
chooses, relative to the window's position that xwininfo reports. Uses only
python3's standard library, X11's libX11 through ctypes, xwininfo and xdotool.
"""
import ctypes
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import struct
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

TITLES = {"en": "TARVIK GAMING MOUSE", "cn": "TARVIK宏编程电竞鼠标"}
# The last report of the send step and the shutdown report of the close
# sequence, as the virtual mouse prints them (the shipped configuration 1).
FIRE_TIME_REPORT = "^feature 07 12 06 00 00 00 00 00 00$"
SHUTDOWN_REPORT = "^feature 07 20 00 00 00 00 00 00 00$"
# Level 0 at DPI value 4: (4 + 8) x 16 with the LED nibble 0.
LEVEL0_VALUE4_REPORT = "^feature 07 09 00 C0 00 00 00 00 00$"

# Button functions as Apply sends them: button 2 on Copy (31, key number 2)
# and button 1 on the left click (1, key number 1).
BUTTON2_COPY_REPORT = "^feature 07 10 02 1F 00 00 00 00 00$"
# A macro is played by the program, so the mouse is told "host function" (31).
BUTTON2_HOST_REPORT = BUTTON2_COPY_REPORT
MACRO_NAME, LATER_NAME = "Typed ab", "After stop"
BUTTON1_LEFT_CLICK_REPORT = "^feature 07 10 01 01 00 00 00 00 00$"

# Entries of the advanced layout: Add, Record/Stop, and Set, which saves the
# macro file; the name box (EDIT 4) and the event list (MACRODISPLAY 2).
ADD_MACRO, RECORD, SAVE_MACROS = 2, 4, 5
NAME_BOX, MACRO_LIST, EVENT_LIST = 4, 1, 2
# The highlight of the lists' selected row: the skin's dark red.
SELECTION_COLOUR = (110, 22, 34)
# The program's menus: white text on this blue (ui/macro_editor/menu_look.h).
MENU_COLOUR = (0, 120, 153)
# The first-level popup's row of the macros.
MACRO_ROW = 9
# A recording of "ab" typed: A down, A up, B down, B up (virtual keys 65, 66).
RECORDED_KEYS = [(65, 1), (65, 2), (66, 1), (66, 2)]
# The macro recorded across a choice of configuration and an export: Q typed.
DIALOG_MACRO, DIALOG_KEYS = "Before export", [(81, 1), (81, 2)]

# Entries of the main layout, by what the program makes of them.
STATUS_LINE, APPLY, MAIN_TAB, ADVANCED_TAB, LIGHTING_TAB = 1, 3, 9, 10, 11
PROFILE2, EXPORT_CONFIGURATION = 5, 15
CHINESE, WEB_SITE = 17, 19
BUTTON1_LABEL, BUTTON2_LABEL = 25, 26
# The row of the first-level popup that opens the shortcuts, and the second
# level's first item there (Copy); the cancel button of the warning.
SHORTCUTS_ROW, COPY_ITEM, WARNING_CANCEL = 10, 1, 1
LEVEL0_VALUE4 = 64  # the mark of DPI value 4 (2400) on the slider of level 0
# The notices of the DPI steps of buttons 7 (up) and 6 (down) of the shipped
# configuration 1, from level 1 (1200 DPI) to level 2 (1600 DPI) and back.
NOTICE_LEVEL2, NOTICE_LEVEL1 = "DPI 2 · 1600", "DPI 1 · 1200"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(test, timeout=20.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        result = test()
        if result or time.monotonic() > end:
            return result
        time.sleep(step)


# --- The X server, through libX11 ----------------------------------------


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                     ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
        self.display = self.x.XOpenDisplay(display.encode())
        check(self.display, "cannot open the display " + display)
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, left, top, width, height):
        """The screen's pixels as rows of (r, g, b), row after row in one list."""
        image = self.x.XGetImage(self.display, self.root, left, top, width, height,
                                 0xFFFFFFFF, 2)  # ZPixmap
        check(image, "cannot read the screen")
        info = image.contents
        pixels = []
        if info.bits_per_pixel == 32 and info.byte_order == 0:  # B, G, R, X bytes
            data = ctypes.string_at(info.data, info.bytes_per_line * height)
            for y in range(height):
                row = data[y * info.bytes_per_line:y * info.bytes_per_line + 4 * width]
                pixels += zip(row[2::4], row[1::4], row[0::4])
        else:
            for y in range(height):
                for x in range(width):
                    value = self.x.XGetPixel(image, x, y)
                    pixels.append(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))
        self.x.XDestroyImage(image)
        return pixels

    def typing_reaches_own_window(self, text):
        """Whether keys typed with xdotool reach a focused X window of the
        test's own (nothing holds the keyboard)."""
        x = self.x
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        window = x.XCreateSimpleWindow(self.display, self.root, 0, 0, 50, 50, 0, 0, 0)
        x.XSelectInput(self.display, window, 1)  # KeyPressMask
        x.XMapRaised(self.display, window)
        x.XSync(self.display, 0)
        time.sleep(0.3)
        x.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        x.XSync(self.display, 0)
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
        presses = 0
        event = ctypes.create_string_buffer(192)
        end = time.monotonic() + 3
        while time.monotonic() < end and presses < len(text):
            while x.XPending(self.display):
                x.XNextEvent(self.display, event)
                if struct.unpack_from("i", event.raw)[0] == 2:  # KeyPress
                    presses += 1
            time.sleep(0.05)
        x.XDestroyWindow(self.display, window)
        x.XSync(self.display, 0)
        return presses >= len(text)

    def keys_down(self):
        keymap = (ctypes.c_char * 32)()
        self.x.XQueryKeymap(self.display, keymap)
        return [code for code in range(256) if keymap.raw[code // 8] & (1 << (code % 8))]


def find_window(title):
    """(x, y, width, height) of the viewable window with the title, or None.
    The title is matched whole, as _NET_WM_NAME (UTF-8) or WM_NAME has it."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^" + re.escape(title) + "$"], capture_output=True, text=True)
    ids = found.stdout.split()
    if found.returncode != 0 or not ids:
        return None
    result = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True)
    if result.returncode != 0 or "IsViewable" not in result.stdout:
        return None
    fields = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        found = re.search(r"^\s*" + key + r":\s*(-?\d+)", result.stdout, re.M)
        if not found:
            return None
        fields[key] = int(found.group(1))
    return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"], fields["Width"],
            fields["Height"])


def move(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    time.sleep(0.1)


def click(x, y):
    move(x, y)
    subprocess.run(["xdotool", "click", "1"], check=True)


def write_png(path, width, height, pixels):
    """Saves rows of (r, g, b) as an RGB PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for r, g, b in pixels[y * width:(y + 1) * width]:
            rows += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


# --- The skin: layouts and images ------------------------------------------


def wtoi(text):
    found = re.match(r"\s*([+-]?\d+)", text)
    return int(found.group(1)) if found else 0


def read_ini(path):
    """{section: {key: value}} of an INI file (UTF-8, with or without a BOM)."""
    sections, current = {}, None
    with open(path, encoding="utf-8-sig") as file:
        for line in file:
            line = line.strip()
            if line.startswith("["):
                current = sections.setdefault(line.strip("[]"), {})
            elif current is not None and "=" in line and not line.startswith(";"):
                key, value = line.split("=", 1)
                current[key.strip()] = value
    return sections


def entries(values):
    """Rectangles (x, y, width, height) by entry number, from "name,x,y,w,h,text,"."""
    rects = {}
    for key, value in values.items():
        fields = value.split(",")
        if key.isdigit() and len(fields) >= 5:
            rects[int(key)] = tuple(wtoi(field) for field in fields[1:5])
    return rects


def centre(rect):
    x, y, width, height = rect
    return x + width // 2, y + height // 2


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    found = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    check(found, path + " is not a PPM file")
    width, height = int(found.group(1)), int(found.group(2))
    body = data[found.end():]
    return width, height, list(zip(body[0::3], body[1::3], body[2::3]))


def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def image_size(decoder, image, work):
    out = os.path.join(work, "size.ppm")
    subprocess.run([decoder, image, out], check=True)
    with open(out, "rb") as file:
        found = re.match(rb"P6\s+(\d+)\s+(\d+)", file.read(64))
    check(found, image + " did not decode")
    return int(found.group(1)), int(found.group(2))


class Layouts:
    """The entries of the main, the advanced and the warning layout of one
    language, and the advanced page's controls."""

    def __init__(self, skins, language):
        suffix = "_en" if language == "en" else ""
        folder = os.path.join(skins, "INI_EN" if language == "en" else "INI_CN")
        self.main = entries(read_ini(os.path.join(folder, f"skin_main{suffix}.ini"))["BUTTONPOS"])
        advanced = read_ini(os.path.join(folder, f"skin_advance{suffix}.ini"))
        self.advanced = entries(advanced["BUTTONPOS"])
        self.boxes = entries(advanced.get("EDIT", {}))
        self.lists = entries(advanced.get("MACRODISPLAY", {}))
        self.warning = entries(
            read_ini(os.path.join(folder, f"LBWarning{suffix}.ini"))["BUTTONPOS"])


class Skin:
    def __init__(self, skins, language, decoder, work):
        suffix = "_en" if language == "en" else ""
        folder = os.path.join(skins, "INI_EN" if language == "en" else "INI_CN")
        self.main = entries(read_ini(os.path.join(folder, f"skin_main{suffix}.ini"))["BUTTONPOS"])
        colour = entries(read_ini(os.path.join(folder, f"skin_color{suffix}.ini"))["BUTTONPOS"])
        advanced_file = read_ini(os.path.join(folder, f"skin_advance{suffix}.ini"))
        advanced = entries(advanced_file["BUTTONPOS"])
        controls = list(entries(advanced_file.get("EDIT", {})).values()) + list(
            entries(advanced_file.get("MACRODISPLAY", {})).values())
        self.images = {}
        for name in ("main_mask", "main_normal", "advanced_normal", "color_normal_pink"):
            out = os.path.join(work, name + ".ppm")
            subprocess.run([decoder, os.path.join(skins, name + ".jpg"), out], check=True)
            self.images[name] = read_ppm(out)
        self.width, self.height, mask = self.images["main_mask"]
        # The pixels inside the window's shape that no entry or control
        # covers (with a margin for texts and looks drawn at an entry's
        # edge): there the window shows the current page's plain image.
        covered = bytearray(self.width * self.height)
        margin = 2
        for x, y, width, height in (list(self.main.values()) + list(colour.values()) +
                                    list(advanced.values()) + controls):
            left, right = max(0, x - margin), min(self.width, x + width + margin)
            if left >= right:
                continue
            for row in range(max(0, y - margin), min(self.height, y + height + margin)):
                covered[row * self.width + left:row * self.width + right] = b"\1" * (right - left)
        self.plain = [i for i, pixel in enumerate(mask)
                      if not covered[i] and not all(channel > 100 for channel in pixel)]

    def telling(self, page, other):
        """The plain pixels where two page images clearly differ."""
        shown, hidden = self.images[page][2], self.images[other][2]
        return [i for i in self.plain if not close(shown[i], hidden[i], 40)]

    def share(self, picture, page, pixels):
        """The part of `pixels` where the picture shows the page's image."""
        expected = self.images[page][2]
        same = sum(1 for i in pixels if close(picture[i], expected[i], 8))
        return same / len(pixels) if pixels else 0.0


# --- The run ----------------------------------------------------------------


class VirtualMouse:
    def __init__(self, program, socket, log):
        self.lines = queue.Queue()
        self.seen = []
        self.log = log
        self.process = subprocess.Popen([program, socket], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.log.append(line.rstrip("\n"))
            self.lines.put(line.rstrip("\n"))

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def forget(self):
        """Drops the lines printed so far."""
        self.take()

    def take(self):
        """The lines printed so far and not yet waited for."""
        taken = []
        while not self.lines.empty():
            taken.append(self.lines.get_nowait())
        return taken

    def wait_for(self, pattern, timeout=20.0):
        """Waits for a line that the regular expression matches."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return False
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return False
            if re.search(pattern, line):
                return True


class Run:
    def __init__(self, windows, linux, screenshot):
        self.windows, self.linux, self.screenshot = windows, linux, screenshot
        self.work = tempfile.mkdtemp()
        # Wine opens web addresses with the first xdg-open on PATH: a stand-in
        # that writes down what it was given.
        self.opened = os.path.join(self.work, "opened")
        stand_ins = os.path.join(self.work, "bin")
        os.mkdir(stand_ins)
        with open(os.path.join(stand_ins, "xdg-open"), "w") as opener:
            opener.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{self.opened}.part' && "
                         f"mv '{self.opened}.part' '{self.opened}'\n")
        os.chmod(os.path.join(stand_ins, "xdg-open"), 0o755)
        self.env = dict(os.environ, WINEPREFIX=os.path.join(windows, "wine-window-e2e"),
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        PATH=stand_ins + os.pathsep + os.environ.get("PATH", ""))
        self.mouse_log = []
        self.program_err = os.path.join(self.work, "program.err")
        self.macro_index = {}
        self.xvfb = self.mouse = self.program = None

    def wine(self, *args, **kwargs):
        return subprocess.Popen(["wine", *args], env=self.env, **kwargs)

    def start_display(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            display = number.readline().strip()
        check(display, "Xvfb did not start")
        self.env["DISPLAY"] = os.environ["DISPLAY"] = ":" + display
        self.screen = Screen(":" + display)

    def start_wine(self):
        if not os.path.exists(os.path.join(self.env["WINEPREFIX"], ".tarvik-ready")):
            subprocess.run(["sh", os.path.join(SOURCE, "cmake", "init-wine-prefix.sh")],
                           env=self.env, check=True)
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env)
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["sh", "-c", "wineserver -p && wineboot"], **quiet)

    def web_address(self):
        """The address the build gave the web-site button."""
        with open(os.path.join(self.windows, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("TARVIK_WEB_ADDRESS:"):
                    return line.split("=", 1)[1].strip()
        raise Failure("the build names no web address")

    def start_program(self, folder=None):
        """tarvik-mouse.exe, its first send step, its window; the window's place."""
        self.mouse.forget()
        with open(self.program_err, "a") as err:
            self.program = self.wine(os.path.join(self.windows, "bin", "tarvik-mouse.exe"),
                                     "--folder", "Z:" + (folder or self.app), "--virtual-mouse",
                                     self.address, stdout=subprocess.DEVNULL, stderr=err)
        check(self.mouse.wait_for("^connected"), "tarvik-mouse.exe did not connect")
        check(self.mouse.wait_for(FIRE_TIME_REPORT), "tarvik-mouse.exe sent no configuration")
        place = wait_until(lambda: find_window(self.title))
        check(place, f"no window titled {self.title}")
        return place

    def run(self):
        for tool in ("Xvfb", "wine", "wineserver", "xwininfo", "xdotool"):
            if not shutil.which(tool):
                print(f"{tool} is not installed: skipped", file=sys.stderr)
                return 77
        self.start_display()
        self.start_wine()

        # The shipped files in a folder of the test's own.
        self.app = os.path.join(self.work, "app")
        os.mkdir(self.app)
        shipped = os.path.join(self.windows, "bin")
        for name in ("config.ini", "Macro_EN.dat", "Macro_CN.dat"):
            shutil.copy(os.path.join(shipped, name), self.app)
        shutil.copytree(os.path.join(shipped, "skins"), os.path.join(self.app, "skins"))
        settings = read_ini(os.path.join(self.app, "config.ini")).get("Init", {})
        language = "cn" if wtoi(settings.get("VER_SEL", "")) & 0xFF == 0 else "en"
        self.title = TITLES[language]
        skin = Skin(os.path.join(self.app, "skins"), language,
                    os.path.join(self.linux, "bin", "image-to-ppm"), self.work)

        socket = os.path.join(self.work, "mouse.sock")
        self.mouse = VirtualMouse(os.path.join(self.linux, "bin", "tarvik-virtual-mouse"), socket,
                                  self.mouse_log)
        check(self.mouse.wait_for("listening"), "the virtual mouse did not start")
        self.address = "Z:" + socket

        # tarvikctl.exe: a report sent through the TCP link is printed.
        ctl = subprocess.run(["wine", os.path.join(shipped, "tarvikctl.exe"), "--folder",
                              "Z:" + self.app, "--virtual-mouse", self.address, "send"],
                             env=self.env, capture_output=True, text=True)
        check(ctl.returncode == 0, "tarvikctl.exe send failed: " + ctl.stdout + ctl.stderr)
        check(self.mouse.wait_for("^feature 07"), "tarvikctl.exe sent no feature report")

        self.stop_during_startup_message(language)
        read_only_look = self.read_only_settings(skin)

        left, top, width, height = self.start_program()
        self.window_size = (width, height)
        self.window_place = (left, top)
        check((width, height) == (skin.width, skin.height),
              f"the window is {width} x {height}, its skin {skin.width} x {skin.height}")
        if self.screenshot:
            time.sleep(1)
            subprocess.run([sys.executable, os.path.join(HERE, "x-screenshot.py"),
                            self.screenshot])

        def at(entry):
            x, y = centre(skin.main[entry])
            return left + x, top + y

        # The status line: the prompt's button number blinks until the mouse
        # reports activation, then it reads working and stays.
        sx, sy, sw, sh = skin.main[STATUS_LINE]

        def status_line():
            return self.screen.grab(left + sx, top + sy, sw, sh)

        time.sleep(1)
        looks = []
        for _ in range(40):
            seen = status_line()
            for look in looks:
                if look[0] == seen:
                    look[1] += 1
                    break
            else:
                looks.append([seen, 1])
            time.sleep(0.05)
        prompts = [look for look, count in looks if count > 1]
        check(len(prompts) == 2, f"the prompt showed {len(prompts)} looks, not a blinking two")
        self.mouse.send("release")  # the activation report, 06 00
        working = wait_until(lambda: (lambda line: line if line not in prompts else None)(
            status_line()), timeout=10)
        check(working, "the status line still shows the prompt after the activation")
        check(read_only_look != working,
              "with a read-only config.ini the status line read as if all were well")
        for _ in range(15):
            time.sleep(0.1)
            check(status_line() == working, "the working status line changed again")

        self.notices_of_dpi_steps()

        # A DPI value chosen on the main page goes to the mouse on Apply.
        self.mouse.forget()
        click(*at(LEVEL0_VALUE4))
        click(*at(APPLY))
        check(self.mouse.wait_for(LEVEL0_VALUE4_REPORT), "Apply sent no DPI report of 2400")
        check(self.mouse.wait_for(FIRE_TIME_REPORT), "Apply did not send the rest")

        # The web-site button hands the build's address to the desktop's opener.
        click(*at(WEB_SITE))
        check(wait_until(lambda: os.path.exists(self.opened), timeout=20),
              "the web-site button opened nothing")
        with open(self.opened) as opened:
            given = opened.read().strip()
        check(given == self.web_address(), f"the opener was given {given!r}")

        # The tabs: the window's plain pixels show the page's skin image.
        def window_picture():
            return self.screen.grab(left, top, width, height)

        def shows(page, other):
            pixels = skin.telling(page, other)
            check(len(pixels) > 100, f"{page} and {other} hardly differ outside their entries")
            return lambda: skin.share(window_picture(), page, pixels)

        main_shown = shows("main_normal", "advanced_normal")
        check(wait_until(lambda: main_shown() > 0.98, timeout=5), "the main page at start")
        self.page_shot("main", language)
        advanced_shown = shows("advanced_normal", "main_normal")
        check(advanced_shown() < 0.1, "the advanced page before its tab is clicked")
        click(*at(ADVANCED_TAB))
        check(wait_until(lambda: advanced_shown() > 0.98, timeout=10),
              f"the advanced page ({advanced_shown():.2f} of its pixels)")
        self.page_shot("advanced", language)
        lighting_shown = shows("color_normal_pink", "advanced_normal")
        click(*at(LIGHTING_TAB))
        check(wait_until(lambda: lighting_shown() > 0.98, timeout=10),
              f"the lighting page ({lighting_shown():.2f} of its pixels)")
        self.page_shot("colour", language)

        # The function popups, the warning and the language switch.
        click(*at(MAIN_TAB))
        check(wait_until(lambda: main_shown() > 0.98, timeout=10), "the main page again")
        decoder = os.path.join(self.linux, "bin", "image-to-ppm")
        skins = os.path.join(self.app, "skins")
        self.menu_size = image_size(decoder, os.path.join(skins, "menu_mask.jpg"), self.work)
        self.sub_size = image_size(decoder, os.path.join(skins, "advanced menu_mask.jpg"),
                                   self.work)
        self.choose_copy_for_button2(left, top, Layouts(skins, language), language)
        self.mouse.forget()
        click(*at(APPLY))
        check(self.mouse.wait_for(BUTTON2_COPY_REPORT), "Apply did not send Copy for button 2")
        self.cancel_warning(left, top, Layouts(skins, language), language)
        self.mouse.forget()
        click(*at(APPLY))
        check(self.mouse.wait_for(BUTTON1_LEFT_CLICK_REPORT),
              "button 1 lost the left click after the cancelled warning")

        # The macro editor: a macro named in the name box, recorded from keys
        # typed on the X server, saved, and chosen for button 2.
        self.record_macro(left, top, Layouts(skins, language), language, advanced_shown)
        click(*at(MAIN_TAB))
        check(wait_until(lambda: main_shown() > 0.98, timeout=10), "the main page again")
        self.choose_macro_for_button2(left, top, Layouts(skins, language))
        self.mouse.forget()
        click(*at(APPLY))
        check(self.mouse.wait_for(BUTTON2_HOST_REPORT),
              "Apply did not send the macro (a host function) for button 2")
        shown = subprocess.run([os.path.join(self.linux, "bin", "tarvikctl"), "--folder",
                                self.app, "show"], capture_output=True, text=True)
        check(re.search(r"Button 2: " + re.escape(MACRO_NAME) + "$", shown.stdout, re.M),
              "button 2 does not play the recorded macro:\n" + shown.stdout)
        self.play_macro_into_name_box(left, top, Layouts(skins, language), language,
                                      advanced_shown)
        self.record_across_dialogs(left, top, Layouts(skins, language), language, advanced_shown)
        self.macros_replaced_by_tarvikctl(left, top, Layouts(skins, language), language,
                                          advanced_shown)
        click(*at(MAIN_TAB))
        check(wait_until(lambda: main_shown() > 0.98, timeout=10), "the main page again")

        # Chinese, on the release over its entry: the title follows, and the
        # popups and the warning speak it.
        if language != "cn":
            click(*at(CHINESE))
            self.title = TITLES["cn"]
            check(wait_until(lambda: find_window(self.title), timeout=10),
                  f"no window titled {self.title} after the switch")
            check(not find_window(TITLES[language]), "the old title stayed")
            self.page_shot("main", "cn")
            chinese = Layouts(skins, "cn")
            self.choose_copy_for_button2(left, top, chinese, "cn")
            self.cancel_warning(left, top, chinese, "cn")
            click(*at(ADVANCED_TAB))
            check(wait_until(lambda: advanced_shown() > 0.98, timeout=10),
                  "the advanced page in Chinese")
            check(wait_until(lambda: self.event_rows_shown(left, top, chinese), timeout=5),
                  "the Chinese macros' first macro shows no events")
            self.popup_shot("windows-macros_cn.png",
                            [(left, top, self.window_size[0], self.window_size[1])])
            self.page_shot("advanced", "cn")
            click(*at(LIGHTING_TAB))
            check(wait_until(lambda: lighting_shown() > 0.98, timeout=10),
                  "the lighting page in Chinese")
            self.page_shot("colour", "cn")
            click(*at(MAIN_TAB))

        # A second start shows the first one's window and ends with 0.
        second = self.wine(os.path.join(shipped, "tarvik-mouse.exe"), "--folder",
                           "Z:" + self.app, "--virtual-mouse", self.address,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(second.wait(30) == 0, "the second start did not exit 0")
        check(self.program.poll() is None, "the first start ended after the second")

        # WM_CLOSE (taskkill without /F) in the middle of a recording: the
        # close sequence, then exit 0, and the keyboard hook is gone.
        layouts = Layouts(skins, "cn" if self.title == TITLES["cn"] else "en")
        click(*at(ADVANCED_TAB))
        check(wait_until(lambda: advanced_shown() > 0.98, timeout=10), "the advanced page")
        click(*self.advanced_at(left, top, layouts, RECORD))
        time.sleep(0.5)
        self.mouse.forget()
        subprocess.run(["wine", "taskkill", "/IM", "tarvik-mouse.exe"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            status = self.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("tarvik-mouse.exe did not end after WM_CLOSE")
        self.program = None
        check(status == 0, f"after WM_CLOSE tarvik-mouse.exe ended with {status}")
        check(self.mouse.wait_for(SHUTDOWN_REPORT, timeout=5), "no shutdown report")
        check(wait_until(lambda: not find_window(self.title), timeout=5), "the window stayed")
        held = self.screen.keys_down()
        check(not held, f"keys held on the X server after the close: {held}")
        check(self.screen.typing_reaches_own_window("q"),
              "keys typed after the close mid-recording did not reach a window of the test's")

        # Unplugged: the program ends at once, with status 1.
        self.start_program()
        self.mouse.send("unplug")
        status = self.program.wait(30)
        self.program = None
        check(status == 1, f"after the unplug tarvik-mouse.exe ended with {status}")
        check(self.mouse.wait_for("^disconnected", timeout=5), "the link was not closed")
        self.mouse.send("quit")
        self.mouse.process.wait(10)
        check(not os.path.exists(socket + ".tcp"), "the entrance file was left behind")

        self.hidden_start_waits_for_the_mouse(socket)
        print("PASS")
        return 0

    def notices_of_dpi_steps(self):
        """Button 7 (DPI up) pressed on the mouse: the notice of the new level
        shows in a window of its own and goes by itself; button 6 (DPI down)
        then brings the level back. (Wine's unmanaged windows never get the X
        focus, so whether it takes the activation is tested by
        win32_window_host_tests.)"""
        for button, notice in (("7", NOTICE_LEVEL2), ("6", NOTICE_LEVEL1)):
            self.mouse.send("press " + button)
            self.mouse.send("release")
            check(wait_until(lambda: find_window(notice), timeout=10),
                  f"no notice {notice!r} after button {button}")
            check(wait_until(lambda: not find_window(notice), timeout=10),
                  f"the notice {notice!r} stayed")

    def hidden_start_waits_for_the_mouse(self, socket):
        """Started with --hidden (the Run value's way) and no mouse, the
        program waits without a window or message box, takes the mouse on
        when it comes, and after an unplug waits for it again instead of
        ending; WM_CLOSE still runs the close sequence."""
        with open(self.program_err, "a") as err:
            self.program = self.wine(os.path.join(self.windows, "bin", "tarvik-mouse.exe"),
                                     "--folder", "Z:" + self.app, "--virtual-mouse",
                                     self.address, "--hidden", stdout=subprocess.DEVNULL,
                                     stderr=err)
        time.sleep(3)
        check(self.program.poll() is None, "started hidden without the mouse, the program ended")
        check(not find_window(self.title), "started hidden, the window shows")
        check(not find_window("tarvik-mouse"), "started hidden, a message box shows")

        self.mouse = VirtualMouse(os.path.join(self.linux, "bin", "tarvik-virtual-mouse"), socket,
                                  self.mouse_log)
        check(self.mouse.wait_for(FIRE_TIME_REPORT, timeout=30),
              "the mouse that came was not sent the configuration")
        check(not find_window(self.title), "the window shows after the mouse came")
        self.mouse.send("unplug")
        check(self.mouse.wait_for("^disconnected", timeout=5), "the link was not closed")
        # Still there, it connects again and is sent the configuration again.
        check(self.mouse.wait_for(FIRE_TIME_REPORT, timeout=30),
              "after the unplug the program did not wait for the mouse again")
        check(self.program.poll() is None, "the unplug ended the hidden program")

        subprocess.run(["wine", "taskkill", "/IM", "tarvik-mouse.exe"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            status = self.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the hidden tarvik-mouse.exe did not end after WM_CLOSE")
        self.program = None
        check(status == 0, f"after WM_CLOSE the hidden tarvik-mouse.exe ended with {status}")
        check(self.mouse.wait_for(SHUTDOWN_REPORT, timeout=5), "no shutdown report")
        self.mouse.send("quit")
        self.mouse.process.wait(10)

    def stop_during_startup_message(self, language):
        """WM_CLOSE (Wine's taskkill) while a start-up message box shows
        ends the program with status 0; the window never shows, and the
        mouse is not left with a configuration sent after the close sequence
        (whatever it was sent ends with the shutdown report)."""
        broken = os.path.join(self.work, "broken")
        shutil.copytree(self.app, broken)
        suffix = "_en" if language == "en" else ""
        layout = os.path.join(broken, "skins", "INI_EN" if language == "en" else "INI_CN",
                              f"skin_main{suffix}.ini")
        with open(layout, "rb") as file:
            text = file.read()
        # Entries 2 and 3 with more fields than a value has: a message box
        # for each, so that one is open whichever window takes its WM_CLOSE
        # first.
        for entry in (b"\n2=", b"\n3="):
            start = text.index(entry)
            end = text.index(b"\r\n", start + 1)
            text = text[:end] + b",,,," + text[end:]
        with open(layout, "wb") as file:
            file.write(text)
        self.mouse.forget()
        with open(self.program_err, "a") as err:
            program = self.wine(os.path.join(self.windows, "bin", "tarvik-mouse.exe"),
                                "--folder", "Z:" + broken, "--virtual-mouse", self.address,
                                stdout=subprocess.DEVNULL, stderr=err)
        try:
            check(wait_until(lambda: find_window("tarvik-mouse"), timeout=30),
                  "no message box for the malformed layout values")
            subprocess.run(["wine", "taskkill", "/IM", "tarvik-mouse.exe"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                status = program.wait(30)
            except subprocess.TimeoutExpired:
                raise Failure("tarvik-mouse.exe did not end after WM_CLOSE during start-up")
        finally:
            if program.poll() is None:
                program.kill()
        check(status == 0, f"after WM_CLOSE during start-up tarvik-mouse.exe ended with {status}")
        check(not find_window(self.title), "the window showed after WM_CLOSE during start-up")
        time.sleep(1)
        reports = [line for line in self.mouse.take() if line.startswith("feature")]
        check(not reports or re.match(SHUTDOWN_REPORT, reports[-1]),
              f"after WM_CLOSE during start-up the mouse was left with {reports[-1:]}")

    def read_only_settings(self, skin):
        """A read-only config.ini: the configuration read from it still
        reaches the mouse, a message says once that changes cannot be saved,
        and Apply still reaches the mouse. Returns the status line once the
        driver works, for the run with a writable file to tell apart."""
        folder = os.path.join(self.work, "read-only")
        shutil.copytree(self.app, folder)
        settings = os.path.join(folder, "config.ini")
        with open(settings, "rb") as file:
            before = file.read()
        os.chmod(settings, 0o444)
        left, top, _, _ = self.start_program(folder)
        try:
            box = wait_until(lambda: find_window("tarvik-mouse"), timeout=20)
            check(box, "no message about the read-only config.ini")
            self.mouse.send("release")  # the activation report, 06 00
            time.sleep(1.5)
            sx, sy, sw, sh = skin.main[STATUS_LINE]
            look = self.screen.grab(left + sx, top + sy, sw, sh)
            # The message goes with Enter; Apply then configures the mouse
            # again, and nothing is told twice.
            click(box[0] + box[2] // 2, box[1] + 10)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            check(wait_until(lambda: not find_window("tarvik-mouse"), timeout=10),
                  "the message about the read-only config.ini stayed")
            self.mouse.forget()
            ax, ay = centre(skin.main[APPLY])
            click(left + ax, top + ay)
            check(self.mouse.wait_for(FIRE_TIME_REPORT),
                  "Apply did not reach the mouse with a read-only config.ini")
            time.sleep(1)
            check(not find_window("tarvik-mouse"), "the read-only config.ini was told twice")
            with open(settings, "rb") as file:
                check(file.read() == before, "the read-only config.ini changed")
            subprocess.run(["wine", "taskkill", "/IM", "tarvik-mouse.exe"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            check(self.program.wait(30) == 0, "tarvik-mouse.exe did not end after WM_CLOSE")
            check(self.mouse.wait_for(SHUTDOWN_REPORT, timeout=5), "no shutdown report")
        finally:
            if self.program.poll() is None:
                self.program.kill()
            self.program = None
            os.chmod(settings, 0o644)
        return look

    def popup_shot(self, name, places):
        """Saves the screen around the given places (x, y, width, height)."""
        if not self.screenshot:
            return
        time.sleep(0.3)
        left = max(0, min(x for x, y, width, height in places))
        top = max(0, min(y for x, y, width, height in places))
        right = max(x + width for x, y, width, height in places)
        bottom = max(y + height for x, y, width, height in places)
        pixels = self.screen.grab(left, top, right - left, bottom - top)
        write_png(os.path.join(os.path.dirname(os.path.abspath(self.screenshot)), name),
                  right - left, bottom - top, pixels)

    def page_shot(self, page, language):
        """Saves the whole window as windows-PAGE_LANG.png."""
        left, top = self.window_place
        self.popup_shot(f"windows-{page}_{language}.png",
                        [(left, top, self.window_size[0], self.window_size[1])])

    def advanced_at(self, left, top, layouts, entry):
        x, y = centre(layouts.advanced[entry])
        return left + x, top + y

    def type_name(self, left, top, layouts, name):
        """Replaces the name box's text with `name`, typed on the X server."""
        x, y = centre(layouts.boxes[NAME_BOX])
        click(left + x, top + y)
        subprocess.run(["xdotool", "key", "End"], check=True)
        subprocess.run(["xdotool", "key", "--repeat", "40", "--delay", "5", "BackSpace"],
                       check=True)
        if name:
            subprocess.run(["xdotool", "type", "--delay", "30", name], check=True)
        time.sleep(0.3)

    def event_rows_shown(self, left, top, layouts):
        """Whether the event list shows white text (its rows) on black."""
        x, y, width, height = layouts.lists[EVENT_LIST]
        pixels = self.screen.grab(left + x, top + y, width, height)
        return sum(1 for pixel in pixels if min(pixel) > 200) > 20

    def saved_macros(self, language):
        """{name: [(code, action, delay)]} of the language's macro file."""
        path = os.path.join(self.app, "Macro_EN.dat" if language == "en" else "Macro_CN.dat")
        listed = subprocess.run([os.path.join(self.linux, "bin", "macro-events"), path],
                                capture_output=True, text=True)
        check(listed.returncode == 0, "macro-events: " + listed.stderr)
        macros = {}
        for line in listed.stdout.splitlines():
            index, name, events = (line.split("\t") + ["", ""])[:3]
            macros[name] = [tuple(int(part) for part in event.split(":"))
                            for event in events.split()]
            self.macro_index[name] = int(index)
        return macros

    def record_macro(self, left, top, layouts, language, advanced_shown):
        """Add a macro named in the name box, record "ab" typed on the X
        server (the low-level hook sees X input through Wine), stop, save;
        after the stop, typing reaches the window's controls again."""
        click(*self.at_tab(left, top, layouts, ADVANCED_TAB))
        check(wait_until(lambda: advanced_shown() > 0.98, timeout=10), "the advanced page")
        self.type_name(left, top, layouts, MACRO_NAME)
        click(*self.advanced_at(left, top, layouts, ADD_MACRO))
        click(*self.advanced_at(left, top, layouts, RECORD))
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "150", "ab"], check=True)
        check(wait_until(lambda: self.event_rows_shown(left, top, layouts), timeout=5),
              "the event list shows no recorded events")
        time.sleep(0.3)
        click(*self.advanced_at(left, top, layouts, RECORD))  # Stop
        click(*self.advanced_at(left, top, layouts, SAVE_MACROS))
        time.sleep(0.5)
        macros = self.saved_macros(language)
        check(MACRO_NAME in macros, f"no macro named {MACRO_NAME} saved: {sorted(macros)}")
        recorded = macros[MACRO_NAME]
        check([(code, action) for code, action, delay in recorded] == RECORDED_KEYS,
              f"the recording of ab saved {recorded}")
        check(recorded[-1][2] == 30 and all(delay > 0 for code, action, delay in recorded),
              f"the recorded delays {recorded}")
        self.popup_shot(f"windows-macros_{language}.png",
                        [(left, top, self.window_size[0], self.window_size[1])])
        # The hook is gone: keys typed now reach the name box, not the macro.
        self.type_name(left, top, layouts, LATER_NAME)
        click(*self.advanced_at(left, top, layouts, ADD_MACRO))
        click(*self.advanced_at(left, top, layouts, SAVE_MACROS))
        time.sleep(0.5)
        macros = self.saved_macros(language)
        check(LATER_NAME in macros, f"the name typed after Stop did not arrive: {sorted(macros)}")
        check(macros[MACRO_NAME] == recorded, "keys typed after Stop changed the recording")

        # The recorded macro chosen again in the macro list (its first row
        # clicked, then the arrow keys), and its first event deleted through
        # the event list's context menu (the fourth item, Delete).
        mx, my, _, _ = layouts.lists[MACRO_LIST]
        click(left + mx + 10, top + my + 3)
        for _ in range(self.macro_index[MACRO_NAME]):
            subprocess.run(["xdotool", "key", "Down"], check=True)
            time.sleep(0.1)
        ex, ey, _, _ = layouts.lists[EVENT_LIST]
        move(left + ex + 10, top + ey + 3)
        subprocess.run(["xdotool", "click", "3"], check=True)
        time.sleep(0.5)
        for key in ("Down", "Down", "Down", "Down", "Return"):
            subprocess.run(["xdotool", "key", key], check=True)
            time.sleep(0.1)
        time.sleep(0.3)
        click(*self.advanced_at(left, top, layouts, SAVE_MACROS))
        time.sleep(0.5)
        macros = self.saved_macros(language)
        check(macros[MACRO_NAME] == recorded[1:],
              f"Delete on the first event left {macros[MACRO_NAME]} of {recorded}")

        # The delay after the (new) first event, through Modify Delay on its
        # row: the in-place editor takes 120, and Enter released keeps it.
        # The row's height is the height of the highlight of the row clicked.
        move(left + ex + 10, top + ey + 3)
        subprocess.run(["xdotool", "click", "3"], check=True)
        time.sleep(0.5)
        # The menu opens at the pointer, its items drawn in the program's
        # menu look, not the system's.
        menu = self.screen.grab(left + ex + 14, top + ey + 7, 80, 60)
        blue = sum(1 for pixel in menu if close(pixel, MENU_COLOUR, 6))
        check(blue > len(menu) // 2,
              f"the context menu is not in the menu look ({blue} of {len(menu)} pixels)")
        self.popup_shot(f"windows-menu_{language}.png",
                        [(left, top, self.window_size[0], self.window_size[1])])
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        time.sleep(0.3)
        # A column right of the row's short text.
        column = self.screen.grab(left + ex + layouts.lists[EVENT_LIST][2] * 3 // 4, top + ey,
                                  1, 60)
        height = sum(1 for pixel in column if close(pixel, SELECTION_COLOUR, 6))
        check(height >= 8, f"the clicked row's highlight is {height} pixels high")
        move(left + ex + 10, top + ey + height + height // 2)
        subprocess.run(["xdotool", "click", "3"], check=True)
        time.sleep(0.5)
        for key in ("Down", "Down", "Down", "Return"):
            subprocess.run(["xdotool", "key", key], check=True)
            time.sleep(0.1)
        time.sleep(0.3)
        subprocess.run(["xdotool", "type", "--delay", "30", "120"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        time.sleep(0.3)
        click(*self.advanced_at(left, top, layouts, SAVE_MACROS))
        time.sleep(0.5)
        macros = self.saved_macros(language)
        expected = [(recorded[1][0], recorded[1][1], 120)] + recorded[2:]
        check(macros[MACRO_NAME] == expected,
              f"the delay typed into the editor: {macros[MACRO_NAME]}, not {expected}")

    def play_macro_into_name_box(self, left, top, layouts, language, advanced_shown):
        """Button 2 pressed on the mouse plays the macro (now B down, B up)
        into the focused name box: under Wine the synthesised keys go into
        Wine's own input queue, so they are seen by the program's own
        window, as a macro the name of the next macro added."""
        click(*self.at_tab(left, top, layouts, ADVANCED_TAB))
        check(wait_until(lambda: advanced_shown() > 0.98, timeout=10), "the advanced page")
        self.type_name(left, top, layouts, "")
        self.mouse.send("release")  # the activation report: the host side works
        time.sleep(0.5)
        self.mouse.send("press 2")
        time.sleep(0.1)
        self.mouse.send("release")
        time.sleep(1)
        click(*self.advanced_at(left, top, layouts, ADD_MACRO))
        click(*self.advanced_at(left, top, layouts, SAVE_MACROS))
        time.sleep(0.5)
        macros = self.saved_macros(language)
        check("b" in macros, f"button 2 did not type the macro's b: {sorted(macros)}")

    def record_across_dialogs(self, left, top, layouts, language, advanced_shown):
        """A recording goes on when a configuration is chosen, and ends
        when Export opens its file dialog: the name typed there names the
        file and is not recorded."""
        click(*self.at_tab(left, top, layouts, ADVANCED_TAB))
        check(wait_until(lambda: advanced_shown() > 0.98, timeout=10), "the advanced page")
        self.type_name(left, top, layouts, DIALOG_MACRO)
        click(*self.advanced_at(left, top, layouts, ADD_MACRO))
        click(*self.advanced_at(left, top, layouts, RECORD))
        time.sleep(0.5)
        click(*self.at_tab(left, top, layouts, PROFILE2))
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "150", "q"], check=True)
        check(wait_until(lambda: self.event_rows_shown(left, top, layouts), timeout=5),
              "choosing a configuration ended the recording")
        time.sleep(0.3)
        click(*self.at_tab(left, top, layouts, EXPORT_CONFIGURATION))
        check(wait_until(lambda: find_window("Save As"), timeout=10), "no file dialog")
        time.sleep(1)
        subprocess.run(["xdotool", "type", "--delay", "50", "exported"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        exported = os.path.join(self.app, "exported.ini")
        check(wait_until(lambda: os.path.exists(exported), timeout=10),
              "the name typed into the export dialog did not reach it")
        check(wait_until(lambda: not find_window("Save As"), timeout=10), "the dialog stayed")
        click(*self.advanced_at(left, top, layouts, SAVE_MACROS))
        time.sleep(0.5)
        macros = self.saved_macros(language)
        check(DIALOG_MACRO in macros, f"no macro named {DIALOG_MACRO} saved: {sorted(macros)}")
        keys = [(code, action) for code, action, delay in macros[DIALOG_MACRO]]
        check(keys == DIALOG_KEYS, f"the recording across the export dialog saved {keys}")

    def shows_text(self, left, top, rect):
        """Whether a control shows white text (rows, a name) on black."""
        x, y, width, height = rect
        pixels = self.screen.grab(left + x, top + y, width, height)
        return sum(1 for pixel in pixels if min(pixel) > 200) > 20

    def tarvikctl(self, *words):
        ctl = subprocess.run(["wine", os.path.join(self.windows, "bin", "tarvikctl.exe"),
                              "--folder", "Z:" + self.app, "--virtual-mouse", self.address]
                             + list(words), env=self.env, capture_output=True, text=True)
        check(ctl.returncode == 0, f"tarvikctl.exe {' '.join(words)} failed: "
              + ctl.stdout + ctl.stderr)

    def macros_replaced_by_tarvikctl(self, left, top, layouts, language, advanced_shown):
        """tarvikctl's macros import, carried out by the running window
        while its advanced page is open, shows there at once; after a file of
        no macros, Record has nothing to record into."""
        click(*self.at_tab(left, top, layouts, ADVANCED_TAB))
        check(wait_until(lambda: advanced_shown() > 0.98, timeout=10), "the advanced page")
        shown = [layouts.lists[MACRO_LIST], layouts.lists[EVENT_LIST], layouts.boxes[NAME_BOX]]
        check(self.shows_text(left, top, shown[0]), "the macros do not show before the import")
        kept = os.path.join(self.work, "kept.dat")
        shutil.copy(os.path.join(self.app, "Macro_EN.dat" if language == "en" else "Macro_CN.dat"),
                    kept)
        none = os.path.join(self.work, "none.dat")
        with open(none, "w") as file:
            file.write("[Macros]\r\nmacroNum=0\r\n")
        self.tarvikctl("macros", "import", "Z:" + none)
        check(wait_until(lambda: not any(self.shows_text(left, top, rect) for rect in shown),
                         timeout=10),
              "the lists still show the macros tarvikctl replaced")
        click(*self.advanced_at(left, top, layouts, RECORD))
        time.sleep(0.5)
        check(self.program.poll() is None, "tarvik-mouse.exe ended at Record without macros")
        check(self.screen.typing_reaches_own_window("z"),
              "Record without macros took the keyboard")
        self.tarvikctl("macros", "import", "Z:" + kept)
        check(wait_until(lambda: self.shows_text(left, top, shown[0]), timeout=10),
              "the macros imported again do not show")

    def at_tab(self, left, top, layouts, entry):
        x, y = centre(layouts.main[entry])
        return left + x, top + y

    def choose_macro_for_button2(self, left, top, layouts):
        """Button 2's label, the macros' row of the first level, then the
        recorded macro's row of the second."""
        lx, ly, lw, lh = layouts.main[BUTTON2_LABEL]
        click(left + lx + lw // 2, top + ly + lh // 2)
        first = wait_until(lambda: find_window("MainMenuDlg"), timeout=10)
        check(first, "no function popup after a press on button 2's label")
        row_height = self.menu_size[1] // 10
        move(first[0] + first[2] // 2, first[1] + (MACRO_ROW - 1) * row_height +
             row_height // 2)
        second = wait_until(lambda: find_window("SubMenuDlg"), timeout=10)
        check(second, "no second level on the macros' row")
        sub_row = self.sub_size[1] // 12
        row = self.macro_index[MACRO_NAME] + 1
        click(second[0] + self.sub_size[0] // 2, second[1] + (row - 1) * sub_row + sub_row // 2)
        check(wait_until(lambda: not find_window("SubMenuDlg") and not find_window("MainMenuDlg"),
                         timeout=10), "the popups stayed after the choice of the macro")

    def choose_copy_for_button2(self, left, top, layouts, language):
        """Button 2's label opens the first level under it; its last row
        opens the second level to its right; Copy closes both."""
        lx, ly, lw, lh = layouts.main[BUTTON2_LABEL]
        click(left + lx + lw // 2, top + ly + lh // 2)
        first = wait_until(lambda: find_window("MainMenuDlg"), timeout=10)
        check(first, "no function popup after a press on button 2's label")
        row_height = self.menu_size[1] // 10
        check(first == (left + lx, top + ly + lh, self.menu_size[0], row_height * 10 + 1),
              f"the function popup is at {first}, not under the label")
        move(first[0] + first[2] // 2, first[1] + (SHORTCUTS_ROW - 1) * row_height +
             row_height // 2)
        second = wait_until(lambda: find_window("SubMenuDlg"), timeout=10)
        check(second, "no second level on the shortcuts row")
        check(second[:2] == (first[0] + first[2], first[1]),
              f"the second level is at {second[:2]}, not right of the first at its top")
        self.popup_shot(f"windows-popups_{language}.png",
                        [(left, top, self.window_size[0], self.window_size[1]), first, second])
        sub_row = self.sub_size[1] // 12
        click(second[0] + self.sub_size[0] // 2, second[1] + (COPY_ITEM - 1) * sub_row +
              sub_row // 2)
        check(wait_until(lambda: not find_window("SubMenuDlg") and not find_window("MainMenuDlg"),
                         timeout=10), "the popups stayed after the choice")

    def cancel_warning(self, left, top, layouts, language):
        """Button 1 is the only one with the left click: its label asks
        first, and Cancel leaves everything as it was."""
        lx, ly, lw, lh = layouts.main[BUTTON1_LABEL]
        click(left + lx + lw // 2, top + ly + lh // 2)
        warning = wait_until(lambda: find_window("WarningDlg"), timeout=10)
        check(warning, "no warning for the last button with the left click")
        check(warning[:2] == (left + lx, top + ly + lh),
              f"the warning is at {warning[:2]}, not under the label")
        check(not find_window("MainMenuDlg"), "the function popup opened before the answer")
        self.popup_shot(f"windows-warning_{language}.png",
                        [(left, top, self.window_size[0], self.window_size[1]), warning])
        cx, cy = centre(layouts.warning[WARNING_CANCEL])
        click(warning[0] + cx, warning[1] + cy)
        check(wait_until(lambda: not find_window("WarningDlg"), timeout=10),
              "the warning stayed after Cancel")
        time.sleep(1)
        check(not find_window("MainMenuDlg"), "a function popup opened after Cancel")

    def stop(self):
        for process in (self.program,):
            if process and process.poll() is None:
                process.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for process in (self.mouse.process if self.mouse else None, self.xvfb):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: window-end-to-end.py WINDOWS_BUILD LINUX_BUILD [SCREENSHOT.png]")
    run = Run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
              sys.argv[3] if len(sys.argv) == 4 else None)
    try:
        status = run.run()
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        print("--- virtual mouse said:", file=sys.stderr)
        print("\n".join(run.mouse_log), file=sys.stderr)
        print("--- tarvik-mouse said:", file=sys.stderr)
        if os.path.exists(run.program_err):
            with open(run.program_err) as err:
                print(err.read(), file=sys.stderr)
        status = 1
    finally:
        run.stop()
    sys.exit(status)


if __name__ == "__main__":
    main()
