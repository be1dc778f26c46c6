#!/usr/bin/env python3
"""Starts a program on the X display and reports when a region of the screen
first shows a drawn screen, by sampling the pixels every few milliseconds.

    first-paint.py X Y WIDTH HEIGHT MIN_COLOURS TIMEOUT_S -- PROGRAM [ARGS...]

Prints "ELAPSED_MS SAMPLE_MS": milliseconds from just before the program was
started to the first sample with more than MIN_COLOURS distinct colours in
the region, and the longest time one sample took (the figure's resolution).
Stops the program afterwards. Exit status 1 when the program ends first or
the time runs out.
"""
import ctypes
import ctypes.util
import subprocess
import sys
import time


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


def main():
    split = sys.argv.index("--")
    x, y, width, height, min_colours = (int(v) for v in sys.argv[1:6])
    timeout_s = float(sys.argv[6])
    program = sys.argv[split + 1:]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("first-paint: no X display")
    root = x11.XDefaultRootWindow(display)
    all_planes, z_pixmap = 0xFFFFFFFF, 2

    def colours():
        image = x11.XGetImage(display, root, x, y, width, height, all_planes, z_pixmap)
        if not image:
            return 0
        row_bytes = width * image.contents.bits_per_pixel // 8
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        step = image.contents.bits_per_pixel // 8
        seen = set()
        for row in range(height):
            line = data[row * image.contents.bytes_per_line:row * image.contents.bytes_per_line + row_bytes]
            seen.update(line[i:i + step] for i in range(0, row_bytes, step))
        x11.XDestroyImage(image)
        return len(seen)

    start = time.monotonic()
    child = subprocess.Popen(program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    slowest = 0.0
    try:
        while time.monotonic() - start < timeout_s:
            if child.poll() is not None:
                sys.exit("first-paint: the program ended before drawing")
            sample_start = time.monotonic()
            drawn = colours() > min_colours
            now = time.monotonic()
            slowest = max(slowest, now - sample_start)
            if drawn:
                print(f"{(now - start) * 1000:.0f} {slowest * 1000:.0f}")
                return
            time.sleep(0.005)
        sys.exit("first-paint: nothing drawn in time")
    finally:
        child.terminate()
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()


main()
