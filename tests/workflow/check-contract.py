#!/usr/bin/env python3
"""What the workflow promises the rest of the tree, which actionlint cannot
see: the artifact each download names is one an upload names, the zip the
Windows jobs unpack is the one scripts/package-tests.sh writes (and the one
uploaded), every runner label is a current one, and each job that runs the
kit has a time-out above the kit's worst case (every test program stopped at
its time limit).

    check-contract.py [WORKFLOW...]    (default: .github/workflows/windows-tests.yml)

Prints one line per finding, "WORKFLOW: finding", and exits with 1 when there
is any.  Reads the workflow line by line (the standard library has no YAML),
which is enough for the plain block style it is written in."""

import re
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]

# GitHub-hosted runner labels, as GitHub lists them (checked 2026-12): the
# retired ones say when they went, so that a copy using one is told why.
CURRENT_LABELS = {
    "ubuntu-latest", "ubuntu-24.04", "ubuntu-22.04", "ubuntu-24.04-arm", "ubuntu-22.04-arm",
    "windows-latest", "windows-2025", "windows-2022", "windows-11-arm",
    "macos-latest", "macos-15", "macos-14", "macos-13",
}
RETIRED_LABELS = {
    "windows-2019": "retired in June 2025",
    "windows-2016": "retired in 2022",
    "ubuntu-20.04": "retired in April 2025",
    "ubuntu-18.04": "retired in 2023",
    "macos-12": "retired in 2024",
    "macos-11": "retired in 2024",
}


def kit_zip_name():
    text = (TOP / "scripts/package-tests.sh").read_text()
    found = re.findall(r'^zip_path=.*/([^/"]+\.zip)"', text, re.M)
    if len(found) != 1:
        sys.exit("check-contract.py: cannot find the kit's zip name in scripts/package-tests.sh")
    return found[0]


def kit_worst_minutes():
    limit = re.search(r"kTimeLimitMinutes\s*=\s*(\d+)", (TOP / "tests/kit/ResultCount.h").read_text())
    programs = re.findall(r"^e2e_test\(", (TOP / "tests/e2e/CMakeLists.txt").read_text(), re.M)
    if not limit or not programs:
        sys.exit("check-contract.py: cannot find the kit's time limit or its test programs")
    return int(limit.group(1)) * len(programs), len(programs), int(limit.group(1))


def indent(line):
    return len(line) - len(line.lstrip(" "))


def value(line):
    return line.split(":", 1)[1].strip().strip("'\"")


def jobs(lines):
    """(name, first line, end line) of each job under "jobs:"."""
    start = next((i for i, l in enumerate(lines) if l.rstrip() == "jobs:"), None)
    if start is None:
        return []
    heads = [i for i in range(start + 1, len(lines))
             if lines[i].strip() and not lines[i].lstrip().startswith("#") and indent(lines[i]) == 2]
    return [(lines[h].strip().rstrip(":"), h, heads[n + 1] if n + 1 < len(heads) else len(lines))
            for n, h in enumerate(heads)]


def artifact_steps(lines, begin, end, action):
    """The name and path of each step of `action` (upload-artifact, ...)."""
    steps = []
    for i in range(begin, end):
        if re.match(r"\s*-?\s*uses:\s*actions/" + action + "@", lines[i]):
            step = {"line": i + 1}
            base = indent(lines[i])
            for j in range(i + 1, end):
                if lines[j].strip() and indent(lines[j]) <= base and not lines[j].strip().startswith("with:"):
                    if indent(lines[j]) < base or lines[j].lstrip().startswith("-"):
                        break
                m = re.match(r"\s*(name|path):\s*(.*)", lines[j])
                if m and indent(lines[j]) > base:
                    step[m.group(1)] = m.group(2).strip().strip("'\"")
            steps.append(step)
    return steps


def check(path):
    lines = Path(path).read_text().splitlines()
    findings = []
    zip_name = kit_zip_name()
    worst, programs, limit = kit_worst_minutes()

    uploads = artifact_steps(lines, 0, len(lines), "upload-artifact")
    downloads = artifact_steps(lines, 0, len(lines), "download-artifact")
    uploaded = {u.get("name") for u in uploads}
    for d in downloads:
        if d.get("name") not in uploaded:
            findings.append(f"line {d['line']}: downloads the artifact \"{d.get('name')}\", which no step uploads "
                            f"(uploaded: {', '.join(sorted(n for n in uploaded if n))})")
    kit_uploads = [u for u in uploads if u.get("path", "").endswith(".zip")]
    for u in kit_uploads:
        if Path(u["path"]).name != zip_name:
            findings.append(f"line {u['line']}: uploads {u['path']}, but scripts/package-tests.sh writes {zip_name}")
    for i, line in enumerate(lines):
        m = re.search(r"tar(?:\.exe)?\s+-xf\s+(\S+)", line)
        if m and m.group(1) != zip_name:
            findings.append(f"line {i + 1}: unpacks {m.group(1)}, but scripts/package-tests.sh writes {zip_name}")

    for name, begin, end in jobs(lines):
        labels = []
        runs_kit = False
        timeout = None
        for i in range(begin, end):
            line = lines[i]
            m = re.match(r"\s*runs-on:\s*(.+)", line)
            if m and "${{" not in m.group(1):
                labels.append((i + 1, m.group(1).strip().strip("'\"")))
            m = re.match(r"\s*os:\s*\[(.*)\]", line)
            if m:
                labels += [(i + 1, l.strip().strip("'\"")) for l in m.group(1).split(",") if l.strip()]
            if "run-tests.cmd" in line and not line.lstrip().startswith("#"):
                runs_kit = True
            m = re.match(r"\s*timeout-minutes:\s*(\d+)", line)
            if m and indent(line) == 4:
                timeout = int(m.group(1))
        for number, label in labels:
            if label in RETIRED_LABELS:
                findings.append(f"line {number}: job {name}: the runner label {label} was {RETIRED_LABELS[label]}")
            elif label not in CURRENT_LABELS:
                findings.append(f"line {number}: job {name}: {label} is not a current GitHub-hosted runner label")
        if runs_kit and (timeout is None or timeout <= worst):
            findings.append(f"job {name}: timeout-minutes {timeout if timeout is not None else '(none: 360)'} "
                            f"is not above the kit's worst case, {worst} minutes ({programs} test programs, "
                            f"each stopped after {limit})")
    return findings


def main():
    paths = sys.argv[1:] or [str(TOP / ".github/workflows/windows-tests.yml")]
    failed = False
    for path in paths:
        for finding in check(path):
            print(f"{path}: {finding}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
