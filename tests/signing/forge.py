#!/usr/bin/env python3
"""Changes a signed program as a forger would, where osslsigncode has no
command for it.
  forge.py widen-table PROGRAM OUT       4 KiB of chosen bytes after the
                                        signature, inside the certificate
                                        table, its sizes and the PE checksum
                                        made to match
  forge.py fold-issuer SIGNATURE OUT     the signer's issuer in a DER PKCS#7
                                        signature with its first letter in
                                        lower case (the SignerInfo comes
                                        last, and the signature does not
                                        cover it)
"""
import struct
import sys


def pe_checksum(data, field):
    """The PE checksum of data, its own 4 bytes at field counted as zero."""
    total = 0
    for i in range(0, len(data), 2):
        if field <= i < field + 4:
            continue
        word = data[i] | (data[i + 1] << 8 if i + 1 < len(data) else 0)
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (((total & 0xFFFF) + (total >> 16)) + len(data)) & 0xFFFFFFFF


def widen_table(program, out):
    data = bytearray(open(program, "rb").read())
    optional = struct.unpack_from("<I", data, 60)[0] + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directory = optional + (96 if magic == 0x10B else 112) + 32
    table, size = struct.unpack_from("<II", data, directory)
    if table + size != len(data):
        sys.exit("forge.py: the certificate table is not at the end of " + program)
    chosen = (b"chosen bytes, hidden in the certificate table. " * 100)[:4096]
    data += chosen
    struct.pack_into("<I", data, directory + 4, size + len(chosen))
    struct.pack_into("<I", data, table, struct.unpack_from("<I", data, table)[0] + len(chosen))
    struct.pack_into("<I", data, optional + 64, pe_checksum(data, optional + 64))
    open(out, "wb").write(data)


def fold_issuer(signature, out, name=b"Kindharbour Throwaway CA"):
    data = bytearray(open(signature, "rb").read())
    at = data.rindex(name)
    data[at:at + 1] = data[at:at + 1].lower()
    open(out, "wb").write(data)


if __name__ == "__main__":
    {"widen-table": widen_table, "fold-issuer": fold_issuer}[sys.argv[1]](*sys.argv[2:4])
