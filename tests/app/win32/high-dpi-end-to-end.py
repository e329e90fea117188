#!/usr/bin/env python3
"""tarvik-mouse.exe at 192 DPI (a display scale of 2) under Wine, in a Wine
prefix of its own whose HKCU\\Control Panel\\Desktop LogPixels is 192, against
the Linux-built tarvik-virtual-mouse. Run after both builds:

    high-dpi-end-to-end.py WINDOWS_BUILD LINUX_BUILD [SCREENSHOT_FOLDER]

Checks: the program, per-monitor DPI aware by its manifest, sizes its window
at twice the skin's (2080 x 1280 for the shipped skin), shows the main page
from the skin's @2x images, draws its texts at the display's resolution (not
a picture enlarged from logical pixels: no column of a label repeated), and
clicks at device pixels land on the logical layout's entries: the function
popups open under button 2's label and beside their row, at twice their
size, and Copy chosen there reaches the mouse on Apply, as does a DPI mark;
the Advanced tab shows its page. With
SCREENSHOT_FOLDER the main and the advanced page are saved there as
windows-main-2x_en.png and windows-advanced-2x_en.png. Exit 77 (skipped)
without Xvfb, Wine or xdotool.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("window_end_to_end",
                                               os.path.join(HERE, "window-end-to-end.py"))
e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(e2e)
check = e2e.check

DPI = 192
SCALE = DPI // 96


def repeated_ink_columns(pixels, width, height, background):
    """Of the neighbouring columns that both hold ink, the share that are the
    same all the way down: a picture enlarged from logical pixels repeats
    every other column; text drawn at the device's resolution seldom does."""
    columns = [[pixels[y * width + x] for y in range(height)] for x in range(width)]
    inked = [any(not e2e.close(p, background, 60) for p in column) for column in columns]
    pairs = [x for x in range(1, width) if inked[x] and inked[x - 1]]
    if not pairs:
        return 1.0
    return sum(1 for x in pairs if columns[x] == columns[x - 1]) / len(pairs)


