#!/bin/bash
# The installer's folders are layers, each including only those below it:
#   core  <-  files  <-  host  <-  actions  <-  views
# This reads every #include of installer/ and says where one runs the
# wrong way:
# - an include across folders names the folder ("core/Messages.h"), and
#   that folder lies below the including file's own;
# - a plain include names a file of the same folder, the framework (not
#   from core/), or the resources (from views/ only);
# - core/ is portable: no <*.h> header (windows.h and the like);
# - no source file lies in installer/ itself.
#   check-layers.sh [TOP]     TOP: the checkout (default: this one)
# Prints FILE:LINE: reason for each, and exits 1 where there is any.
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top"

layers=(core files host actions views)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

faults=0
fault() { echo "$1: $2"; faults=$((faults + 1)); }

for stray in installer/*.h installer/*.cpp; do
  [[ -e $stray ]] && fault "$stray" "a source file outside the layer folders"
done

for layer in "${layers[@]}"; do
  [[ -d installer/$layer ]] || { fault "installer/$layer" "the folder is missing"; continue; }
  for file in installer/$layer/*.h installer/$layer/*.cpp; do
    [[ -e $file ]] || continue
    while IFS=: read -r line text; do
      if [[ $text =~ ^#include\ \"([^\"]+)\" ]]; then
        name=${BASH_REMATCH[1]}
        if [[ $name == */* ]]; then
          folder=${name%%/*}
          if [[ -z ${rank[$folder]+set} ]]; then
            fault "$file:$line" "includes $name, which names no layer folder"
          elif (( rank[$folder] >= rank[$layer] )); then
            fault "$file:$line" "includes $name: $folder/ does not lie below $layer/"
          elif [[ ! -e installer/$name ]]; then
            fault "$file:$line" "includes $name, which is not there"
          fi
        elif [[ -e installer/$layer/$name ]]; then
          :
        elif [[ $layer != core && -e framework/$name ]]; then
          :
        elif [[ $layer == views && -e installer/res/$name ]]; then
          :
        else
          fault "$file:$line" "includes $name, which is not in $layer/$( [[ $layer == core ]] || echo ' nor the framework')"
        fi
      elif [[ $layer == core && $text =~ ^#include\ \<([^\>]+\.h)\> ]]; then
        fault "$file:$line" "includes <${BASH_REMATCH[1]}>: core/ is portable"
      fi
    done < <(grep -n '^#include' "$file" || true)
  done
done

if (( faults )); then
  echo "$faults include(s) run against the layers ${layers[*]}" >&2
  exit 1
fi
echo "installer/: every include runs down the layers ${layers[*]}"
