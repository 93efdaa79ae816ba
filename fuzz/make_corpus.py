#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target (fuzz/<area>/corpus/seed-*): small inputs of every shape each parser
reads, made here from nothing. Run it again after changing a seed; inputs kept as regression inputs (any other name)
are left alone."""

import io
import json
import pathlib
import struct
import sys
import zipfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent


def write(area, name, data):
    folder = ROOT / area / "corpus"
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    (folder / ("seed-" + name)).write_bytes(data)


def clear_seeds(area):
    folder = ROOT / area / "corpus"
    if folder.is_dir():
        for path in folder.glob("seed-*"):
            path.unlink()


# Configuration: the JSON file, a zero byte, then the legacy console-variable lines.
def config():
    plain = {"Window": {"Width": 640, "Height": 480, "Backend": {"Id": 0, "Name": "OpenGL"}},
             "CVars": {"gVolume": 5, "gScale": 1.5, "gOverlayFont": "Sans",
                       "gTint": {"R": 255, "G": 128, "B": 0, "A": 192, "Type": "RGBA"}},
             "ConfigVersion": 3}
    write("config", "plain", json.dumps(plain, indent=4))
    write("config", "legacy", json.dumps({"CVars": {}}) + "\0" +
          'gVol = 5\ngScale = 1.5\ngName = "Bob"\ngTint = #FF8000C0\ngShort = #FF8000\ngCrlf = 7\r\n'
          "no separator\ngTail = 2 = 3\n\ngBlank = \ngHuge = 99999999999\n")
    write("config", "nested", '{"a":' * 40 + "1" + "}" * 40)
    write("config", "dotted", json.dumps({"CVars": {"gPort.Resolution.Mode": 2, "a.b": {"c.d": [1, 2, {"e": None}]}}}))
    write("config", "broken", '{"Window": {"Width": 640,')
    # A name whose dots would nest it deeper than the reader takes, in the file and in the legacy lines.
    deep = "g" + ".a" * 299
    write("config", "deep-name", json.dumps({"CVars": {deep: 1, "gVol": 2}}) + "\0" + deep.replace(".", "/") + " = 1\n")
    write("config", "not-object", "[1, 2, 3]")


# Archives: a first byte of 0 and a zip image, or 1 and name/contents pairs of a folder.
def zip_image(entries, compress=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compress) as archive:
        for name, contents in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = compress
            archive.writestr(info, contents)
    return buffer.getvalue()


def version_entry(version, byte_order=0):
    return bytes([byte_order]) + struct.pack("<I" if byte_order == 0 else ">I", version)


def archive():
    manifest = json.dumps({"name": "Pack", "icon": "icon.png", "author": "Someone", "version": "2.5",
                           "website": "https://example.org", "description": "A pack", "license": "MIT",
                           "codeVersion": 3, "gameVersion": 7, "binaries": ["a.bin"], "priority": 2})
    entries = [("version", version_entry(0x1234ABCD)), ("manifest.json", manifest), ("a.bin", b"payload"),
               ("textures/b.png", b"\x89PNG....")]
    write("archive", "zip-deflated", b"\0" + zip_image(entries))
    write("archive", "zip-stored", b"\0" + zip_image(entries, zipfile.ZIP_STORED))
    write("archive", "zip-no-manifest", b"\0" + zip_image([("a.bin", b"x")]))
    write("archive", "zip-short-version", b"\0" + zip_image([("version", b"\0\1")]))
    folder = b"\0".join([b"version", version_entry(7, 1), b"manifest.json", manifest.encode(), b"sub/c.txt", b"text"])
    write("archive", "folder", b"\1" + folder)
    write("archive", "folder-bad-manifest", b"\1manifest.json\0{\"name\": 5, \"binaries\": {}}")


# Resources: a first byte of 0 and a file with its own header, or 1 and a .meta text, a zero byte and the file.
def binary_resource(type_code, version, payload, byte_order=0, custom=False):
    form = "<" if byte_order == 0 else ">"
    header = bytes([byte_order, 1 if custom else 0, 0, 0]) + struct.pack(form + "IIQ", type_code, version, 0x42)
    return header + bytes(64 - len(header)) + payload


def png(width, height):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes([x * 40 % 256, 80, 160, 255]) * width for x in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def resource():
    json_type, shader_type, font_type, texture_type = 0x4A534F4E, 0x53484144, 0x464F4E54, 0x47544558
    write("resource", "json", b"\0" + binary_resource(json_type, 0, b'{"a": [1, 2, {"b": "c"}]}\0'))
    write("resource", "json-big-endian", b"\0" + binary_resource(json_type, 0, b"[true, null]", byte_order=1))
    write("resource", "shader", b"\0" + binary_resource(shader_type, 0, b"void main() {}\0tail"))
    write("resource", "font", b"\0" + binary_resource(font_type, 0, bytes(range(64))))
    write("resource", "texture", b"\0" + binary_resource(texture_type, 0, png(4, 3)))
    write("resource", "xml", b"\0<Shader Version=\"0\"><Text>x</Text></Shader>")
    write("resource", "meta-json", b"\1" + json.dumps({"path": "real/file.json", "type": "Json", "version": 0}).encode()
          + b"\0" + b'{"k": 1}')
    write("resource", "meta-xml", b"\1" + json.dumps({"format": "XML", "type": "Shader", "version": 0,
                                                      "isCustom": True}).encode() + b"\0<Shader/>")
    write("resource", "meta-texture", b"\1" + json.dumps({"type": "GuiTexture", "version": 0}).encode() + b"\0" +
          png(2, 2))


# Mapping records: a configuration whose port lists name records of every kind.
def mapping():
    records = {
        "ButtonMappings": {
            "P1-B32768-KB30": {"ButtonMappingClass": "KeyboardKeyToButtonMapping", "Bitmask": 32768,
                               "KeyboardScancode": 30},
            "P1-B32768-SDLB0": {"ButtonMappingClass": "SDLButtonToButtonMapping", "Bitmask": 32768,
                                "SDLControllerButton": 0},
            "P1-B16384-MW1": {"ButtonMappingClass": "MouseWheelToButtonMapping", "Bitmask": 16384,
                              "WheelDirection": 1},
            "P1-B16384-MB2": {"ButtonMappingClass": "MouseButtonToButtonMapping", "Bitmask": 16384,
                              "MouseButton": 2},
            "P1-B16384-SDLA1": {"ButtonMappingClass": "SDLAxisDirectionToButtonMapping", "Bitmask": 16384,
                                "SDLControllerAxis": 1, "AxisDirection": -1},
        },
        "AxisDirectionMappings": {
            "P1-S0-D0-KB44": {"AxisDirectionMappingClass": "KeyboardKeyToAxisDirectionMapping", "Stick": 0,
                              "Direction": 0, "KeyboardScancode": 44},
            "P1-S0-D2-SDLA1": {"AxisDirectionMappingClass": "SDLAxisDirectionToAxisDirectionMapping", "Stick": 0,
                               "Direction": 2, "SDLControllerAxis": 1, "AxisDirection": -1},
        },
        "GyroMappings": {"P1-G": {"GyroMappingClass": "SDLGyroMapping", "Sensitivity": 1.0, "NeutralPitch": 0.0,
                                  "NeutralYaw": 0.0, "NeutralRoll": 0.0}},
        "RumbleMappings": {"P1-R": {"RumbleMappingClass": "SDLRumbleMapping", "LowFrequencyIntensity": 50,
                                    "HighFrequencyIntensity": 50}},
        "LEDMappings": {"P1-L": {"LEDMappingClass": "SDLLEDMapping", "ColorSource": 1,
                                 "SavedColor": {"R": 1, "G": 2, "B": 3, "A": 255}}},
    }
    ports = {"Port1": {"Buttons": {"32768ButtonMappingIds": "P1-B32768-KB30,P1-B32768-SDLB0,",
                                   "16384ButtonMappingIds": "P1-B16384-MW1,P1-B16384-MB2,P1-B16384-SDLA1,"},
                       "LeftStick": {"LeftAxisDirectionMappingIds": "P1-S0-D0-KB44,P1-S0-D2-SDLA1,"},
                       "GyroMappingIds": "P1-G,", "RumbleMappingIds": "P1-R,", "LEDMappingIds": "P1-L,"}}
    write("mapping", "every-kind", json.dumps({"CVars": {"gControllers": {**records, **ports}}}, indent=1))
    broken = {"ButtonMappings": {"X": {"ButtonMappingClass": "SDLButtonToButtonMapping", "Bitmask": 0}}}
    write("mapping", "broken-record", json.dumps({"CVars": {"gControllers": {
        **broken, "Port1": {"Buttons": {"32768ButtonMappingIds": "X,,Y,"}}}}}))


# Shardel: a template, then each include after a zero byte (named "1", "2", ...).
def shardel():
    header = "@shardel(type='fragment')\n"
    write("shardel", "blocks", header + "@if(a)\nyes @{n + 1}\n@elseif(b > 1.0)\nmaybe\n@else\nno\n@end\n"
          "@for(i in 0..n)\n@{i} @{table[i][0]} @{weights[i]}\n@end\n@{s}\n")
    write("shardel", "loops", header + "@for(i in 0..2)\n@for(j in 0..3)\n@{i * 3 + j}\n@end\n@end\n"
          "@for(w in weights)\n@{w}\n@end\n")
    write("shardel", "include", header + "@include(\"1\")\n@{x}\n\0@shardel(type=x)\n@{x = 5}\n@include(\"2\")\n"
          "\0@shardel(type=x)\nnested @{f(7)}\n")
    write("shardel", "expressions", header + "@{if a == 1 then 2 else 3}\n@{!a || (n >= 3 && b < 3.0)}\n"
          "@{s + \"x\"}\n@{f(a, 2)}\n")
    write("shardel", "line-blocks", header + "@if(a) @{n} vec4 v;\n@for(i in 0..2) x@{i}\n")


# Shader cache: a first byte of 0 and a cache entry, 1 and a pipeline cache file, 2 and the program list.
def fnv1a(parts):
    value = 0xCBF29CE484222325
    for part in parts:
        for byte in struct.pack("<Q", len(part)) + part:
            value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def shader_cache():
    key = 0x5155454E4C4F5746
    payload = b"#version 450\nvoid main() {}\n"
    entry = b"TVLSHDR1" + struct.pack("<QQ", key, fnv1a([payload])) + payload
    write("shader_cache", "entry", b"\0" + entry)
    write("shader_cache", "entry-wrong-key", b"\0" + b"TVLSHDR1" + struct.pack("<QQ", 7, fnv1a([payload])) + payload)
    uuid = bytes((i * 7) & 0xFF for i in range(16))
    write("shader_cache", "pipeline", b"\1" + struct.pack("<IIII", 32, 1, 0x10DE, 0x2204) + uuid + b"x" * 100)
    write("shader_cache", "pipeline-foreign", b"\1" + struct.pack("<IIII", 32, 1, 0x1002, 1) + uuid)
    write("shader_cache", "list", b"\2" + b"0123456789abcdef 00000000000000ff\n1 2\n# note\nzz yy\n")


# Kiv9: streams and PERS-SZP containers.
def kiv9_stream(data, matches=()):
    """All literals, then each (distance, length) back-reference in order."""
    flags, literal_bytes, refs = [], bytearray(data), bytearray()
    flags += [1] * len(data)
    extra = bytearray()
    total = len(data)
    for distance, length in matches:
        flags.append(0)
        if length <= 17:
            refs += bytes([((length - 2) << 4) | ((distance - 1) >> 8), (distance - 1) & 0xFF])
        else:
            refs += bytes([(distance - 1) >> 8, (distance - 1) & 0xFF])
            extra.append(length - 18)
        total += length
    while len(flags) % 32:
        flags.append(0)
    words = b"".join(struct.pack(">I", int("".join(map(str, flags[i:i + 32])), 2)) for i in range(0, len(flags), 32))
    ref_at = 16 + len(words)
    byte_at = ref_at + len(refs)
    # Literals and long lengths share the byte stream, in the order the decoder meets them: here every literal
    # comes first.
    return b"Kiv9" + struct.pack(">III", total, ref_at, byte_at) + words + bytes(refs) + bytes(literal_bytes) + extra


def kiv9():
    write("kiv9", "literals", kiv9_stream(b"hello, world"))
    write("kiv9", "matches", kiv9_stream(b"abcd", [(4, 8), (1, 20), (2, 3)]))
    stream = kiv9_stream(b"container", [(9, 9)])
    patches = struct.pack(">II", 0, 4) + struct.pack(">II", 8, 12)
    header_size = 24 + len(patches)
    container = b"PERS-SZP" + struct.pack(">IIII", header_size, 18, 32, 2) + patches + stream
    write("kiv9", "container", container)
    write("kiv9", "container-bad", b"PERS-SZP" + struct.pack(">IIII", 8, 100, 10, 1))


# Display lists: big-endian command words at blob address 0x30000000, segment 6 over the same bytes.
def cmd(w0, w1=0):
    return struct.pack(">II", w0, w1)


def translator():
    blob = 0x30000000
    end = cmd(0xDF000000)
    vertices = b"".join(struct.pack(">hhhHhhBBBB", x, y, 0, 0, 0, 0, 255, 255, 255, 255)
                        for x, y in ((0, 0), (100, 0), (0, 100)))
    matrix = b"".join(struct.pack(">i", 0x00010000 if i % 5 == 0 else 0) for i in range(16))
    viewport = struct.pack(">8h", 640, 480, 511, 0, 640, 480, 511, 0)
    # Data after the commands: the list refers to it by blob and by segment address.
    lst = [cmd(0xE7000000), cmd(0xD9000000, 0x00000000), cmd(0xFC121824, 0xFF33FFFF)]
    n = 8
    data_at = (n + 1) * 8
    lst += [cmd(0xDC080008, blob + data_at + 48 + 64), cmd(0xDA380003, 0x06000000 + data_at + 48),
            cmd(0x01003006, blob + data_at), cmd(0x05000204, 0), end]
    body = b"".join(lst)
    body += bytes(data_at - len(body))
    write("translator", "triangle", body + vertices + matrix + viewport)
    write("translator", "calls", cmd(0xDE000000, blob + 24) + cmd(0xDE010000, 0x06000018) + end +
          cmd(0xE7000000) + end)
    write("translator", "no-end", cmd(0xE7000000) * 4)
    write("translator", "textures", cmd(0xFD100000, blob + 48) + cmd(0xF5100000, 0x07000000) + cmd(0xE6000000) +
          cmd(0xF3000000, 0x073FF100) + cmd(0xF2000000, 0x0007C07C) + end + bytes(64))
    write("translator", "segments", cmd(0xDB060018, blob) + cmd(0xDE000000, 0x06000028) + end + cmd(0xE7000000) +
          cmd(0xE7000000) + end)
    write("translator", "ucode", cmd(0xDD000000, 5) + cmd(0xE7000000) + end)
    write("translator", "branch-z", cmd(0xE1000000, blob + 24) + cmd(0x04000000, 0) + end + end)


# The command line: each zero byte ends an argument.
def command_line():
    write("command_line", "rom", "game.qzb\0--battle\0003\0--frames\00060")
    write("command_line", "launcher", "--launcher\0extra")
    write("command_line", "tool", "--export-tarvel-save\0out.sav\0in.sav")
    write("command_line", "selftest", "rom.qzb\0--text-selftest")


# Save files: a first byte that chooses (even: the console's SRAM image, odd: a handheld cartridge save). A console
# input's next byte names the record whose two copies the rest fills (0xFF: the rest is the whole file's start); a
# handheld input's next byte names its party (0) or one of its twelve boxes (1-12), which the rest fills (0xFF: the
# rest is the whole file's start). The target fills what is missing.
SAVE_RECORDS = ([("team", 592 * i, 296) for i in range(16)] + [("box", 9472 + 2752 * i, 1376) for i in range(4)] +
                [("item_box", 20480 + 448 * i, 224) for i in range(4)] +
                [("list", 22272, 4512), ("options", 31296, 16), ("continue", 31328, 648)])


# Where each kind of record keeps its entry count (a big-endian 16-bit number).
SAVE_COUNTS = {"team": 18, "box": 18, "item_box": 10, "list": 2}


def save_record(size, salt, kind):
    body = bytearray((i * 7 + salt) & 0xFF for i in range(size - 6)) + b"VORP"
    if kind in SAVE_COUNTS:
        # A few entries, as a save in use holds: the pattern's count would fill every slot, and a full list costs
        # the fuzzer as much as a hundred inputs of a few creatures each.
        body[SAVE_COUNTS[kind]:SAVE_COUNTS[kind] + 2] = struct.pack(">h", 2 + salt % 3)
    body = bytes(body)
    return body + struct.pack(">H", sum(body) & 0xFFFF)


def save():
    write("save", "console-blank", b"\0")
    image = bytearray(32768)
    for index, (kind, offset, size) in enumerate(SAVE_RECORDS):
        record = save_record(size, index, kind)
        image[offset:offset + 2 * size] = record + record
        if kind != "team" or offset == 0:
            # One seed per kind of record, its copies equal and then the backup broken, as a torn write leaves it.
            write("save", "console-" + kind, bytes([0, index]) + record + record)
            write("save", "console-" + kind + "-torn", bytes([0, index]) + record + record[:size // 2])
    # The whole file read through the dictionary: its first two teams (valid copies, so that the normaliser takes it).
    write("save", "console-whole", b"\0\xff" + bytes(image[:2 * 592]))
    write("save", "console-pattern", b"\0\xff" + bytes((i * 7) & 0xFF for i in range(4096)))
    write("save", "console-footers", b"\0\xff" + (bytes(58) + b"VORP\0\0") * 64)
    write("save", "handheld-blank", b"\1\xff" + bytes(512))
    write("save", "handheld-pattern", b"\1\xff" + bytes((i * 13) & 0xFF for i in range(4096)))
    # The party (list 0) and a box in the second bank (list 9), each with a few creatures and their names.
    write("save", "handheld-party", b"\1\0" + handheld_list(404, 6, 44, 0x008, 0x110, 0x152, 3))
    write("save", "handheld-box", b"\1\x09" + handheld_list(1122, 20, 33, 0x016, 0x2AA, 0x386, 4))


def handheld_list(size, capacity, record, records, ots, nicks, count):
    data = bytearray(size)
    data[0] = count
    for i in range(count):
        data[1 + i] = 0x99 + i
        data[records + record * i:records + record * (i + 1)] = bytes([0x99 + i, 0, 30, 5, 0]) + bytes(
            (k * 11 + i) & 0xFF for k in range(record - 5))
        data[ots + 11 * i:ots + 11 * (i + 1)] = b"\x80\x81\x82\x50" + bytes(7)
        data[nicks + 11 * i:nicks + 11 * (i + 1)] = bytes([0x83 + i]) + b"\x84\x50" + bytes(8)
    data[1 + count] = 0xFF
    return bytes(data)


# Input recordings as the program writes them.
def recording():
    header = "# vorptarvel input recording v1: frame, then button stick_x stick_y for pads 1-4\n"
    tags = "# game audio\n# load waits\n# paced logo hold\n# frist logo hold\n# dovk timing\n# controllers 1 3\n"
    lines = "1 0 0 0 0 0 0 0 0 0 0 0 0\n40 32768 -5 7 0 0 0 4096 0 0 0 0 0\n600 0 0 0 0 0 0 0 0 0 0 0 0\n"
    write("recording", "full", header + tags + lines + "# end 600\n# end 1200\n")
    write("recording", "odd-lines", "x 1 2\n12 1 2 3\n" + "9" * 300 + " 1 2 3 4 5 6 7 8 9 10 11 12\n# end\n")


# Cross-check case files: one command a line.
def case_file():
    write("case_file", "battle", "# a booted battle\nseed 0x1234\nrule Battle_Random@Battle_Hit 1,2,0x30\n"
          "crin 0 * hp=20 level=50 nick=ABC\ncrin 1 2 m1=33 maxhp=0xFFFF\nstop 3\nnomusic\nmode 9\nai 1\n"
          "think 20\narena 4\nintro 0\ntrainer 1 RIVAL\nact 0 m1 s2 3\ndump /tmp/x\ndump_every 2\n"
          "dump_res 320x240\nframes 600\n")
    write("case_file", "odd", "crin\nact 7 m1\nrule Nope 1\ndump_res x\nseed\n\n  \t\n")


# Translation tables: a header row, then rows with quoted cells, escapes and line breaks.
def translation():
    header = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n"
    rows = ('T1,0123456789abcdef0123456789abcdef,80001000 80002000,"\\xa4\\xa2",Yes,Si,Ja,Sim,Ne,Oui,Si,\n'
            'T2,fedcba9876543210fedcba9876543210,,"a, ""quoted""\nline",Two,,,,,,,note\r\n'
            'T3,short,,x,y\n')
    write("translation", "table", header + rows)
    write("translation", "no-columns", "a,b,c\n1,2,3\n")


# The glyph file: code point, colon, 32 or 64 hex digits.
def unifont():
    write("unifont", "glyphs", "# comment\n0041:0000000018242442427E424242420000\n"
          "3042:00000000010001000FF801000100010001F0020C04020402040104010000000000\n"
          "0042:00 \r\n0043:000000\nnot a line\n")


def sfnt(version, tables):
    tables = dict(tables)
    directory = version + struct.pack(">HHHH", len(tables), 0, 0, 0)
    offset = 12 + 16 * len(tables)
    data = b""
    for tag in sorted(tables):
        table = tables[tag] + bytes(-len(tables[tag]) % 4)
        directory += tag.encode() + struct.pack(">III", 0, offset + len(data), len(table))
        data += table
    return directory + data


def font_tables(glyphs, long_metrics):
    head = struct.pack(">IIIIHH", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000) + bytes(16)
    head += struct.pack(">hhhhHHhhh", 0, 0, 1000, 1000, 0, 8, 2, 0, 0)
    hhea = struct.pack(">Ihhh", 0x00010000, 850, -150, 0) + struct.pack(">H", 1000) + bytes(22)
    hhea += struct.pack(">H", long_metrics)
    hmtx = struct.pack(">Hh", 1000, 0) * long_metrics
    maxp = struct.pack(">IH", 0x00005000, glyphs)
    # Format 4: 'A' to glyph 1, then the closing segment.
    sub = struct.pack(">HHHHHHH", 4, 32, 0, 4, 4, 1, 0) + struct.pack(">HHH", 0x41, 0xFFFF, 0)
    sub += struct.pack(">HHhhHH", 0x41, 0xFFFF, 1 - 0x41, 1, 0, 0)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    return {"head": head, "hhea": hhea, "hmtx": hmtx, "maxp": maxp, "cmap": cmap}


def cff_index(entries):
    if not entries:
        return b"\0\0"
    out = struct.pack(">HB", len(entries), 2)
    offset = 1
    out += struct.pack(">H", offset)
    for entry in entries:
        offset += len(entry)
        out += struct.pack(">H", offset)
    return out + b"".join(entries)


# Outline fonts: a TrueType square, a composite made of it, and a CFF square with a global subroutine.
def font():
    square = [(100, 0), (900, 0), (900, 700), (100, 700)]
    simple = struct.pack(">hhhhh", 1, 100, 0, 900, 700) + struct.pack(">HH", 3, 0) + b"\x01" * 4
    last = 0
    for x, _ in square:
        simple += struct.pack(">h", x - last)
        last = x
    last = 0
    for _, y in square:
        simple += struct.pack(">h", y - last)
        last = y
    simple += bytes(-len(simple) % 4)
    composite = struct.pack(">hhhhh", -1, 100, 0, 900, 700) + struct.pack(">HHbb", 0x0002, 1, 10, -10)
    composite += bytes(-len(composite) % 4)
    tables = font_tables(3, 3)
    tables["glyf"] = simple + composite
    tables["loca"] = struct.pack(">HHHH", 0, 0, len(simple) // 2, (len(simple) + len(composite)) // 2)
    write("font", "truetype", sfnt(b"\x00\x01\x00\x00", tables))

    def small(v):
        return bytes([v + 139])
    rect = small(100) + small(100) + b"\x15" + b"\xf8\x88" + small(0) + b"\x05" + small(0) + b"\xf8\x88" + b"\x05"
    subrs = [rect + b"\x0b"]
    char_strings = [b"\x0e", small(-107) + b"\x1d\x0e", rect + b"\x0e"]
    top = b"\x1d" + bytes(4) + b"\x11"
    head = b"\x01\x00\x04\x01" + cff_index([b"A"])
    strings = cff_index([])
    globals_ = cff_index(subrs)
    at = len(head) + len(cff_index([top])) + len(strings) + len(globals_)
    top = b"\x1d" + struct.pack(">I", at) + b"\x11"
    tables = font_tables(3, 3)
    tables["CFF "] = head + cff_index([top]) + strings + globals_ + cff_index(char_strings)
    write("font", "cff", sfnt(b"OTTO", tables))
    write("font", "not-a-font", b"GIF89a" + bytes(40))


# JPEG streams in the game's layout (both quantisation tables in one segment, the four Huffman tables in another),
# each Huffman table a single one-bit code, so that every block is a DC difference of 0 and an end of block.
def jpeg():
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    quant = b"".join(bytes([t]) + bytes(range(1, 65)) for t in (0, 1))
    one_code = bytes([1]) + bytes(15) + b"\0"
    huffman = b"".join(bytes([c]) + one_code for c in (0x00, 0x01, 0x10, 0x11))
    for name, sampling, width, height, blocks in (("four-blocks", 0x22, 32, 16, 12), ("two-blocks", 0x21, 32, 8, 8)):
        frame = struct.pack(">BHHB", 8, height, width, 3) + bytes([1, sampling, 0, 2, 0x11, 1, 3, 0x11, 1])
        scan = bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])
        bits = blocks * 2 * 2  # a DC and an end-of-block code per block, two macroblocks
        data = bytes(bits // 8) + (bytes([0xFF >> (bits % 8)]) if bits % 8 else b"")
        write("jpeg", name, b"\xff\xd8" + segment(0xDB, quant) + segment(0xC0, frame) + segment(0xC4, huffman) +
              segment(0xDA, scan) + data + b"\xff\xd9")


# Handheld ROMs: the header's entry at 0x100 jumps to a program at 0x150.
def tobik_rom():
    def rom(program):
        image = bytearray(0x150 + len(program))
        image[0x100:0x104] = b"\x00\xc3\x50\x01"
        image[0x134:0x13e] = b"QUENLOWTST"
        image[0x150:] = program
        return bytes(image)
    # A counter shown through the serial port, then a loop.
    write("tobik_rom", "serial", rom(b"\x3e\x41\xe0\x01\x3e\x81\xe0\x02\x3c\x18\xf6"))
    write("tobik_rom", "spin", rom(b"\x18\xfe"))
    write("tobik_rom", "halt", rom(b"\xfb\x76\x18\xfd"))
    write("tobik_rom", "trap", rom(b"\x40\xd3"))


# A whole 1 MiB cartridge of the Uzo edition with every table the cover-art decoder looks for: the species records,
# the index table, a compare chain that picks bank 5 for the cover creature, the palette table and a blank 1 x 1
# picture (a run of 32 pairs per plane).
def cover_cartridge():
    rom = bytearray(1 << 20)
    rom[0x134:0x13f] = b"VORPLIN UZO"
    picture = bytes([0x11, 0x3c, 0x13, 0xc1])
    for k in range(1, 31):
        rom[0x2000 + (k - 1) * 28] = k
    rom[0x2000:0x200b] = bytes([0x01, 0x2D, 0x31, 0x31, 0x2D, 0x41, 0x16, 0x03, 0x2D, 0x40, 0x55])
    record = 0x2000 + 3 * 28
    rom[record + 10:record + 13] = bytes([picture[0], 0x00, 0x48])
    rom[0x3000:0x3008] = bytes([0x70, 0x73, 0x20, 0x23, 0x15, 0x64, 0x22, 0x50])
    rom[0x3000 + 20] = 4
    steps = [(200, 6, 0x28), (21, 5, 0x28), (201, 6, 0x28), (1, 6, 0x38)]
    for n, (index, bank, op) in enumerate(steps):
        last = n == len(steps) - 1
        rom[0x1000 + 7 * n:0x1000 + 7 * n + 7] = bytes([0xFE, index, 0x3E, bank, op, 0x02 if last else 0x10,
                                                       0x3E if last else 0x78])
    rom[0x1000 + 7 * len(steps)] = 6
    rom[0x3400:0x340a] = bytes([0x10, 0x16, 0x16, 0x16, 0x12, 0x12, 0x12, 0x13, 0x13, 0x13])
    rom[0x3400 + 152 + 0x12 * 8:0x3400 + 160 + 0x12 * 8] = struct.pack("<4H", 0x7FFF, 0x03E0, 0x7C00, 0x0000)
    rom[5 * 0x4000 + 0x800:5 * 0x4000 + 0x800 + len(picture)] = picture
    return bytes(rom)


# Cover pictures of handheld cartridges: a selector byte (even: picture data in a made-up ROM, odd: a whole ROM),
# then a 1 x 1 picture of one run per plane, a header with the edition's title, and a whole cartridge.
def cart_art():
    write("cart_art", "runs", b"\x00\x11\x3f\x80\x00\x3f\x80")
    write("cart_art", "packets", b"\x00\x22\x5b\x6d\xb6\xdb\x6d\x80\xaa\x55\x00")
    header = bytearray(0x150)
    header[0x134:0x13f] = b"VORPLIN UZO"
    write("cart_art", "header", b"\x01" + bytes(header))
    write("cart_art", "cartridge", b"\x01" + cover_cartridge())


# The ".western" names store: a header, good entries, and lines of every kind the reader refuses.
def western_store():
    header = b"# Western names of the Vorplin the PC port has seen on Western Tobik cartridges: key, nickname, OT\n"
    write("western_store", "entries", header + b"123403ff7c6061 8081 -\n123403ff7c6061 8082 a0a1\n")
    write("western_store", "refused", b"010203 80 81\nzz 80 81\n0102030 80 81\n01020304 80\n" + b"0" * 600 + b"\n")


# Western saves (padded to 32 KiB by the target): the boxes never set up, all set up, and counts out of range.
def western_view():
    # The save's start (zero-filled past the input's end, so a short save has empty boxes), then 3-byte edits of the
    # view and their count in the last byte.
    def save(current_box, party_count, box_count, banks, edits=b""):
        image = bytearray(b"\xff" * (0x8000 if banks else 0x30C0 + 1122))
        image[0x2598:0x259b] = b"\x91\x84\x83"
        image[0x284C] = current_box
        image[0x2F2C] = party_count
        image[0x30C0] = box_count
        if banks:
            for bank in (0x4000, 0x6000):
                for box in range(6):
                    image[bank + 1122 * box] = box_count
        return bytes(image) + edits + bytes([len(edits) // 3])
    write("western_view", "unset", save(0x03, 2, 3, False))
    write("western_view", "setup", save(0x85, 6, 20, False, b"\x28\x42\x8f\x40\x00\x40"))
    write("western_view", "banks", save(0x85, 1, 2, True))
    write("western_view", "overfull", save(0xFF, 255, 255, False, b"\x2e\xd5\xff\x45\x66\xfe"))


AREAS = {"config": config, "archive": archive, "resource": resource, "mapping": mapping, "shardel": shardel,
         "shader_cache": shader_cache, "kiv9": kiv9, "translator": translator, "command_line": command_line,
         "save": save, "recording": recording, "case_file": case_file, "translation": translation,
         "unifont": unifont, "font": font, "jpeg": jpeg, "tobik_rom": tobik_rom,
         "cart_art": cart_art,
         "western_store": western_store, "western_view": western_view}

if __name__ == "__main__":
    for area in sys.argv[1:] or AREAS:
        clear_seeds(area)
        AREAS[area]()
