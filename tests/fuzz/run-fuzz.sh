#!/bin/bash
# Builds the fuzz target of the toolbar text operations (clang's libFuzzer,
# with AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a
# bounded time, starting from the corpus committed beside this script.  New
# inputs and any crashing input go to the build folder, never here.  The
# fuzzer's own output (over a thousand lines) goes to BUILD_FOLDER/fuzz.log;
# what is printed is a summary, and on a failure the report, the failing
# input and the log's path.
#   run-fuzz.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=$1
seconds=${2:-30}

mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$top/installer/core" "$here/ToolbarTextFuzz.cpp" "$top/installer/core/ToolbarText.cpp" \
  -o "$out/toolbar_text_fuzz"

# Inputs up to 4 KiB: the properties hold or break on short documents.
log="$out/fuzz.log"
status=0
"$out/toolbar_text_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict="$here/toolbar.dict" -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$here/corpus" > "$log" 2>&1 || status=$?

stat() {  # NAME: a number from libFuzzer's final statistics
  sed -n "s/^stat::$1: *//p" "$log" | tail -1
}
runs=$(stat number_of_executed_units)
seconds_taken=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
if [ $status = 0 ]; then
  echo "Fuzzing passed: ${runs:-?} runs in ${seconds_taken:-?} s, $(stat new_units_added) new inputs" \
       "kept in $out/corpus; the full output is in $log"
  exit 0
fi
# The report: from the sanitizer's or libFuzzer's first error line on.
sed -n '/==[0-9]*==ERROR\|^ERROR: libFuzzer\|^==[0-9]*== ERROR: libFuzzer\|runtime error:/,$p' "$log" | grep -v '^stat::' | head -60
failing=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
echo "Fuzzing FAILED (exit code $status) after ${runs:-an unknown number of} runs;" \
     "the failing input: ${failing:-none written}; the full output is in $log"
exit $status
