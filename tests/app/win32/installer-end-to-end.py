#!/usr/bin/env python3
"""The Windows installer and the portable zip under Wine, in a Wine prefix of
their own made afresh for each run, on an X display of their own. Run after
the Windows packages and the Linux build (scripts/test.sh does):

    installer-end-to-end.py WINDOWS_BUILD LINUX_BUILD

Checks: a silent install (/S /STARTWITHWINDOWS) puts the zip's files, the
empty marker and the uninstaller into %LOCALAPPDATA%\\Programs\\<product>,
a Start-menu shortcut to the program, the uninstall key with its name,
version, publisher, icon, size and uninstall commands, and the start with
Windows; the installed tarvik-mouse.exe carries the version resource, starts
from another working folder, sends the configuration to the Linux-built
virtual mouse (over loopback TCP) and shows its window, and ends with the
close sequence on WM_CLOSE; it keeps the user's files in
%APPDATA%\\<product>, made from the shipped files on the first start, and
wrote nothing beside itself. An install over the running program ends it
with the close sequence first and keeps the user's config.ini,
the start with Windows and the user's veto of it. A silent uninstall leaves
no program file, shortcut or registry value naming the program, and keeps
the user's folder %APPDATA%\\<product>; /REMOVEUSERFILES removes it too,
after closing the running program.
The zip holds the same files without the marker. Exit 77 (skipped) without
Xvfb, Wine or xdotool.

Wine's menu builder is switched off, so that the shortcut does not reach
the desktop menus of the person running the test.
"""
import importlib.util
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

# The window's end-to-end script: the virtual mouse, the X helpers, the reports.
_spec = importlib.util.spec_from_file_location("window_end_to_end",
                                               os.path.join(HERE, "window-end-to-end.py"))
e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(e2e)
check, wait_until, Failure = e2e.check, e2e.wait_until, e2e.Failure


PROGRAM, UNINSTALLER = "tarvik-mouse.exe", "uninstall.exe"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
APPROVED_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
# A veto of the start with Windows, as the task manager writes it (disabled).
VETO = "030000000000000000000000"
KEPT_LINE = "[InstallerTest]\r\nKept=1\r\n"


def header_names():
    """The names src/core/application_id.h gives the program."""
    with open(os.path.join(SOURCE, "src", "core", "application_id.h")) as header:
        text = header.read()
    return dict(re.findall(r'std::string_view (k\w+) = "([^"]+)";', text))


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise Failure("the build names no project version")


def fixed_file_version(path):
    """(major, minor, patch, build) of the VS_FIXEDFILEINFO of a program."""
    with open(path, "rb") as program:
        data = program.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, f"{path} has no version resource")
    most, least = struct.unpack_from("<II", data, at + 8)
    return most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF


