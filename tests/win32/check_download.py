#!/usr/bin/env python3
# Checks the Windows download, vorlix-windows.zip: its three files in the folder "vorlix", the
# program stripped, unsigned and needing nothing newer than 64-bit Windows 7 SP1, the README for
# Windows players (which Windows, the unsigned program's first start, the keys, versus play, the
# firewall, what Windows lacks yet) and the licences for players (the MIT licence word for word as
# LICENSE has it, the font's public-domain statement as view/font-LICENSE has it), both texts in
# UTF-8 with a byte-order mark and CRLF line ends, which every Notepad reads.
#
# Usage: check_download.py ZIP SOURCE_DIR   (exits 77, skipped, when scripts/build-windows has not
#                                            made the zip)

import os
import re
import struct
import sys
import unittest
import zipfile

ZIP = None
SOURCE_DIR = None

BYTE_ORDER_MARK = b"\xef\xbb\xbf"
TEXTS = ("vorlix/README.txt", "vorlix/LICENSES.txt")

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
WINDOWS_7 = (6, 1)

# What the program may import: functions that the system's own DLLs have on 64-bit Windows 7 SP1
# (every one of them since Windows XP x64 at least). A new import belongs here once its
# documentation shows it on Windows 7 SP1; one newer than that breaks the README's promise.
WINDOWS_7_SP1_IMPORTS = {
    "gdi32.dll": """BitBlt CombineRgn CreateCompatibleDC CreateDIBSection CreateRectRgn
        CreateRectRgnIndirect DeleteDC DeleteObject GdiFlush GetStockObject SelectObject
        SetStretchBltMode StretchBlt""",
    "kernel32.dll": """CloseHandle CreateSemaphoreW CreateThread DeleteCriticalSection EnterCriticalSection
        GetCurrentThreadId GetLastError GetModuleHandleA GetModuleHandleW GetProcAddress
        GetStartupInfoA GetTickCount InitializeCriticalSection IsDBCSLeadByteEx
        LeaveCriticalSection LoadLibraryW MultiByteToWideChar RaiseException ReleaseSemaphore
        RtlCaptureContext RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind SetLastError
        SetUnhandledExceptionFilter Sleep TlsAlloc TlsFree TlsGetValue TlsSetValue VirtualProtect
        VirtualQuery WaitForSingleObject WideCharToMultiByte __C_specific_handler lstrcmpA
        GetCommandLineW LocalFree lstrlenW CreateDirectoryW CreateFileW DeleteFileW
        FlushFileBuffers MoveFileExW ReadFile WriteFile FindClose FindFirstFileW FindNextFileW
        GetFileAttributesW GetLocalTime OutputDebugStringW CreateThread GetProcessHeap
        GetTickCount64 HeapAlloc HeapFree InitializeConditionVariable SleepConditionVariableCS
        WakeConditionVariable""",
    "msvcrt.dll": """___lc_codepage_func ___mb_cur_max_func __argc __argv __getmainargs __initenv
        __iob_func __set_app_type __setusermatherr _acmdln _amsg_exit _cexit _close _commode
        _errno _fmode _initterm _onexit _read abort calloc exit fprintf fputc fputs free fwrite
        localeconv malloc memchr memcmp memcpy memmove memset realloc signal strcmp strerror
        strlen strncmp vfprintf wcslen _lock _unlock _wgetenv _memicmp _scprintf _snprintf
        _strdup atoi getc islower isspace isupper isxdigit perror strchr strncpy strstr strtol
        strtoul tolower ungetc""",
    "iphlpapi.dll": """GetAdaptersAddresses GetBestInterface""",
    "user32.dll": """BeginPaint CreateWindowExA DefWindowProcA DestroyWindow DialogBoxParamA
        DispatchMessageA EndDialog EndPaint GetDC GetMessageA GetUpdateRgn GetWindowLongPtrA
        InvalidateRect KillTimer LoadCursorA LoadIconA MessageBoxA PostMessageA PostQuitMessage
        RegisterClassA ReleaseDC SendDlgItemMessageA SetDlgItemTextA SetTimer SetWindowLongPtrA
        SetWindowPos ShowWindow TranslateMessage UpdateWindow WindowFromDC
        CreateWindowExW DefWindowProcW DialogBoxParamW DispatchMessageW GetDlgItemTextW
        GetMessageW GetWindowLongPtrW LoadCursorW LoadIconW MessageBoxW PostMessageW
        RegisterClassW SetDlgItemTextW SetWindowLongPtrW CallWindowProcW CheckMenuItem GetDlgItem
        GetMenu GetParent SetWindowTextW wsprintfA""",
    "shell32.dll": """CommandLineToArgvW""",
    "comdlg32.dll": """GetOpenFileNameW""",
    "wsock32.dll": """WSAAsyncGetHostByName WSAAsyncSelect WSACancelAsyncRequest WSAGetLastError
        WSASetLastError WSAStartup accept bind closesocket connect getpeername getsockname htonl
        htons inet_addr listen ntohs recv send setsockopt shutdown socket""",
    "ws2_32.dll": """WSAAsyncSelect WSAGetLastError WSASetLastError WSAStartup accept bind
        closesocket connect freeaddrinfo getaddrinfo getpeername getsockname htonl htons listen
        ntohs recv send setsockopt shutdown socket
        WSACleanup getnameinfo inet_addr ntohl select sendto""",
}

