#!/bin/bash
# Builds the fuzz target of the toolbar text operations (clang's libFuzzer,
# with AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a
# bounded time, starting from the corpus committed beside this script.  New
# inputs and any crashing input go to the build folder, never here.
#   run-fuzz.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=$1
seconds=${2:-30}

mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$top/installer" "$here/ToolbarTextFuzz.cpp" "$top/installer/ToolbarText.cpp" \
  -o "$out/toolbar_text_fuzz"

# Inputs up to 4 KiB: the properties hold or break on short documents.
"$out/toolbar_text_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict="$here/toolbar.dict" -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$here/corpus"
