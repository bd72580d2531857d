#!/bin/bash
# Shows that tests/docs/check-links.py finds broken links, so that its "all
# resolve" on the tree means something: on a small tree of Markdown files
# with known faults it must name exactly those and exit with 1, and on the
# same tree without them exit with 0.  Then it checks the real tree.
#   tests/docs/check-check-links.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checker="$here/check-links.py"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fixture is written here rather than kept as .md files in the tree:
# there the checker would find its broken links on every run.
mkdir -p "$work/tree/guide"
cat > "$work/tree/index.md" <<'EOF'
# Index

[good](guide/topics.md#a-heading) and [folder](guide) and [here](#index).
[second of two](guide/topics.md#same-1) and [outside](https://example.org/missing.md).

```sh
echo "[in a fence](missing-in-fence.md)"
```

Inline code is no link either: `[in code](missing-in-code.md)`.
EOF
cat > "$work/tree/guide/topics.md" <<'EOF'
# A heading

## Same

## Same

Back to [the index](../index.md).
EOF
cat > "$work/tree/broken.md" <<'EOF'
# Broken

[missing file](nothing-here.md)
[missing heading](guide/topics.md#no-such-heading)
[third of two](guide/topics.md#same-2)
EOF

expect() {  # NAME WANTED_EXIT WANTED_OUTPUT ROOT
  local status=0 output
  output=$(python3 "$checker" "$4") || status=$?
  if [[ $status != "$2" || $output != "$3" ]]; then
    echo "check-check-links: $1: wanted exit $2 and:" >&2
    echo "$3" >&2
    echo "got exit $status and:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "check-check-links: $1: ok"
}

expect broken 1 "broken.md:3: broken link nothing-here.md (no such file or folder)
broken.md:4: broken link guide/topics.md#no-such-heading (no heading with the anchor #no-such-heading)
broken.md:5: broken link guide/topics.md#same-2 (no heading with the anchor #same-2)" "$work/tree"

# The same tree less its broken file: every other link resolves, the ones in
# code are not counted, and the external one is skipped.
rm "$work/tree/broken.md"
expect clean 0 "5 links in 2 files, all resolve" "$work/tree"

# The real tree, from the top of this checkout.
python3 "$checker" "$here/../.."