# The README's sections in their order, and what each must tell (compared with the section's
# words, whatever their line breaks).
README_SECTIONS = [
    "Which Windows",
    "Starting",
    'The first start: "Windows protected your PC"',
    "Keys",
    "Versus play on two machines",
    "Against the computer",
    "Replays",
    "Options",
    "Licences",
]
README_TELLS = [
    ("Which Windows", "64-bit program for 64-bit Windows 7 with Service Pack 1 (SP1) or later"),
    ("Which Windows", "Windows 7 SP1, 8, 8.1, 10 and 11"),
    ("Which Windows", "It does not run on 32-bit Windows."),
    ('The first start: "Windows protected your PC"', "vorlix.exe is unsigned"),
    ('The first start: "Windows protected your PC"', "SmartScreen"),
    ('The first start: "Windows protected your PC"', 'a blue window, "Windows protected your PC"'),
    ('The first start: "Windows protected your PC"',
     "it does not mean that anything harmful was found in it"),
    ('The first start: "Windows protected your PC"',
     'click "More info", check that the app is vorlix.exe'),
    ('The first start: "Windows protected your PC"', 'and click "Run anyway".'),
    ("Against the computer", 'Choose a strength in the menu "コンピュータと対戦"'),
    ("Against the computer", '"vorlix.exe --practice 3"'),
    ("Against the computer", "ends with it"),
    ("Replays", "%LOCALAPPDATA%\\vorlix\\replays"),
    ("Replays", '"vorlix.exe --replay FILE" watches FILE'),
    ("Replays", "Enter takes control"),
    ("Licences", "See LICENSES.txt: the game is under the MIT licence"),
    ("Licences", "is in the public domain"),
]

LICENCE_SECTIONS = ["The game: the MIT licence", "The text font: public domain"]
LICENCES_TELL = [
    ("The game: the MIT licence", "In plain words: you may use the game, copy it, change it"),
    ("The game: the MIT licence", "The game comes with no warranty"),
    ("The text font: public domain", "Shinonome 16-dot bitmap fonts"),
    ("The text font: public domain", "Yasuyuki Furukawa and the /efont/ Project, 2001-2004"),
    ("The text font: public domain", "Their authors placed them in the public domain"),
]
# The fields of a machine-readable Debian copyright file, which mean nothing to a player.
DEBIAN_FIELD = re.compile(r"^(Format|Upstream-Name|Upstream-Contact|Files|Copyright|License|"
                          r"Comment|Source|Disclaimer):")


def pe_headers(exe):
    """The PE file's COFF header offset, optional header offset and section table."""
    header = struct.unpack_from("<I", exe, 0x3C)[0]
    assert exe[header:header + 4] == b"PE\0\0"
    count, = struct.unpack_from("<H", exe, header + 6)
    optional_size, = struct.unpack_from("<H", exe, header + 20)
    optional = header + 24
    first = optional + optional_size
    table = []
    for i in range(count):
        entry = first + 40 * i
        name = exe[entry:entry + 8].rstrip(b"\0").decode()
        size, address, raw_size, raw = struct.unpack_from("<IIII", exe, entry + 8)
        table.append((name, address, max(size, raw_size), raw))
    return header, optional, table


def sections(exe):
    """The PE file's section names and its COFF symbol table's offset."""
    header, _, table = pe_headers(exe)
    symbols, = struct.unpack_from("<I", exe, header + 12)
    return [entry[0] for entry in table], symbols


