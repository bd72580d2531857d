#!/usr/bin/env python3
"""Checks that every relative link in the tree's Markdown files resolves.

    python3 tests/docs/check-links.py [ROOT]

ROOT defaults to the top of the tree this script lies in.  For each tracked
Markdown file, every relative link ([text](target), [ref]: target and
<a href="target">) must name a file or folder that exists and, with a
#fragment, a heading of that Markdown file whose GitHub anchor is the
fragment.  Prints "FILE:LINE: broken link TARGET (reason)" for each link that
does not, and exits with 1 when there is any.
"""

import os
import re
import subprocess
import sys
import unicodedata
from urllib.parse import unquote

# Links that leave the tree: nothing here to check them against.
EXTERNAL = re.compile(r"^(https?|mailto):", re.IGNORECASE)
INLINE_LINK = re.compile(r"!?\[[^\]]*\]\(\s*(<[^>]*>|[^)\s]*)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HREF = re.compile(r"<a\s[^>]*\bhref\s*=\s*[\"']([^\"']*)[\"']", re.IGNORECASE)
# Explicit anchors (<a name="x">, id="x") count as headings: GitHub keeps them.
HTML_ANCHOR = re.compile(r"<[a-z][^>]*\b(?:name|id)\s*=\s*[\"']([^\"']+)[\"']", re.IGNORECASE)
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT_UNDERLINE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+)(.+?)(?<!`)\1(?!`)")


def markdown_files(root):
    """The tracked Markdown files, as paths relative to ROOT, sorted.

    git's list is used only where ROOT is the top of a work tree: below it,
    an untracked folder (a test's copy) would give an empty list and pass.
    """
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                             capture_output=True, text=True, check=True).stdout.strip()
        if os.path.realpath(top) == os.path.realpath(root):
            listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", "*.md"],
                                    capture_output=True, text=True, check=True).stdout
            return sorted(name for name in listed.split("\0") if name)
    except (OSError, subprocess.CalledProcessError):
        pass  # no git, or not a work tree: walk the folder instead
    found = []
    for folder, subfolders, files in os.walk(root):
        if folder == root:
            subfolders[:] = [d for d in subfolders if d not in ("build", ".git")]
        subfolders[:] = [d for d in subfolders if d != ".git"]
        for name in files:
            if name.endswith(".md"):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def prose_lines(text):
    """(line number, line, line with its code spans blanked), outside fences.

    Links in code are examples, not links, and GitHub does not render them;
    a heading's anchor, though, is made of its text with the code in it.
    """
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        opening = FENCE.match(line)
        if fence:
            if opening and opening.group(1)[0] == fence[0] and len(opening.group(1)) >= len(fence) \
                    and not line.strip().strip(fence[0]):
                fence = None
            continue
        if opening:
            fence = opening.group(1)
            continue
        yield number, line, CODE_SPAN.sub(lambda m: m.group(1) + "x" * len(m.group(2)) + m.group(1), line)


def slug(heading):
    """GitHub's anchor of a heading's text (before numbering duplicates)."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link shows its text only
    text = re.sub(r"<[^>]+>", "", text).strip().lower()
    kept = "".join(c for c in text
                   if c.isalnum() or c in " -_" or unicodedata.category(c)[0] == "M"
                   or unicodedata.category(c) == "Pc")
    return kept.replace(" ", "-")


def anchors(text):
    """Every anchor of a Markdown text: headings' slugs, -1, -2... for repeats."""
    seen = {}
    found = set()
    previous = ""
    for _, line, _ in prose_lines(text):
        title = None
        heading = ATX_HEADING.match(line)
        if heading:
            title = heading.group(2) or ""
        elif SETEXT_UNDERLINE.match(line) and previous.strip() and not previous.lstrip().startswith(("|", ">", "-", "*", "#")):
            title = previous.strip()
        if title is not None:
            base = slug(title)
            if base in seen:
                seen[base] += 1
                found.add(f"{base}-{seen[base]}")
            else:
                seen[base] = 0
                found.add(base)
        found.update(HTML_ANCHOR.findall(line))
        previous = "" if heading else line
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", ".."))
    texts = {}

    def text_of(path):
        if path not in texts:
            with open(path, encoding="utf-8") as f:
                texts[path] = f.read()
        return texts[path]

    files = markdown_files(root)
    links = 0
    broken = []
    for name in files:
        source = os.path.join(root, name)
        for number, _, line in prose_lines(text_of(source)):
            targets = INLINE_LINK.findall(line) + REFERENCE_DEFINITION.findall(line) + HREF.findall(line)
            for target in targets:
                target = target.strip("<>")
                if not target or EXTERNAL.match(target):
                    continue
                links += 1
                path, _, fragment = target.partition("#")
                path = unquote(path)
                if not path:
                    resolved = source
                elif path.startswith("/"):  # GitHub takes these from the top of the tree
                    resolved = os.path.join(root, path.lstrip("/"))
                else:
                    resolved = os.path.join(os.path.dirname(source), path)
                reason = None
                if not os.path.exists(resolved):
                    reason = "no such file or folder"
                elif fragment and resolved.endswith(".md") and os.path.isfile(resolved):
                    # Fragments of other files (a source's #L12) are GitHub's
                    # line anchors, not headings: only Markdown's are checked.
                    if unquote(fragment) not in anchors(text_of(resolved)):
                        reason = "no heading with the anchor #" + fragment
                if reason:
                    broken.append(f"{name}:{number}: broken link {target} ({reason})")
    for line in broken:
        print(line)
    if broken:
        return 1
    print(f"{links} links in {len(files)} files, all resolve")
    return 0


if __name__ == "__main__":
    sys.exit(main())
