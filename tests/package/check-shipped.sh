#!/bin/bash
# Fails unless the given programs are byte for byte the ones the package
# ships: their SHA-256 sums against the package's SHA256SUMS.
#   check-shipped.sh PACKAGE_ZIP PROGRAM...
set -euo pipefail
package=$1
shift
sums=$(unzip -p "$package" SHA256SUMS) || { echo "no SHA256SUMS in $package"; exit 1; }
status=0
for program in "$@"; do
  name=$(basename "$program")
  shipped=$(awk -v n="$name" '$2 == n { print $1 }' <<< "$sums")
  actual=$(sha256sum < "$program" | cut -d' ' -f1)
  if [ -z "$shipped" ]; then
    echo "NOT IN THE PACKAGE: $name"
    status=1
  elif [ "$shipped" = "$actual" ]; then
    echo "as shipped: $name $actual"
  else
    echo "DIFFERS from the package: $name is $actual, the package has $shipped"
    status=1
  fi
done
exit $status
