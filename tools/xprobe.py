#!/usr/bin/env python3
"""A small X client for tools/measure_game.sh: one connection kept open for a whole run, so that timing a window
or a screen costs no process start per look.

Reads one command a line on standard input and answers one line on standard output; times are wall-clock
milliseconds since the epoch (the clock of `date +%s%N`), so the caller can subtract its own start time.
  window PID TIMEOUT_MS        waits for the first top-level window mapped on this (private) X server that belongs
                               to PID or a process under it (its _NET_WM_PID, where it sets one; a window without one
                               counts too, the server being the program's alone), at least 100x100.
                               Answers "window ID MS" with the time of the map event, or "none".
  until X Y R G B TIMEOUT_MS   polls the window's pixel (X, Y) every 2 ms until each channel is within 40 of the
                               colour. Answers "yes MS" with the time of the first matching look, or "no". When
                               the window is gone, a window the program mapped since is followed.
  gone X Y R G B TIMEOUT_MS    the same until the pixel is no longer that colour.
  click X Y                    moves the pointer to (X, Y) of the window and clicks the left button (XTEST): the
                               pointer rests there 150 ms first, the button is held 50 ms.
                               Answers "clicked MS" with the time of the press.
  pixel X Y                    answers "R G B" (or "- - -" when it cannot be read).
"""
import ctypes
import ctypes.util
import os
import select
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Display = ctypes.c_void_p
Window = ctypes.c_ulong
x11.XOpenDisplay.restype = Display
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [Display]
x11.XSelectInput.argtypes = [Display, Window, ctypes.c_long]
x11.XConnectionNumber.argtypes = [Display]
x11.XPending.argtypes = [Display]
x11.XNextEvent.argtypes = [Display, ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [Display, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [Display, Window, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                   ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [Display, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                          ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [Display, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(Window)]
x11.XFlush.argtypes = [Display]
x11.XSync.argtypes = [Display, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [Display, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [Display, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window gone between the event and the look is no reason to end: errors are noted, not fatal.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, Display, ctypes.c_void_p)
errors = [0]


def on_error(display, event):
    errors[0] += 1
    return 0


handler = ERROR_HANDLER(on_error)
x11.XSetErrorHandler(handler)

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
ZPIXMAP = 2
XA_CARDINAL = 6

dpy = x11.XOpenDisplay(None)
if not dpy:
    print("cannot open display", file=sys.stderr)
    sys.exit(2)
root = x11.XDefaultRootWindow(dpy)
x11.XSelectInput(dpy, root, SUBSTRUCTURE_NOTIFY_MASK)
x11.XSync(dpy, 0)
fd = x11.XConnectionNumber(dpy)
net_wm_pid = x11.XInternAtom(dpy, b"_NET_WM_PID", 0)
# Map events seen so far (window, time), kept for the next "window" command.
mapped = []
window = 0
program = 0


def now_ms():
    return int(time.time() * 1000)


def drain():
    event = (ctypes.c_long * 24)()
    while x11.XPending(dpy):
        x11.XNextEvent(dpy, event)
        if event[0] & 0xFFFFFFFF == MAP_NOTIFY:
            # XMapEvent: type, serial, send_event, display, event, window, override_redirect.
            override = event[6] & 0xFFFFFFFF
            if not override:
                mapped.append((event[5], now_ms()))


def tree(pid):
    """The process and every process under it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = set(), [pid]
    while todo:
        p = todo.pop()
        if p not in found:
            found.add(p)
            todo.extend(children.get(p, []))
    return found


def owner(w):
    actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
    items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, 0, XA_CARDINAL, ctypes.byref(actual_type),
                              ctypes.byref(actual_format), ctypes.byref(items), ctypes.byref(after),
                              ctypes.byref(data)) != 0 or not data:
        return None
    pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if items.value else None
    x11.XFree(data)
    return pid


def big_enough(w):
    geometry = x11.XGetImage(dpy, w, 99, 99, 1, 1, ctypes.c_ulong(-1).value, ZPIXMAP)
    if not geometry:
        return False
    x11.XDestroyImage(geometry)
    return True


def ours(w, pid):
    who = owner(w)
    return who is None or who in tree(pid)


def find_window(pid, timeout):
    end = time.monotonic() + timeout / 1000
    while True:
        drain()
        while mapped:
            w, at = mapped.pop(0)
            if ours(w, pid) and big_enough(w):
                return w, at
        left = end - time.monotonic()
        if left <= 0:
            return None, None
        select.select([fd], [], [], min(left, 0.05))


def pixel(x, y):
    image = x11.XGetImage(dpy, window, x, y, 1, 1, ctypes.c_ulong(-1).value, ZPIXMAP)
    if not image:
        return None
    value = x11.XGetPixel(image, 0, 0)
    x11.XDestroyImage(image)
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def near(rgb, want):
    return rgb is not None and all(abs(a - b) <= 40 for a, b in zip(rgb, want))


def replacement():
    """A program that puts up a new window in place of its first (pygame's second set_mode) is followed to it."""
    global window
    drain()
    while mapped:
        w, _ = mapped.pop(0)
        if ours(w, program) and big_enough(w):
            window = w


def poll(x, y, want, shown, timeout):
    end = time.monotonic() + timeout / 1000
    while True:
        at = now_ms()
        rgb = pixel(x, y)
        if rgb is None:
            replacement()
        elif near(rgb, want) == shown:
            return at
        if time.monotonic() >= end:
            return None
        time.sleep(0.002)


def click(x, y):
    rx, ry, child = ctypes.c_int(), ctypes.c_int(), Window()
    x11.XTranslateCoordinates(dpy, window, root, x, y, ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(child))
    xtst.XTestFakeMotionEvent(dpy, -1, rx.value, ry.value, 0)
    x11.XFlush(dpy)
    # The pointer rests on the spot for a few frames first, as a hand's does: a program that reads where the
    # pointer is once a frame (monsterz) knows what is under it when the press comes.
    time.sleep(0.15)
    at = now_ms()
    xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
    x11.XFlush(dpy)
    # Held as a hand holds it: a program that looks at the button's state once a frame sees it down.
    time.sleep(0.05)
    xtst.XTestFakeButtonEvent(dpy, 1, 0, 0)
    x11.XFlush(dpy)
    return at


def main():
    global window, program
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command, args = words[0], [int(w) for w in words[1:]]
        if command == "window":
            w, at = find_window(args[0], args[1])
            if w:
                window, program = w, args[0]
            reply = "window %d %d" % (w, at) if w else "none"
        elif command in ("until", "gone"):
            at = poll(args[0], args[1], args[2:5], command == "until", args[5])
            reply = ("yes %d" % at) if at is not None else "no"
        elif command == "click":
            reply = "clicked %d" % click(args[0], args[1])
        elif command == "pixel":
            rgb = pixel(args[0], args[1])
            reply = "%d %d %d" % rgb if rgb else "- - -"
        else:
            reply = "unknown command"
        print(reply, flush=True)


main()
