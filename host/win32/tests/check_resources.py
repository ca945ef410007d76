#!/usr/bin/env python3
"""Reads lumora.exe's resources back with wrestool (icoutils) and checks them:
the version resource, the manifest, the icon group and the PE header.

  check_resources.py PATH/TO/lumora.exe
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

EXE = sys.argv[1]
errors = []


def check(condition, message):
    if not condition:
        errors.append(message)


def resource(type_id, name=None):
    cmd = ["wrestool", "-x", "--raw", f"--type={type_id}"] + ([f"--name={name}"] if name else []) + [EXE]
    return subprocess.run(cmd, capture_output=True, check=True).stdout


def block(data, offset):
    """One node of the version tree: (key, value bytes, children); nodes are 32-bit aligned."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[pos:pos + size]
    pos = (pos + size + 3) & ~3
    children = []
    while pos < end:
        child, pos = block(data, pos)
        children.append(child)
    return (key, value, children), (end + 3) & ~3


def version_info():
    (key, fixed, children), _ = block(resource(16), 0)
    check(key == "VS_VERSION_INFO", f"version resource key {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    check(signature == 0xFEEF04BD, "no fixed file information")
    for what, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        check(numbers == (1, 0, 0, 1), f"fixed {what} version {numbers}, expected 1.0.0.1")
    strings = {}
    for name, _, tables in children:
        if name == "StringFileInfo":
            for _, _, entries in tables:
                for entry, value, _ in entries:
                    strings[entry] = value.decode("utf-16-le").rstrip("\0")
    return strings


strings = version_info()
expected = {"FileVersion": "1.0.0+1", "ProductVersion": "1.0.0+1", "ProductName": "lumora",
            "InternalName": "lumora", "FileDescription": "lumora", "OriginalFilename": "lumora.exe"}
for name, value in expected.items():
    check(strings.get(name) == value, f"{name} is {strings.get(name)!r}, expected {value!r}")
for name in ("CompanyName", "LegalCopyright"):
    check(strings.get(name), f"{name} is missing")

manifest = ET.fromstring(resource(24, 1))
ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "ws": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
      "compat": "urn:schemas-microsoft-com:compatibility.v1"}
awareness = manifest.find("v3:application/v3:windowsSettings/ws:dpiAwareness", ns)
check(awareness is not None and awareness.text.strip() == "PerMonitorV2", "manifest: no per-monitor v2 DPI awareness")
level = manifest.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
check(level is not None and level.get("level") == "asInvoker", "manifest: not run as invoker")
systems = [e.get("Id").lower() for e in manifest.findall("compat:compatibility/compat:application/compat:supportedOS", ns)]
check("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in systems, f"manifest: Windows 10 not declared supported ({systems})")

icon_group = resource(14, 101)
_, group_type, icon_count = struct.unpack_from("<HHH", icon_group) if len(icon_group) >= 6 else (0, 0, 0)
check(group_type == 1 and icon_count > 0, "no icon group 101")

with open(EXE, "rb") as f:
    image = f.read(4096)
pe = struct.unpack_from("<I", image, 0x3C)[0]
check(image[pe:pe + 4] == b"PE\0\0", "not a PE image")
machine = struct.unpack_from("<H", image, pe + 4)[0]
subsystem = struct.unpack_from("<H", image, pe + 24 + 68)[0]
check(machine == 0x8664, f"machine {machine:#x}, expected x86-64")
check(subsystem == 2, f"subsystem {subsystem}, expected the Windows GUI")

if errors:
    print("\n".join("FAIL " + e for e in errors), file=sys.stderr)
    sys.exit(1)
print("ok resources")
