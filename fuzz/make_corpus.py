#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Run from anywhere: python3 fuzz/make_corpus.py. The files are committed; rerun after changing a
request layout. Dispatcher records are  command u16 | status u16 | length u16 | payload;  frame
assembler seeds are one segment-size byte followed by whole frames with their checksums.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MP3_HEAD = b"ID3\x03audio/x-mp3\x00\x00\x00\x00\x00\x00"


def fcs16(data):
    fcs = 0xFFFF
    for byte in data:
        fcs ^= byte
        for _ in range(8):
            fcs = (fcs >> 1) ^ 0x8408 if fcs & 1 else fcs >> 1
    return fcs ^ 0xFFFF


def frame(command, payload=b"", status=0):
    head = struct.pack("<BHHhB", 0x16, command, len(payload), status, 0xFF)
    body = head + payload
    return body + struct.pack("<H", fcs16(body))


def record(command, payload=b"", status=0):
    return struct.pack("<HhH", command, status, len(payload)) + payload


def field(text, size):
    raw = text.encode("latin-1") if isinstance(text, str) else text
    return (raw + b"\x00" * size)[:size]


def descriptor(storage, category, name):
    return struct.pack("<I", storage) + field(category, 64) + field(name, 532)


def begin_content(name, category, size, storage=0, resume=0):
    return field(name, 260) + field(category, 64) + struct.pack("<HHI", storage, resume, size)


def begin_folder(name, mime, size, folder="", new_list=0, storage=0):
    head = field(name, 260) + field(mime, 64) + struct.pack("<HHI", storage, 0, size)
    tail = struct.pack("<HHHH", new_list, 0, 1 if folder else 0, 0)
    return head + tail + (field(folder, 260) if folder else b"")


def range_(end, start):
    return struct.pack("<ii", end, start)


