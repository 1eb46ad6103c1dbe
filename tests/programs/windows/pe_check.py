#!/usr/bin/env python3
"""Checks a Windows executable's header: GUI subsystem, ASLR with high-entropy addresses and
no-execute data, imports from system DLLs only, and the embedded manifest's execution level.

Usage: pe_check.py PROGRAM.exe. Prints what it found; exit status 1 on any failure."""

import re
import struct
import sys

IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
DLL_CHARACTERISTICS = {
    "HIGH_ENTROPY_VA": 0x0020,
    "DYNAMIC_BASE": 0x0040,
    "NX_COMPAT": 0x0100,
}
# What a stock 64-bit Windows has: the window manager, GDI, the kernel and its C runtimes (the
# compiler's own runtime DLLs, such as libstdc++'s or vcruntime140's, are not among them).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "ucrtbase.dll"}
SYSTEM_DLL_PATTERNS = [re.compile(r"api-ms-win-crt-[a-z0-9-]+\.dll")]
RT_MANIFEST = 24


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no DOS header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        _machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, coff)
        opt = coff + 20
        magic = struct.unpack_from("<H", data, opt)[0]
        if magic != 0x20B:
            raise ValueError("not a 64-bit image (optional header magic %#x)" % magic)
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        directories = struct.unpack_from("<I", data, opt + 108)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i)
                            for i in range(directories)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            s = table + 40 * i
            vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((vaddr, max(vsize, rsize), raw))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError("address %#x lies in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        rva, _ = self.directory(1)
        dlls = []
        if rva == 0:
            return dlls
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and thunks == 0:
                return dlls
            dlls.append(self.string(name))
            at += 20

    def resource(self, type_id):
        """The first resource of the type, as bytes, or None."""
        base_rva, _ = self.directory(2)
        if base_rva == 0:
            return None
        base = self.offset(base_rva)

        def entries(table):
            named, ids = struct.unpack_from("<HH", self.data, table + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, table + 16 + 8 * i)

        for ident, target in entries(base):
            if ident != type_id or not target & 0x80000000:
                continue
            table = base + (target & 0x7FFFFFFF)
            # Down the name and language levels to the first data entry.
            while target & 0x80000000:
                table = base + (target & 0x7FFFFFFF)
                _, target = next(entries(table))
            data_rva, size = struct.unpack_from("<II", self.data, base + target)
            start = self.offset(data_rva)
            return self.data[start:start + size]
        return None


def is_system_dll(name):
    lower = name.lower()
    return lower in SYSTEM_DLLS or any(p.fullmatch(lower) for p in SYSTEM_DLL_PATTERNS)


def check(path):
    with open(path, "rb") as f:
        image = Image(f.read())
    failures = []

    print("subsystem: %d" % image.subsystem)
    if image.subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI:
        failures.append("subsystem is %d, not the GUI subsystem (2)" % image.subsystem)

    print("DllCharacteristics: %#06x" % image.dll_characteristics)
    for name, bit in DLL_CHARACTERISTICS.items():
        if not image.dll_characteristics & bit:
            failures.append("DllCharacteristics lacks " + name)

    dlls = image.imported_dlls()
    print("imports: " + ", ".join(dlls))
    if not dlls:
        failures.append("no import table")
    for dll in dlls:
        if not is_system_dll(dll):
            failures.append("imports %s, which Windows does not ship" % dll)

    manifest = image.resource(RT_MANIFEST)
    if manifest is None:
        failures.append("no application manifest resource")
    else:
        text = manifest.decode("utf-8", "replace")
        level = re.search(r'<requestedExecutionLevel\s+([^>]*)/?>', text)
        attributes = dict(re.findall(r'(\w+)="([^"]*)"', level.group(1))) if level else {}
        print("manifest execution level: %s" % attributes)
        if attributes.get("level") != "asInvoker" or attributes.get("uiAccess") != "false":
            failures.append('manifest does not ask for level="asInvoker" uiAccess="false"')

    for failure in failures:
        print("FAIL: " + failure)
    return not failures


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        return 0 if check(sys.argv[1]) else 1
    except (OSError, ValueError, struct.error) as e:
        print("FAIL: %s: %s" % (sys.argv[1], e))
        return 1


if __name__ == "__main__":
    sys.exit(main())