def data_directory(exe, index):
    """(address, size) of a 64-bit PE file's data directory entry."""
    _, optional, _ = pe_headers(exe)
    assert struct.unpack_from("<H", exe, optional)[0] == 0x20B, "not a 64-bit PE file"
    return struct.unpack_from("<II", exe, optional + 112 + 8 * index)


def imports(exe):
    """{DLL name in lower case: [imported function names]} from a 64-bit PE file."""
    _, _, table = pe_headers(exe)

    def offset(rva):
        for _, address, size, raw in table:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError("address %#x is in no section" % rva)

    def text(rva):
        start = offset(rva)
        return exe[start:exe.index(b"\0", start)].decode("ascii")

    found = {}
    descriptor = offset(data_directory(exe, 1)[0])
    while True:
        lookup, _, _, name, thunk = struct.unpack_from("<IIIII", exe, descriptor)
        if name == 0:
            return found
        functions = found.setdefault(text(name).lower(), [])
        entry = offset(lookup or thunk)
        while True:
            value, = struct.unpack_from("<Q", exe, entry)
            if value == 0:
                break
            # An import by number has the top bit set; one by name points at a hint and the name.
            functions.append("#%d" % (value & 0xFFFF) if value >> 63 else
                             text((value & 0x7FFFFFFF) + 2))
            entry += 8
        descriptor += 20


def text_sections(text):
    """{heading: its section's lines}, in the text's order, for a text whose headings are
    underlined with dashes."""
    lines = text.split("\n")
    found, current = {}, None
    for i, line in enumerate(lines):
        following = lines[i + 1] if i + 1 < len(lines) else ""
        if re.fullmatch(r"-{3,}", following):
            current = line
            found[line] = []
        elif current is not None and not re.fullmatch(r"-{3,}", line):
            found[current].append(line)
    return found


def section_words(text):
    """{heading: its section's words in one line}, whatever the line breaks."""
    return {heading: " ".join(" ".join(body).split())
            for heading, body in text_sections(text).items()}


def underlines(text):
    """(heading, underline) for every heading of the text."""
    lines = text.split("\n")
    return [(lines[i - 1], line) for i, line in enumerate(lines)
            if i > 0 and re.fullmatch(r"[-=]{3,}", line)]


def contains_lines(body, block):
    """Whether the lines of block stand, whole and in order, one after another within body."""
    return any(body[i:i + len(block)] == block for i in range(len(body) - len(block) + 1))


def source_lines(name):
    with open(os.path.join(SOURCE_DIR, name), encoding="utf-8") as f:
        return f.read().strip("\n").split("\n")


class DownloadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ZIP) as archive:
            cls.files = {info.filename: archive.read(info) for info in archive.infolist()}

    def text(self, name):
        """A text of the zip as the player's editor shows it: without its mark, LF line ends."""
        data = self.files[name]
        return data.decode("utf-8").lstrip("\ufeff").replace("\r\n", "\n")

    def test_it_holds_the_program_its_readme_and_the_licences(self):
        self.assertEqual(sorted(self.files),
                         ["vorlix/LICENSES.txt", "vorlix/README.txt", "vorlix/vorlix.exe"])

    def test_the_program_is_stripped(self):
        exe = self.files["vorlix/vorlix.exe"]
        self.assertEqual(exe[:2], b"MZ")
        names, symbols = sections(exe)
        self.assertIn(".rsrc", names)
        self.assertEqual([n for n in names if n.startswith((".debug", "/"))], [])
        self.assertEqual(symbols, 0)

    def test_the_program_is_unsigned_as_the_readme_says(self):
        # Data directory 4 holds the certificates of a signed program.
        self.assertEqual(data_directory(self.files["vorlix/vorlix.exe"], 4), (0, 0))

    def test_the_program_needs_nothing_newer_than_64_bit_windows_7_sp1(self):
        exe = self.files["vorlix/vorlix.exe"]
        header, optional, _ = pe_headers(exe)
        self.assertEqual(struct.unpack_from("<H", exe, header + 4)[0], IMAGE_FILE_MACHINE_AMD64)
        operating_system = struct.unpack_from("<HH", exe, optional + 40)
        subsystem_version = struct.unpack_from("<HH", exe, optional + 48)
        subsystem, = struct.unpack_from("<H", exe, optional + 68)
        # Windows refuses a program whose versions are newer than its own.
        self.assertLessEqual(operating_system, WINDOWS_7)
        self.assertLessEqual(subsystem_version, WINDOWS_7)
        self.assertEqual(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI)
        found = imports(exe)
        self.assertIn("user32.dll", found)
        for dll, functions in sorted(found.items()):
            with self.subTest(dll=dll):
                known = set(WINDOWS_7_SP1_IMPORTS.get(dll, "").split())
                self.assertEqual(sorted(set(functions) - known), [],
                                 "imports not known to be on 64-bit Windows 7 SP1")

    def test_the_texts_are_utf8_with_a_byte_order_mark(self):
        for name in TEXTS:
            with self.subTest(name=name):
                data = self.files[name]
                self.assertEqual(data[:3], BYTE_ORDER_MARK)
                self.assertEqual(data.count(BYTE_ORDER_MARK), 1)
                data.decode("utf-8")

    def test_the_texts_have_windows_line_ends(self):
        for name in TEXTS:
            with self.subTest(name=name):
                text = self.files[name]
                self.assertGreater(text.count(b"\r\n"), 10)
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"))
                self.assertTrue(text.endswith(b"\r\n"))

    def test_the_texts_headings_are_underlined_to_their_length(self):
        for name in TEXTS:
            for heading, underline in underlines(self.text(name)):
                with self.subTest(name=name, heading=heading):
                    self.assertEqual(len(underline), len(heading))

    def test_the_readme_tells_keys_versus_play_and_the_firewall(self):
        readme = self.text("vorlix/README.txt")
        for words in ("F1", "F2", "F3", "Left, Right", "Enter", "50000", "IPv4", "ポート番号",
                      "接続先", "Firewall", "Allow an app through firewall", "終了"):
            with self.subTest(words=words):
                self.assertIn(words, readme)

    def test_the_readme_has_its_sections_in_order(self):
        readme = self.text("vorlix/README.txt")
        self.assertRegex(readme.split("\n")[0], r"^VORLIX K/8 \d+\.\d+(\.\d+)* for Windows$")
        self.assertEqual(list(text_sections(readme)), README_SECTIONS)

    def test_the_readme_tells_which_windows_the_first_start_and_what_windows_lacks(self):
        words = section_words(self.text("vorlix/README.txt"))
        for section, told in README_TELLS:
            with self.subTest(section=section, told=told):
                self.assertIn(told, words.get(section, ""))
        first_start = words.get('The first start: "Windows protected your PC"', "")
        self.assertLess(first_start.find('"More info"'), first_start.find('"Run anyway"'))

    def test_the_licences_have_their_sections_in_order(self):
        self.assertEqual(list(text_sections(self.text("vorlix/LICENSES.txt"))), LICENCE_SECTIONS)

    def test_the_licences_tell_the_players_in_plain_words(self):
        words = section_words(self.text("vorlix/LICENSES.txt"))
        for section, told in LICENCES_TELL:
            with self.subTest(section=section, told=told):
                self.assertIn(told, words.get(section, ""))

    def test_the_licences_hold_the_mit_licence_word_for_word(self):
        licence = source_lines("LICENSE")
        self.assertEqual(licence[:3], ["MIT License", "", "Copyright (c) 2026 The VORLIX K/8 "
                                       "developers"])
        bodies = text_sections(self.text("vorlix/LICENSES.txt"))
        self.assertTrue(contains_lines(bodies.get("The game: the MIT licence", []), licence))

    def test_the_licences_hold_the_fonts_statement_word_for_word(self):
        font_licence = source_lines("view/font-LICENSE")
        # The authors' statement is what follows the "License:" line.
        start = next(i for i, line in enumerate(font_licence) if line.startswith("License: "))
        statement = "\n".join(font_licence[start + 1:]).strip("\n").split("\n")
        self.assertIn("  このアーカイブに含まれるすべてのフォントデータ、ドキュメント、スクリプ",
                      statement)
        self.assertTrue(any(line.startswith("In English: ") for line in statement))
        bodies = text_sections(self.text("vorlix/LICENSES.txt"))
        self.assertTrue(contains_lines(bodies.get("The text font: public domain", []), statement))

    def test_the_licences_are_no_debian_copyright_file(self):
        lines = self.text("vorlix/LICENSES.txt").split("\n")
        self.assertEqual([line for line in lines if DEBIAN_FIELD.match(line) or line == " ."], [])


if __name__ == "__main__":
    ZIP = sys.argv.pop(1)
    SOURCE_DIR = sys.argv.pop(1)
    if not os.path.exists(ZIP):
        print("SKIPPED: %s is missing; scripts/build-windows makes it" % ZIP)
        sys.exit(77)
    unittest.main(verbosity=2)
