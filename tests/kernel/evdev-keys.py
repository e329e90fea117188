#!/usr/bin/env python3
"""Prints the key events of an input device as "CODE VALUE" lines (1 down,
0 up, 2 repeat), flushed one by one, until killed.

    evdev-keys.py NAME     the first device of that name, waited for up to 10 s
    evdev-keys.py --grab-check NAME
                           prints "grabbed" when another program holds the
                           device's grab (EVIOCGRAB fails with EBUSY), else "free"
"""
import fcntl
import glob
import os
import struct
import sys
import time

EVENT = struct.Struct("llHHi")
EV_KEY = 1
EVIOCGRAB = 0x40044590


def find(name, wait=10.0):
    deadline = time.monotonic() + wait
    while True:
        for folder in sorted(glob.glob("/sys/class/input/event*")):
            try:
                with open(os.path.join(folder, "device/name")) as f:
                    if f.read().strip() == name:
                        return "/dev/input/" + os.path.basename(folder)
            except OSError:
                pass
        if time.monotonic() > deadline:
            sys.exit(f"evdev-keys: no input device named {name!r}")
        time.sleep(0.05)


def main():
    if sys.argv[1] == "--grab-check":
        with open(find(sys.argv[2]), "rb") as device:
            try:
                fcntl.ioctl(device, EVIOCGRAB, 1)
                fcntl.ioctl(device, EVIOCGRAB, 0)
                print("free")
            except OSError:
                print("grabbed")
        return
    path = find(sys.argv[1])
    with open(path, "rb", buffering=0) as device:
        print("ready", path, flush=True)
        while True:
            try:
                data = device.read(EVENT.size * 64)
            except OSError:  # the device is gone
                return
            for offset in range(0, len(data) - EVENT.size + 1, EVENT.size):
                _, _, kind, code, value = EVENT.unpack_from(data, offset)
                if kind == EV_KEY:
                    print(code, value, flush=True)


main()