def sessions():
    music = MP3_HEAD + bytes(range(64))
    up = [record(0x1011, begin_content("A12345.dcf", "MULTIMEDIA/MOD", len(music))),
          record(0x1012, music[:20]), record(0x1012, music[20:])]
    return {
        "connect": [record(0x101)],
        "disconnect": [record(0x101), record(0x17F)],
        "generic": [record(0x301), record(0x501), record(0x502), record(0x1300, b"\0" * 4),
                    record(0x1301, b"\x01"), record(0x1301, b"\x00"), record(0x9999)],
        "device_info": [record(0x201), record(0x701, range_(432, 0)), record(0x202),
                        record(0x203)],
        "upload_music": up,
        "upload_query_playlist": up + [record(0x1001, b"*.dcf;*.mlf;\x00"),
                                       record(0x701, range_(4096, 0))],
        "upload_resume": [record(0x1011, begin_content("A12345.dcf", "MULTIMEDIA/MOD", 84,
                                                       resume=1)), record(0x1012, music[:10])],
        "upload_lyric_refused": [record(0x1011, begin_content("A12345.dcf", "MULTIMEDIA/LYR", 4))],
        "upload_mlf": [record(0x1011, begin_content("A12345.mlf", "MULTIMEDIA/MLF", 4)),
                       record(0x1012, b"mlf!")],
        "upload_card": [record(0x1011, begin_content("B12345.dcf", "MULTIMEDIA/MOD", 4, 1)),
                        record(0x1012, b"abcd")],
        "upload_folder": [record(0x1013, begin_folder("game.mob", "application/x-wipi-app", 5,
                                                      "/Store/Apps/Game", new_list=1)),
                          record(0x1014, b"hello"), record(0x1015)],
        "upload_folder_category": [record(0x1013, begin_folder("A1.dcf", "MULTIMEDIA/MOD", 3)),
                                   record(0x1014, b"abc")],
        "upload_folder_escape": [record(0x1013, begin_folder("x.mob", "application/x-wipi-jar", 1,
                                                             "/../../outside")),
                                 record(0x1014, b"x")],
        "upload_name_escape": [record(0x1011, begin_content("../../x.dcf", "MULTIMEDIA/MOD", 1)),
                               record(0x1012, b"x")],
        "playlist_upload": [record(0x401, struct.pack("<I", 40)),
                            record(0x1004, b"<MULTIMEDIA/MOD:0:0:0:0:A12345>A12345.dcf\n")],
        "playlist_query_all": [record(0x1001, b"*.*;\x00"), record(0x701, range_(9, 0))],
        "install_commit": [record(0x1015)],
        "move": up + [record(0x601, descriptor(0, "MULTIMEDIA/MOD", "A12345.dcf")[:600] +
                                     descriptor(1, "MULTIMEDIA/MOD", "A12345.dcf")[:69])],
        "move_escape": [record(0x601, descriptor(0, "MULTIMEDIA/MOD", "../../canary.txt")[:600] +
                                      descriptor(0, "MULTIMEDIA/MOD", "x.dcf")[:69])],
        "delete": up + [record(0x1003, descriptor(0, "MULTIMEDIA/MOD", "A12345.dcf")[:69])],
        "delete_escape": [record(0x1003, descriptor(0, "MULTIMEDIA/MOD", "..\\..\\canary.txt"))],
        "map_delete": [record(0x1005, field("application/vnd.qrv.mapdata", 64) +
                              field(b"\x10\x20\x30\x40", 260) + struct.pack("<I", 4))],
        "file_info": up + [record(0x1002, descriptor(0, "MULTIMEDIA/MOD", "A12345.dcf")[:80]),
                           record(0x701, range_(300, 0))],
        "content_ids": [record(0x1100, b"application/x-wipi-app\x00"),
                        record(0x701, range_(68, 0))],
        "read_file": [record(0x1200, b"\\Windows\\playlist.lst\x00"), record(0x701, range_(64, 0))],
        "read_file_escape": [record(0x1200, b"\\..\\canary.txt\x00"), record(0x1200, b"/etc/passwd\x00")],
        "folder_size": [record(0x1201, b"\\*.*\x00"), record(0x1201, b"\\Windows\\*.*\x00")],
        "file_size": up + [record(0x1202, b"\\My Documents\\Tavio\\A12345.dcf\x00")],
        "readback_bad_range": [record(0x701, range_(-1, 0)), record(0x701, range_(0, 5))],
    }


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    for name, records in sessions().items():
        write("dispatcher_fuzzer", name, b"".join(records))
        stream = b""
        for r in records:
            command, status, length = struct.unpack_from("<HhH", r)
            stream += frame(command, r[6:6 + length], status)
        write("frame_assembler_fuzzer", name, b"\x07" + stream)
    write("frame_assembler_fuzzer", "bad_magic", b"\x01" + b"\x15" + b"\0" * 9)
    write("frame_assembler_fuzzer", "bad_checksum", b"\x02" + frame(0x101)[:-1] + b"\0")
    write("frame_assembler_fuzzer", "oversized", b"\x03" + struct.pack("<BHHhB", 0x16, 0x1012,
                                                                      0xFFFF, 0, 0xFF))
    write("frame_assembler_fuzzer", "largest", b"\x04" + frame(0x1300, b"\x5a" * 40950))

    lines = (b"<MULTIMEDIA/MOD:0:0:0:0:A12345>A12345.dcf\n"
             b"<MULTIMEDIA/MOD:1:0:0:0:B1>B1.dcf\n")
    write("content_lists_fuzzer", "playlist_filtered", b"\x20*.dcf;\x00" + lines)
    write("content_lists_fuzzer", "playlist_all", b"\x7e*.*;\x00" + lines)
    write("content_lists_fuzzer", "playlist_long_line",
          b"\x12\x00<MULTIMEDIA/MOD:0:0:0:0:" + b"x" * 600 + b">y.dcf\n")
    write("content_lists_fuzzer", "playlist_remove", b"\x10/tavio/A12345.dcf\x00" + lines)
    write("content_lists_fuzzer", "install_good",
          b"\x01\x00<application/x-wipi-app:0:0:0:0:/Store/Apps>game.mob\n")
    write("content_lists_fuzzer", "install_bad", b"\x01\x00game.mob\n<a:b>c.mob")

    write("registry_text_fuzzer", "values",
          ("Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"OEMInfo\"=\"HX-710 \\\"Test\\\"\"\r\n"
           "\"Number\"=dword:0000000a\r\n@=\"default\"\r\n"
           "\"Wide\"=hex(1):41,00,42,00,00,00\r\n\"Bin\"=hex:01,02,\\\r\n  03\r\n"
           "; comment\r\n\r\n[HKEY_CLASSES_ROOT\\DCFFile]\r\n"
           "\"TavioLocalPath\"=\"\\\\My Documents\\\\Tavio\"\r\n"
           "[HKEY_USERS\\Other]\r\n\"x\"=\"y\"\r\n"
           "[HKEY_CURRENT_USER\\A\\B]\r\n\"\uc74c\"=\"\ub0b4\"\n").encode("utf-8"))
    write("registry_text_fuzzer", "delete_forms",
          b"Windows Registry Editor Version 5.00\n\n[-HKEY_LOCAL_MACHINE\\Gone]\n"
          b"[HKEY_LOCAL_MACHINE\\Keep]\n\"v\"=-\n\"w\"=dword:ffffffff\n")

    for name, path in {"music": "\\My Documents\\Tavio\\A12345.dcf", "root": "\\",
                       "dotdot": "\\Music\\..\\..\\x", "link_out": "/Up/fs/Windows",
                       "link_host": "\\Music\\Host\\etc\\passwd", "deep_link": "Music/Deep/Out/x",
                       "case": "\\WINDOWS\\PLAYLIST.LST", "bad_chars": "\\a:b\\c*d",
                       "korean": "\\\ub0b4 \uc74c\uc545\\a.dcf"}.items():
        write("handset_path_fuzzer", name, path.encode("utf-16-le"))


if __name__ == "__main__":
    main()
