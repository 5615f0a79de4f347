#!/usr/bin/python3
"""Checks the built program file with pefile, independently of the build:
a 32-bit GUI executable importing only system DLLs, whose resources are the
dialog template, the icon and the manifest, all in locale 2052, with the
values the dialog is specified with.

Usage: check_program_file.py tarvik.exe
"""
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

PROGRAM = None
CHINESE_PRC = 2052
RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_MANIFEST = 3, 5, 14, 24
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "msvcrt.dll",
               "advapi32.dll", "comctl32.dll"}

CONTROLS = [
    # class, id, text, x, y, width, height, style
    ("Button", -1, "在对应位置输入正确地址", 7, 7, 305, 116, 0x50000007),
    ("Static", -1, "迅雷地址:", 13, 43, 46, 9, 0x50020000),
    ("Static", -1, "普通地址:", 13, 24, 46, 9, 0x50020000),
    ("Static", -1, "快车地址:", 13, 62, 46, 9, 0x50020000),
    ("Static", -1, "RayFile地址:", 13, 100, 45, 9, 0x50020000),
    ("Static", -1, "旋风地址:", 13, 81, 46, 9, 0x50020000),
    ("Edit", 1000, "", 63, 22, 244, 12, 0x50810080),
    ("Edit", 1001, "", 63, 41, 244, 12, 0x50810080),
    ("Edit", 1002, "", 63, 60, 244, 12, 0x50810080),
    ("Edit", 1003, "", 63, 79, 244, 12, 0x50810080),
    ("Edit", 1004, "", 63, 98, 244, 12, 0x50810080),
    ("Static", -1, None, 7, 129, 250, 8, 0x50020000),  # the credit line: any one line
    ("Button", 1005, "访问我的网站", 257, 125, 55, 14, 0x50010000),
]
ATOMS = {0x80: "Button", 0x81: "Edit", 0x82: "Static"}


class Reader:
    """Reads a dialog template: words, strings and ordinals, aligned."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def align(self, size):
        self.at = (self.at + size - 1) // size * size

    def string_or_ordinal(self):
        first = self.take("H")
        if first == 0xFFFF:
            return self.take("H")
        chars = []
        while first != 0:
            chars.append(first)
            first = self.take("H")
        return struct.pack("<%dH" % len(chars), *chars).decode("utf-16-le")


def resources(pe):
    """{(type, id): [(language, bytes)]}"""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                entry = language.data.struct
                data = pe.get_data(entry.OffsetToData, entry.Size)
                found.setdefault((kind.id, name.id), []).append((language.id, data))
    return found


class ProgramFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(PROGRAM)
        cls.resources = resources(cls.pe)

    def resource(self, kind, ident):
        entries = self.resources.get((kind, ident))
        self.assertIsNotNone(entries, "no resource %d/%d" % (kind, ident))
        self.assertEqual([language for language, _ in entries], [CHINESE_PRC])
        return entries[0][1]

    def test_is_a_32_bit_gui_program_importing_only_system_dlls(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, 0x14C)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, 2)
        imports = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertLessEqual(imports, SYSTEM_DLLS)

    def test_has_only_its_own_resources(self):
        self.assertEqual(sorted(self.resources),
                         [(RT_ICON, 1), (RT_DIALOG, 102), (RT_GROUP_ICON, 128), (RT_MANIFEST, 1)])

    def test_dialog_template(self):
        reader = Reader(self.resource(RT_DIALOG, 102))
        version, signature, help_id, ex_style, style, count, x, y, cx, cy = reader.take("HHIIIHhhhh")
        self.assertEqual((version, signature, help_id), (1, 0xFFFF, 0))
        self.assertEqual((style, ex_style), (0x90C800C0, 0x00040000))
        self.assertEqual((x, y, cx, cy), (0, 0, 319, 143))
        self.assertEqual(reader.string_or_ordinal(), "")  # no menu
        self.assertEqual(reader.string_or_ordinal(), "")  # the standard dialog class
        self.assertEqual(reader.string_or_ordinal(), "Tarvik v1.0")
        point, weight, italic, charset = reader.take("HHBB")
        self.assertEqual((point, weight, italic, charset), (9, 0, 0, 1))
        self.assertEqual(reader.string_or_ordinal(), "微软雅黑")
        self.assertEqual(count, len(CONTROLS))
        for expected in CONTROLS:
            reader.align(4)
            help_id, ex_style, style, x, y, cx, cy, ident = reader.take("IIIhhhhi")
            kind = reader.string_or_ordinal()
            text = reader.string_or_ordinal()
            extra = reader.take("H")
            reader.at += extra
            # By atom or by name; window class names ignore case.
            kind = ATOMS.get(kind, kind).capitalize()
            got = (kind, ident, text if expected[2] is not None else None, x, y, cx, cy, style)
            self.assertEqual(got, expected)
            self.assertEqual((help_id, ex_style), (0, 0))
            if expected[2] is None:
                self.assertTrue(text and "\n" not in text, "the credit line is one line")

    def test_icon_is_one_opaque_32_by_32_image_of_16_colours(self):
        group = self.resource(RT_GROUP_ICON, 128)
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        width, height, colours, _, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6)
        self.assertEqual((width, height, colours, planes, bits, size, ident), (32, 32, 16, 1, 4, 744, 1))
        image = self.resource(RT_ICON, 1)
        self.assertEqual(len(image), 744)
        header = struct.unpack_from("<IiiHH", image)
        self.assertEqual(header, (40, 32, 64, 1, 4))
        standard = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
                    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
                    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
        palette = [struct.unpack_from("<BBB", image, 40 + 4 * i)[::-1] for i in range(16)]
        self.assertEqual(palette, standard)
        mask = image[40 + 64 + 512:]
        self.assertEqual(mask, bytes(128), "every pixel is opaque")

    def test_manifest_asks_for_common_controls_6(self):
        root = ElementTree.fromstring(self.resource(RT_MANIFEST, 1))
        ns = {"asm": "urn:schemas-microsoft-com:asm.v1"}
        identity = root.find("asm:assemblyIdentity", ns)
        self.assertEqual((identity.get("type"), identity.get("version"),
                          identity.get("processorArchitecture")), ("win32", "1.0.0.0", "*"))
        self.assertEqual(root.find("asm:description", ns).text or "", "")
        dependency = root.find("asm:dependency/asm:dependentAssembly/asm:assemblyIdentity", ns)
        self.assertEqual(
            {key: dependency.get(key) for key in ("type", "name", "version", "processorArchitecture", "language")},
            {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
             "processorArchitecture": "X86", "language": "*"})


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=1)
