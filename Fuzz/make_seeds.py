#!/usr/bin/env python3
"""Writes the seed corpora under Fuzz/Corpus/<Target>/. Run from anywhere; it rewrites the seeds it owns.

PacketParser: one valid packet of each body layout, and near misses of each packet rule.
TcpPacketSplitter: streams of packets in reads cut at awkward places, in the input form the fuzzer reads
  (a framing byte, the stream, then the read sizes taken from the back as FuzzedDataProvider does).
ConnectionString: the documented forms and near misses.
HeaderParser: no copies here; scripts/fuzz.sh reads the plug-in's headers and the header tool's fixtures in place.
"""
import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = pathlib.Path(__file__).resolve().parent / "Corpus"


def packet(displacement=0, reference=0, name=b"Actor", count=None, body=None, begin=0xDDFF, end=0xEEFF, seed=1):
    values = (6 if reference else 0) + 6 + 58 * (6 if displacement else 3)
    if body is None:
        body = [math.sin(seed * 7 + index) * 90.0 for index in range(values)]
    data_count = len(body) if count is None else count
    header = struct.pack("<HIHBBI32sIIIIH", begin, 1, data_count, displacement, reference, 7 + seed, name, seed, 0, 0, 0, end)
    assert len(header) == 64
    return header + struct.pack("<%df" % len(body), *body)


def splitter_input(framing, stream, reads, largest):
    """The fuzzer's input that feeds stream to the splitter in reads of the given sizes."""
    assert sum(reads) == len(stream)
    width = 2 if largest > 255 else 1
    from_back = []
    for size in reads:
        assert size <= largest
        from_back += [size >> 8, size & 0xFF] if width == 2 else [size]
    return bytes([framing]) + stream + bytes(reversed(from_back))


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def packets():
    for displacement in (0, 1):
        for reference in (0, 1):
            write("PacketParser", "layout-d%d-r%d" % (displacement, reference), packet(displacement, reference, seed=displacement * 2 + reference))
    valid = packet()
    write("PacketParser", "extra-values", packet(body=[1.0] * 200))
    write("PacketParser", "header-only", packet(body=[]))
    write("PacketParser", "too-few-values", packet(displacement=1, body=[2.0] * 180))
    write("PacketParser", "one-byte-more", valid + b"\0")
    write("PacketParser", "truncated", valid[:100])
    write("PacketParser", "markers-swapped", packet(begin=0xFFDD, end=0xFFEE))
    write("PacketParser", "long-name", packet(name=b"N" * 32))
    write("PacketParser", "empty-name", packet(name=b""))
    write("PacketParser", "special-floats", packet(body=[float("nan"), float("inf"), -float("inf"), 1e38, -0.0, 5e-45] * 30))


def streams():
    one, two = packet(seed=1), packet(displacement=1, seed=2, name=b"Actor2")
    header_only = packet(body=[])
    stream = one + two + header_only + one
    cuts = [30, 34, len(one) - 64, 64, 500, len(two) - 564, 64, 0, 700, len(one) - 700]
    write("TcpPacketSplitter", "packets-cut-in-header-and-body", splitter_input(0, stream, cuts, 2048))
    write("TcpPacketSplitter", "two-packets-one-read", splitter_input(0, one + one, [len(one)] * 2, 2048))
    bulk = header_only * 20 + header_only[:35]
    write("TcpPacketSplitter", "header-only-packets", splitter_input(0, bulk, [64 * 5, 64 * 5 + 1, 64 * 5 - 1, len(bulk) - 64 * 15], 2048))
    wrong = bytearray(one)
    wrong[6:8] = struct.pack("<H", 187)
    desync = bytes(wrong) + one + one
    write("TcpPacketSplitter", "datacount-out-of-step", splitter_input(0, desync, [len(one)] * 3, 2048))
    # Compact framing, 3-byte headers whose last byte's low bits give the body length.
    compact = bytes([0, 0, 0, 9, 9, 2, 1, 2, 7, 7, 0, 0, 0, 15] + list(range(15)) + [1, 1, 0])
    reads = [1, 2, 0, 5, 3, 0, 3, 0, 15, 0, 3, 0]
    write("TcpPacketSplitter", "compact-framing", splitter_input(1 + 2 * 2, compact, reads, 64))


def connection_strings():
    texts = [
        "127.0.0.1:7002, 0, 127.0.0.1:7001",
        "0.0.0.0:7002,1,127.0.0.1:7001",
        " \t0.0.0.0:7002 ,\t1 , 127.0.0.1:7001\t",
        "127.0.0.1:7002,,127.0.0.1:7001",
        "127.0.0.1:7002, true, 127.0.0.1:7001, 9",
        "127.0.0.1:7002, 0",
        "255.255.255.255:65535, off, 1.2.3.4:0",
        "256.0.0.1:7002, 1, 127.0.0.1:99999",
    ]
    for index, text in enumerate(texts):
        write("ConnectionString", "string-%d" % index, text.encode())


if __name__ == "__main__":
    packets()
    streams()
    connection_strings()
