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
  forge.py add-attribute PROGRAM OUT OID TEXT
                                        an unsigned attribute of type OID
                                        (dotted) holding TEXT, added to the
                                        program's signature: no key needed
  forge.py add-attribute-to-signature SIGNATURE OUT OID TEXT
                                        the same, to a DER PKCS#7 signature
                                        (an MSI's, as extract-signature
                                        writes it)
  forge.py add-certificate PROGRAM OUT CERT
                                        the certificate CERT (PEM) added to
                                        the program's signature's
                                        certificates: no key needed
Each keeps the program's certificate table as signing tools write it
(padded to 8 bytes, its sizes and the PE checksum made to match).
"""
import base64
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


def element(data, at):
    """The DER element at at: (tag, header length, content length)."""
    tag, first = data[at], data[at + 1]
    if first < 128:
        return tag, 2, first
    count = first - 128
    return tag, 2 + count, int.from_bytes(data[at + 2:at + 2 + count], "big")


def encode(tag, content):
    length = len(content)
    if length < 128:
        header = bytes([tag, length])
    else:
        octets = length.to_bytes((length.bit_length() + 7) // 8, "big")
        header = bytes([tag, 128 + len(octets)]) + octets
    return header + content


def children(data):
    """The elements of data (the content of a constructed element)."""
    out, at = [], 0
    while at < len(data):
        tag, header, length = element(data, at)
        out.append(data[at:at + header + length])
        at += header + length
    return out


def content(whole):
    _, header, length = element(whole, 0)
    return whole[header:header + length]


def oid(dotted):
    arcs = [int(a) for a in dotted.split(".")]
    body = bytes([arcs[0] * 40 + arcs[1]])
    for arc in arcs[2:]:
        septets = [arc & 0x7F]
        arc >>= 7
        while arc:
            septets.insert(0, 0x80 | (arc & 0x7F))
            arc >>= 7
        body += bytes(septets)
    return encode(0x06, body)


def change_signature(program, out, change):
    """program with its signature (the first entry of its certificate
    table) replaced by change(signature)."""
    data = bytearray(open(program, "rb").read())
    optional = struct.unpack_from("<I", data, 60)[0] + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directory = optional + (96 if magic == 0x10B else 112) + 32
    table, size = struct.unpack_from("<II", data, directory)
    if table + size != len(data):
        sys.exit("forge.py: the certificate table is not at the end of " + program)
    _, header, length = element(data, table + 8)
    signature = change(bytes(data[table + 8:table + 8 + header + length]))
    entry = signature + b"\0" * (-len(signature) % 8)
    data[table:] = struct.pack("<IHH", 8 + len(entry), 0x200, 2) + entry
    struct.pack_into("<I", data, directory + 4, 8 + len(entry))
    struct.pack_into("<I", data, optional + 64, pe_checksum(data, optional + 64))
    open(out, "wb").write(data)


def change_signed_data(signature, change):
    """signature (ContentInfo of a SignedData) with the SignedData's
    elements replaced by change(elements)."""
    info = children(content(signature))
    signed_data = children(content(content(info[1])))
    return encode(0x30, info[0] + encode(0xA0, encode(0x30, b"".join(change(signed_data)))))


def with_attribute(signature, dotted, text):
    attribute = encode(0x30, oid(dotted) + encode(0x31, encode(0x0C, text.encode())))

    def change(signed_data):
        infos = children(content(signed_data[-1]))
        parts = children(content(infos[0]))
        if parts[-1][0] == 0xA1:
            # A SET OF, in the order of its encodings, as DER has it and
            # as osslsigncode writes it when it attaches the signature.
            parts[-1] = encode(0xA1, b"".join(sorted(children(content(parts[-1])) + [attribute])))
        else:
            parts.append(encode(0xA1, attribute))
        infos[0] = encode(0x30, b"".join(parts))
        return signed_data[:-1] + [encode(0x31, b"".join(infos))]
    return change_signed_data(signature, change)


def add_attribute(program, out, dotted, text):
    change_signature(program, out, lambda signature: with_attribute(signature, dotted, text))


def add_attribute_to_signature(signature, out, dotted, text):
    open(out, "wb").write(with_attribute(open(signature, "rb").read(), dotted, text))


def add_certificate(program, out, certificate):
    pem = open(certificate).read()
    der = base64.b64decode("".join(pem.split("-----")[2].split()))

    def change(signed_data):
        for i, part in enumerate(signed_data):
            if part[0] == 0xA0:
                signed_data[i] = encode(0xA0, content(part) + der)
                return signed_data
        return signed_data[:3] + [encode(0xA0, der)] + signed_data[3:]
    change_signature(program, out, lambda signature: change_signed_data(signature, change))


if __name__ == "__main__":
    {"widen-table": widen_table, "fold-issuer": fold_issuer, "add-attribute": add_attribute,
     "add-attribute-to-signature": add_attribute_to_signature, "add-certificate": add_certificate}[sys.argv[1]](*sys.argv[2:])