class HighDpiRun(e2e.Run):
    def __init__(self, windows, linux, shots):
        super().__init__(windows, linux, None)
        self.shots = shots
        self.env["WINEPREFIX"] = os.path.join(windows, "wine-high-dpi")

    def start_display(self):
        # Room for a window of 2080 x 1280.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "2400x1600x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            display = number.readline().strip()
        check(display, "Xvfb did not start")
        self.env["DISPLAY"] = os.environ["DISPLAY"] = ":" + display
        self.screen = e2e.Screen(":" + display)

    def set_dpi(self):
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env)
        added = subprocess.run(["wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                                "LogPixels", "/t", "REG_DWORD", "/d", str(DPI), "/f"], **quiet)
        check(added.returncode == 0, "cannot set LogPixels in the Wine prefix")

    def decoded(self, name):
        out = os.path.join(self.work, name + ".ppm")
        subprocess.run([os.path.join(self.linux, "bin", "image-to-ppm"),
                        os.path.join(self.app, "skins", name + ".jpg"), out], check=True)
        return e2e.read_ppm(out)

    def shot(self, name, left, top, width, height):
        if self.shots:
            pixels = self.screen.grab(left, top, width, height)
            e2e.write_png(os.path.join(self.shots, name), width, height, pixels)

    def run(self):
        for tool in ("Xvfb", "wine", "wineserver", "xwininfo", "xdotool"):
            if not shutil.which(tool):
                print(f"{tool} is not installed: skipped", file=sys.stderr)
                return 77
        self.start_display()
        self.start_wine()
        self.set_dpi()

        self.app = os.path.join(self.work, "app")
        os.mkdir(self.app)
        shipped = os.path.join(self.windows, "bin")
        for name in ("config.ini", "Macro_EN.dat", "Macro_CN.dat"):
            shutil.copy(os.path.join(shipped, name), self.app)
        shutil.copytree(os.path.join(shipped, "skins"), os.path.join(self.app, "skins"))
        settings = e2e.read_ini(os.path.join(self.app, "config.ini")).get("Init", {})
        language = "cn" if e2e.wtoi(settings.get("VER_SEL", "")) & 0xFF == 0 else "en"
        self.title = e2e.TITLES[language]
        skin = e2e.Skin(os.path.join(self.app, "skins"), language,
                        os.path.join(self.linux, "bin", "image-to-ppm"), self.work)

        socket = os.path.join(self.work, "mouse.sock")
        self.mouse = e2e.VirtualMouse(os.path.join(self.linux, "bin", "tarvik-virtual-mouse"),
                                      socket, self.mouse_log)
        check(self.mouse.wait_for("listening"), "the virtual mouse did not start")
        self.address = "Z:" + socket

        left, top, width, height = self.start_program()
        check((width, height) == (SCALE * skin.width, SCALE * skin.height),
              f"at {DPI} dpi the window is {width} x {height}, its skin "
              f"{skin.width} x {skin.height}")

        def device(x, y):
            return left + SCALE * x + SCALE // 2, top + SCALE * y + SCALE // 2

        def at(entry):
            return device(*e2e.centre(skin.main[entry]))

        # The pages from the skin's @2x images, on the plain pixels (those no
        # entry covers), each logical pixel's device block checked at its
        # top-left pixel.
        pages = {name: self.decoded(name + "@2x")[2] for name in ("main_normal", "advanced_normal")}
        plain = [((i % skin.width) * SCALE, (i // skin.width) * SCALE) for i in skin.plain]
        telling = [(x, y) for x, y in plain
                   if not e2e.close(pages["main_normal"][y * width + x],
                                    pages["advanced_normal"][y * width + x], 40)]
        check(len(telling) > 100, "the two pages hardly differ outside their entries")

        def share(page):
            picture = self.screen.grab(left, top, width, height)
            expected = pages[page]
            same = sum(1 for x, y in telling
                       if e2e.close(picture[y * width + x], expected[y * width + x], 8))
            return same / len(telling)

        check(e2e.wait_until(lambda: share("main_normal") > 0.98, timeout=10),
              f"the main page is not drawn from its @2x image ({share('main_normal'):.2f})")

        # The label of button 1 (its function's name), at device pixels.
        x, y, w, h = skin.main[e2e.BUTTON1_LABEL]
        label = self.screen.grab(left + SCALE * x, top + SCALE * y, SCALE * w, SCALE * h)
        repeated = repeated_ink_columns(label, SCALE * w, SCALE * h, label[SCALE * w + 1])
        check(repeated < 0.2, f"the label's text is enlarged, not sharp ({repeated:.2f})")
        self.shot("windows-main-2x_en.png", left, top, width, height)

        # The function popups open under button 2's label and beside their
        # row, at device pixels, and a choice in them acts.
        decoder = os.path.join(self.linux, "bin", "image-to-ppm")
        menu = e2e.image_size(decoder, os.path.join(self.app, "skins", "menu_mask.jpg"), self.work)
        sub = e2e.image_size(decoder, os.path.join(self.app, "skins", "advanced menu_mask.jpg"),
                             self.work)
        lx, ly, lw, lh = skin.main[e2e.BUTTON2_LABEL]
        e2e.click(*at(e2e.BUTTON2_LABEL))
        first = e2e.wait_until(lambda: e2e.find_window("MainMenuDlg"), timeout=10)
        check(first, "no function popup after a press on button 2's label")
        row = menu[1] // 10
        check(first == (left + SCALE * lx, top + SCALE * (ly + lh), SCALE * menu[0],
                        SCALE * (row * 10 + 1)),
              f"the function popup is at {first}, not under the label")
        e2e.move(first[0] + first[2] // 2,
                 first[1] + SCALE * ((e2e.SHORTCUTS_ROW - 1) * row + row // 2))
        second = e2e.wait_until(lambda: e2e.find_window("SubMenuDlg"), timeout=10)
        check(second, "no second level on the shortcuts row")
        check(second[:2] == (first[0] + first[2], first[1]),
              f"the second level is at {second[:2]}, not right of the first at its top")
        self.shot("windows-popups-2x_en.png", left, top, width, height)
        sub_row = sub[1] // 12
        self.mouse.forget()
        e2e.click(second[0] + second[2] // 2,
                  second[1] + SCALE * ((e2e.COPY_ITEM - 1) * sub_row + sub_row // 2))
        check(e2e.wait_until(lambda: not e2e.find_window("SubMenuDlg"), timeout=10),
              "the popups stayed after the choice")
        e2e.click(*at(e2e.APPLY))
        check(self.mouse.wait_for(e2e.BUTTON2_COPY_REPORT), "Apply did not give button 2 Copy")
        check(self.mouse.wait_for(e2e.FIRE_TIME_REPORT), "Apply did not send the rest")

        # A DPI value chosen on the main page goes to the mouse on Apply.
        self.mouse.forget()
        e2e.click(*at(e2e.LEVEL0_VALUE4))
        e2e.click(*at(e2e.APPLY))
        check(self.mouse.wait_for(e2e.LEVEL0_VALUE4_REPORT), "Apply sent no DPI report of 2400")
        check(self.mouse.wait_for(e2e.FIRE_TIME_REPORT), "Apply did not send the rest")

        e2e.click(*at(e2e.ADVANCED_TAB))
        check(e2e.wait_until(lambda: share("advanced_normal") > 0.98, timeout=10),
              "a click on the Advanced tab did not show its page")
        time.sleep(0.5)
        self.shot("windows-advanced-2x_en.png", left, top, width, height)
        return 0


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    run = HighDpiRun(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                     os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None)
    try:
        status = run.run()
    except e2e.Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        print("\n".join(run.mouse_log[-20:]), file=sys.stderr)
        status = 1
    finally:
        run.stop()
    if status == 0:
        print("tarvik-mouse.exe at 192 dpi: passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
