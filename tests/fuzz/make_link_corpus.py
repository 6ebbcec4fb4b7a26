#!/usr/bin/env python3
"""Writes the seed corpus of link_fuzz: well-formed server replies of every kind.

Each seed is a list of exchanges: one selector byte (the operation, in link_fuzz.cpp's
order), a 16-bit little-endian segment length and the bytes the server sends.
Run from anywhere: python3 tests/fuzz/make_link_corpus.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE / "corpus" / "link"

EVENT_RECORDS, VOICE_DICT, SOUND, YUV, COLOR_MAPS, JPEG, VERSION = range(7)
SIGNATURE = b"ORVSERV\0"
YUV10_TAG = 0x05010010


def le32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def framed(payload):
    return le32(len(payload)) + payload


def exchange(operation, segment):
    assert len(segment) <= 0xFFFF
    return bytes([operation]) + struct.pack("<H", len(segment)) + segment


def event(sequence, code, sub=0, level=0, pitch=0, position=0, status=0):
    body = bytearray(40)
    struct.pack_into("<H", body, 6, status)
    struct.pack_into("<I", body, 24, code)
    struct.pack_into("<I", body, 28, sub)
    struct.pack_into("<H", body, 32, level)
    struct.pack_into("<H", body, 34, pitch)
    struct.pack_into("<I", body, 36, position)
    return le32(sequence) + bytes(body)


def event_records():
    return b"".join([
        event(1, 0x00010301, sub=0x00020001, level=3),       # voice command, scolded
        event(2, 0x00010301, sub=7),                          # voice command without a name
        event(3, 0x00020A01, level=4),                        # joy, a mood event
        event(4, 0x00020B01, level=5),                        # awakening, an instinct
        event(6, 0x00020101, position=0x00104402),            # ball, after a sequence gap
        event(7, 0x00060101, status=2),                       # ball lost
        event(8, 0xFFFFFFFF, sub=0xFFFFFFFF, level=0xFFFF, pitch=0xFFFF, position=0xFFFFFFFF),
    ])


def voice_dictionary():
    entries = [(1, 1000), (2, 1100), (-1, 900), (12, 0xFFFFFFFF), (0, 0)]
    entries += [(n, 1000 + 50 * n) for n in range(3, 8)]
    return b"".join(struct.pack("<iI", word, time) for word, time in entries)


def sound(chunks):
    data = bytearray()
    for n in range(chunks):
        data += struct.pack("<II", n, 2048)
        data += bytes((n * 7 + i) & 0xFF for i in range(2048))
    return bytes(data)


def yuv10():
    record = bytearray(31700)
    struct.pack_into("<I", record, 0, YUV10_TAG)
    for i in range(20, len(record)):
        record[i] = (i * 37 + (i >> 7)) & 0xFF
    return bytes(record)


def color_map():
    return bytes(((x // 11) | (y // 9) << 4) & 0xFF for y in range(72) for x in range(88))


def hello(major=2, minor=52, stick=1, language=0):
    return SIGNATURE + bytes([major, minor, stick, language])


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    jpeg = (HERE / "corpus" / "jpeg" / "camera_176x144.jpg").read_bytes()
    grey = (HERE / "corpus" / "jpeg" / "grey_40x30.jpg").read_bytes()
    nothing = le32(0)
    seeds = {
        "event_records": exchange(EVENT_RECORDS, framed(event_records())),
        "event_records_nothing": exchange(EVENT_RECORDS, nothing),
        "event_records_partial": exchange(EVENT_RECORDS, framed(event_records()[:50])),
        "voice_dictionary": exchange(VOICE_DICT, framed(voice_dictionary())),
        "sound_two_chunks": exchange(SOUND, framed(sound(2))),
        "sound_ten_chunks": exchange(SOUND, framed(sound(10))),
        "yuv10": exchange(YUV, framed(yuv10())),
        "yuv10_after_nothing": exchange(YUV, nothing + nothing + framed(yuv10())),
        "color_maps": exchange(COLOR_MAPS, framed(color_map())),
        "jpeg_camera": exchange(JPEG, framed(jpeg)),
        "jpeg_grey_after_nothing": exchange(JPEG, nothing + framed(grey)),
        "jpeg_negative_length": exchange(JPEG, le32(-5)),
        "version": exchange(VERSION, hello()),
        "version_old": exchange(VERSION, hello(major=1, minor=99, stick=4, language=3)),
        # One poll of the monitor, then the camera tool's sound, as a session.
        "monitor_tick": b"".join([
            exchange(JPEG, framed(grey)),
            exchange(COLOR_MAPS, framed(color_map())),
            exchange(EVENT_RECORDS, framed(event_records())),
            exchange(VOICE_DICT, framed(voice_dictionary())),
            exchange(SOUND, framed(sound(1))),
            exchange(VERSION, hello()),
        ]),
    }
    for name, data in seeds.items():
        (OUT / name).write_bytes(data)


if __name__ == "__main__":
    main()
