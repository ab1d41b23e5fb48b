#!/usr/bin/env bash
# The compiler launcher of the tests' precompiled header: runs the compile as given and,
# when it made a precompiled header, writes beside it NAME.gch.sum, a checksum of what
# made it: the compiler, the command line with this build's folders taken out, and the
# content of every file the compile read (its dependency file names them). ccache, told
# to (pch_external_checksum), hashes that file in place of the compiled header, which
# GCC never writes the same twice: the test objects are then found again from a clean
# checkout in another folder, and still missed whenever the header's makings changed.
#
#   pch_checksum.sh SOURCE_DIR BINARY_DIR COMPILER LAUNCHER... COMPILER ARGS...
set -o pipefail
source_dir=$1 binary_dir=$2 compiler=$3
shift 3
"$@" || exit

out= deps= previous=
for arg; do
  case $previous in
    -o) out=$arg ;;
    -MF) deps=$arg ;;
  esac
  previous=$arg
done
[[ $out == *.gch ]] || exit 0
sum=$out.sum
rm -f "$sum"
[[ -n $deps && -f $deps ]] || exit 0

quote() { printf '%s\n' "$1" | sed 's/[][\.*^$|]/\\&/g'; }
local_paths="s|$(quote "$binary_dir")|<build>|g; s|$(quote "$source_dir")|<source>|g"
# The dependency file is "target: file file \" lines (our folders have no spaces).
if {
  "$compiler" --version | head -n 1 &&
    printf '%s\n' "$@" | sed "$local_paths" &&
    sed -e 's/\\$//' -e '1s/^[^:]*://' "$deps" | tr -s ' \t' '\n\n' | grep -v '^$' \
      | xargs -d '\n' sha256sum | sed "$local_paths"
} > "$sum.part"; then
  sha256sum < "$sum.part" > "$sum"
fi
# Without its checksum the header is hashed itself, as before: never a failed build.
[[ -s $sum ]] || rm -f "$sum"
rm -f "$sum.part"
exit 0