class Run:
    def __init__(self, windows, linux):
        self.windows, self.linux = windows, linux
        self.work = tempfile.mkdtemp()
        names = header_names()
        self.product = names["kWindowsFolderName"]
        self.app_id = names["kApplicationId"]
        self.marker = names["kInstalledMarkerName"]
        self.version = project_version(windows)
        packages = os.path.join(windows, "packages")
        self.installer = os.path.join(packages,
                                      f"tarvik-mouse-{self.version}-windows-x64-setup.exe")
        self.zip = os.path.join(packages, f"tarvik-mouse-{self.version}-windows-x64-portable.zip")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(windows, "wine-installer"),
                        WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        XDG_DATA_HOME=os.path.join(self.work, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.work, "config"))
        self.mouse_log = []
        self.xvfb = self.mouse = self.program = None

    # --- Wine ---------------------------------------------------------------

    def wine(self, *args, timeout=120):
        result = subprocess.run(["wine", *args], env=self.env, capture_output=True, text=True,
                                timeout=timeout, cwd=self.work)
        return result.returncode, result.stdout.replace("\r", "")

    def start(self):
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
        # A prefix nothing was installed into before.
        subprocess.run(["sh", os.path.join(SOURCE, "cmake", "init-wine-prefix.sh")],
                       env=self.env, check=True)
        subprocess.run(["sh", "-c", "wineserver -p && wineboot"], env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        status, out = self.wine("cmd", "/c", "echo %LOCALAPPDATA%^|%APPDATA%")
        check(status == 0 and "|" in out, f"Wine did not name its folders: {out}")
        local, roaming = out.strip().split("|")
        self.win_install = local + "\\Programs\\" + self.product
        self.install = self.unix_path(self.win_install)
        self.user_folder = self.unix_path(roaming + "\\" + self.product)
        self.shortcut = self.unix_path(
            roaming + "\\Microsoft\\Windows\\Start Menu\\Programs\\" + self.product + ".lnk")

    def unix_path(self, windows_path):
        result = subprocess.run(["winepath", "-u", windows_path], env=self.env,
                                capture_output=True, text=True, check=True)
        return result.stdout.strip()

    def registry(self, key):
        """{name: (type, data)} of a key, or None when there is no such key."""
        status, out = self.wine("reg", "query", key)
        if status != 0:
            return None
        values = {}
        for line in out.splitlines():
            found = re.match(r"^    (.*?)    (REG_\w+)    (.*)$", line)
            if found:
                values[found.group(1)] = (found.group(2), found.group(3))
        return values

    def registry_mentions(self):
        """The lines of HKEY_CURRENT_USER that name the program."""
        exported = os.path.join(self.work, "hkcu.reg")
        status, out = self.wine("reg", "export", "HKCU", "Z:" + exported, "/y")
        check(status == 0, f"reg export failed: {out}")
        with open(exported, "rb") as file:
            text = file.read().decode("utf-16")
        words = (self.product.lower(), self.app_id.lower(), PROGRAM)
        return [line for line in text.splitlines() if any(word in line.lower() for word in words)]

    # --- The packages -------------------------------------------------------

    def zip_files(self):
        """The zip's files, relative to its one folder."""
        with zipfile.ZipFile(self.zip) as archive:
            names = [name for name in archive.namelist() if not name.endswith("/")]
        folders = {name.split("/", 1)[0] for name in names}
        check(folders == {self.product}, f"the zip's folders are {sorted(folders)}")
        return {name.split("/", 1)[1] for name in names}

    def installed_files(self):
        files = set()
        for folder, _, names in os.walk(self.install):
            for name in names:
                files.add(os.path.relpath(os.path.join(folder, name), self.install))
        return files

    def install_package(self, *switches):
        status, out = self.wine(self.installer, "/S", *switches)
        check(status == 0, f"the installer ended with {status}: {out}")

    def uninstall(self, *switches):
        """The uninstaller copies itself away and runs from there: done when
        the program's folder is gone."""
        status, out = self.wine(os.path.join(self.install, UNINSTALLER), "/S", *switches)
        check(status == 0, f"the uninstaller ended with {status}: {out}")
        # The folder goes last (the keys and the user's folder before it).
        check(wait_until(lambda: not os.path.exists(self.install), timeout=60),
              f"the uninstaller left {sorted(self.installed_files())}")

    def check_installed(self, shipped):
        files = self.installed_files()
        expected = shipped | {self.marker, UNINSTALLER}
        check(files == expected, f"installed files: missing {sorted(expected - files)}, "
              f"not shipped {sorted(files - expected)}")
        check(os.path.getsize(os.path.join(self.install, self.marker)) == 0,
              "the marker is not empty")
        check(os.path.exists(self.shortcut), f"no shortcut {self.shortcut}")
        with open(self.shortcut, "rb") as link:
            target = link.read()
        check(PROGRAM.encode() in target or PROGRAM.encode("utf-16-le") in target,
              "the shortcut does not start the program")

        values = self.registry(UNINSTALL_KEY + "\\" + self.app_id)
        check(values is not None, "no uninstall key")
        program = self.win_install + "\\" + PROGRAM
        uninstaller = f'"{self.win_install}\\{UNINSTALLER}"'
        for name, data in (("DisplayName", self.product), ("DisplayVersion", self.version),
                           ("DisplayIcon", program), ("InstallLocation", self.win_install),
                           ("UninstallString", uninstaller),
                           ("QuietUninstallString", uninstaller + " /S")):
            check(values.get(name) == ("REG_SZ", data),
                  f"uninstall key: {name} is {values.get(name)}, not {data}")
        check(values.get("Publisher", ("", ""))[1], "uninstall key: no publisher")
        kind, size = values.get("EstimatedSize", ("", "0"))
        on_disk = sum(os.path.getsize(os.path.join(self.install, name)) for name in files) // 1024
        check(kind == "REG_DWORD" and abs(int(size, 16) - on_disk) <= on_disk // 20 + 4,
              f"uninstall key: EstimatedSize {kind} {size}, the files take {on_disk} KiB")

        numbers = [int(part) for part in self.version.split(".")]
        version = tuple(numbers + [0] * (4 - len(numbers)))
        found = fixed_file_version(os.path.join(self.install, PROGRAM))
        check(found == version, f"the installed program's version is {found}, not {version}")

    def start_with_windows(self):
        return (self.registry(RUN_KEY) or {}).get(self.product)

    # --- The installed program ---------------------------------------------

    def start_installed_program(self):
        """The program from the Start menu's place, in another working
        folder: its configuration reaches the mouse and its window shows."""
        settings = e2e.read_ini(os.path.join(self.install, "config.ini")).get("Init", {})
        language = "cn" if e2e.wtoi(settings.get("VER_SEL", "")) & 0xFF == 0 else "en"
        self.mouse.forget()
        self.program = subprocess.Popen(
            ["wine", os.path.join(self.install, PROGRAM), "--virtual-mouse", self.address],
            env=self.env, cwd=self.work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(self.mouse.wait_for("^connected", timeout=60), "the installed program did not connect")
        check(self.mouse.wait_for(e2e.FIRE_TIME_REPORT), "the installed program sent nothing")
        check(wait_until(lambda: e2e.find_window(e2e.TITLES[language])),
              f"no window titled {e2e.TITLES[language]}")

    def program_ended(self, after):
        """The program ended with the close sequence."""
        try:
            status = self.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure(f"the installed program did not end after {after}")
        self.program = None
        check(status == 0, f"after {after} the installed program ended with {status}")
        check(self.mouse.wait_for(e2e.SHUTDOWN_REPORT, timeout=5),
              f"no shutdown report after {after}")

    def folder_of_user_files(self):
        check(os.path.isfile(os.path.join(self.user_folder, "config.ini")),
              f"no config.ini in {self.user_folder} after the first start")
        # The installed program wrote nothing beside itself.
        with zipfile.ZipFile(self.zip) as archive:
            for name in self.zip_files():
                with open(os.path.join(self.install, name), "rb") as installed:
                    check(installed.read() == archive.read(self.product + "/" + name),
                          f"the installed program changed its {name}")
        return self.user_folder

    # --- The run ------------------------------------------------------------

    def run(self):
        for tool in ("Xvfb", "wine", "wineserver", "winepath", "xwininfo", "xdotool"):
            if not shutil.which(tool):
                print(f"{tool} is not installed: skipped", file=sys.stderr)
                return 77
        for package in (self.installer, self.zip):
            check(os.path.isfile(package), f"no {package}: build the target windows_packages")
        print(f"installer-end-to-end: installer {os.path.getsize(self.installer)} bytes, "
              f"zip {os.path.getsize(self.zip)} bytes")
        shipped = self.zip_files()
        check(PROGRAM in shipped and self.marker not in shipped,
              f"the zip holds {sorted(shipped)}")

        self.start()
        socket = os.path.join(self.work, "mouse.sock")
        self.mouse = e2e.VirtualMouse(os.path.join(self.linux, "bin", "tarvik-virtual-mouse"),
                                      socket, self.mouse_log)
        check(self.mouse.wait_for("listening"), "the virtual mouse did not start")
        self.address = "Z:" + socket

        self.install_package("/STARTWITHWINDOWS")
        self.check_installed(shipped)
        run_data = f'"{self.win_install}\\{PROGRAM}" --hidden'
        check(self.start_with_windows() == ("REG_SZ", run_data),
              f"the start with Windows is {self.start_with_windows()}, not {run_data}")

        self.start_installed_program()
        subprocess.run(["wine", "taskkill", "/IM", PROGRAM], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.program_ended("WM_CLOSE")
        user_folder = self.folder_of_user_files()

        # An install over the running program closes it first, and keeps the
        # user's settings, the start with Windows and the user's veto of it.
        self.start_installed_program()
        settings = os.path.join(user_folder, "config.ini")
        with open(settings, "a", newline="") as file:
            file.write(KEPT_LINE)
        status, out = self.wine("reg", "add", APPROVED_KEY, "/v", self.product, "/t",
                                "REG_BINARY", "/d", VETO, "/f")
        check(status == 0, f"reg add failed: {out}")
        self.install_package()
        self.program_ended("an install over it")
        self.check_installed(shipped)
        with open(settings, newline="") as file:
            check(KEPT_LINE in file.read(), f"the install over it changed {settings}")
        check(self.start_with_windows() == ("REG_SZ", run_data),
              "the install over it dropped the start with Windows")
        check((self.registry(APPROVED_KEY) or {}).get(self.product) == ("REG_BINARY", VETO),
              "the install over it dropped the veto of the start with Windows")

        # Uninstalled: nothing of the program is left, the user's folder is.
        os.makedirs(self.user_folder, exist_ok=True)
        kept = os.path.join(self.user_folder, "config.ini")
        if not os.path.exists(kept):
            shutil.copy(settings, kept)
        self.uninstall()
        check(not os.path.exists(self.shortcut), "the shortcut stayed")
        mentions = self.registry_mentions()
        check(not mentions, f"the registry still names the program: {mentions}")
        check(os.path.isfile(kept), "the uninstaller removed the user's settings")

        # Asked to, it removes them too; a running program is closed first.
        self.install_package()
        self.start_installed_program()
        self.uninstall("/REMOVEUSERFILES")
        self.program_ended("the uninstall")
        check(not os.path.exists(self.user_folder), "/REMOVEUSERFILES left the user's folder")
        check(not self.registry_mentions(), "the second uninstall left registry values")
        return 0

    def stop(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for process in (self.mouse.process if self.mouse else None, self.xvfb):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: installer-end-to-end.py WINDOWS_BUILD LINUX_BUILD")
    run = Run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    try:
        status = run.run()
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        print("--- virtual mouse said:", file=sys.stderr)
        print("\n".join(run.mouse_log), file=sys.stderr)
        status = 1
    finally:
        run.stop()
    sys.exit(status)


if __name__ == "__main__":
    main()
