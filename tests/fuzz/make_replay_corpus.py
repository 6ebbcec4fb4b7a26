#!/usr/bin/env python3
"""Writes the seed corpus of replay_fuzz that comes from the shipped demo recording.

The demo's first two chunks made a whole file (data end, footer, magic), and the same cut
inside its second chunk, as a killed recording ends. The other seeds (a zstd bomb, chunks
claiming a gibibyte, a record past its chunk, a chunk short of its claim) are the hostile files
of the replay tests, kept with KORVA_REPLAY_FILES_DIR=DIR robotsim_tests
--gtest_filter='HostileFiles*'.
Run from anywhere: python3 tests/fuzz/make_replay_corpus.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE / "corpus" / "replay"
DEMO = HERE.parent.parent / "robotsim" / "sessions" / "demo.mcap"
CHUNK, DATA_END, FOOTER = 0x06, 0x0F, 0x02


def records(data):
    """(offset, opcode, length of the whole record) from the header on."""
    position = 8
    while position + 9 <= len(data) - 8:
        opcode = data[position]
        (length,) = struct.unpack_from("<Q", data, position + 1)
        yield position, opcode, 9 + length
        position += 9 + length


def record(opcode, content):
    return bytes([opcode]) + struct.pack("<Q", len(content)) + content


def main():
    demo = DEMO.read_bytes()
    magic = demo[:8]
    chunks_seen, end = 0, 0
    for offset, opcode, size in records(demo):
        if opcode == CHUNK:
            chunks_seen += 1
            if chunks_seen == 3:
                break
        end = offset + size
    whole = (demo[:end] + record(DATA_END, bytes(4)) + record(FOOTER, bytes(20)) + magic)
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "demo_two_chunks.mcap").write_bytes(whole)
    (OUT / "demo_cut_in_a_chunk.mcap").write_bytes(whole[:30000])


if __name__ == "__main__":
    main()
