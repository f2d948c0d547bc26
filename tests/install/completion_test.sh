#!/usr/bin/env bash
# Bash completion: the completion functions are driven as bash calls them, with the line typed so
# far, over a device map and a folder of their own. The recorder letters offered after -r: are the
# letters at which quarrend itself finds a recorder, and every option form the command line takes
# is offered.
set -euo pipefail
source_dir=${SOURCE_DIR:?}
build_dir=$(cd "${BUILD_DIR:?}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The map: image recorders (one by a relative link, one in upper case), a floppy image, a file that
# is no recorder, and a folder.
map=$scratch/config/quarrend/dosdevices
mkdir -p "$map" "$scratch/images" "$scratch/work/sub"
ln -s "$scratch/images/disc.iso" "$map/x:"
ln -s ../../../images/other.iso "$map/w:"
ln -s "$scratch/images/UPPER.ISO" "$map/Y:"
ln -s "$scratch/images/floppy.img" "$map/v:"
ln -s "$scratch/images/notes.txt" "$map/u:"
ln -s "$scratch/images" "$map/z:"
touch "$scratch/images/floppy.img" "$scratch/images/notes.txt"
touch "$scratch/work/boot.img" "$scratch/work/bottom.txt" "$scratch/work/a:b.img" "$scratch/work/-odd.txt" \
      "$scratch/work/sub/inner.txt"
export XDG_CONFIG_HOME=$scratch/config

# Prints what the completion function FUNCTION offers for LINE (the cursor at its end), one a line.
complete_line() {
  (
    cd "$scratch/work"
    source "$source_dir/completion/quarrend.bash"
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
    read -ra COMP_WORDS <<<"$1"
    COMP_CWORD=${#COMP_WORDS[@]}
    [[ $1 == *' ' ]] || COMP_CWORD=$((COMP_CWORD - 1))
    COMPREPLY=()
    "$2" 2>/dev/null
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
  )
}
offers() { complete_line "$1" "$2" | paste -sd' ' -; }

# The letters at which quarrend finds a recorder: a letter that names none says so. Each run
# mostly waits for the disc-mastering service, so the letters are asked all at once.
"$build_dir/quarrend" -h | grep -q '^Usage:' || { echo "FAIL: $build_dir/quarrend does not run"; exit 1; }
mkdir "$scratch/reports"
for letter in {a..z}; do
  (cd "$scratch/work" && "$build_dir/quarrend" -nologo -r:"$letter" -info >"$scratch/reports/$letter" 2>&1 || true) &
done
wait
program_letters=
for letter in {a..z}; do
  grep -q "Could not find specified recorder" "$scratch/reports/$letter" || program_letters+="$letter "
done
program_letters=${program_letters% }
[ -n "$program_letters" ] || fail "quarrend finds no recorder at any letter"
[ "$(offers 'quarrend -r:' _quarrend)" = "$program_letters" ] ||
  fail "-r: offers '$(offers 'quarrend -r:' _quarrend)', quarrend finds recorders at '$program_letters'"
for letter in w x y; do
  grep -qw "$letter" <<<"$program_letters" || fail "quarrend finds no recorder at the mapped $letter:"
done

# Line, function, what is offered (only the text after the last colon is replaced).
cases=(
  "quarrend -r:X|_quarrend|x"
  "quarrend -e -r:w|_quarrend|w"
  "quarrend -r:u|_quarrend|"
  "quarrend -r:z|_quarrend|"
  "quarrend -v|_quarrend|-v -verbose -verify"
  "quarrend -no|_quarrend|-nologo"
  "quarrend -la|_quarrend|-label:"
  "quarrend -i:bo|_quarrend|boot.img bottom.txt"
  "quarrend -i:a:|_quarrend|b.img"
  "quarrend -i:su|_quarrend|sub"
  "quarrend -i:sub/|_quarrend|sub/inner.txt"
  "quarrend -l:|_quarrend|"
  "quarrend -label:My|_quarrend|"
  "quarrend -s:|_quarrend|"
  "quarrend -speed:1|_quarrend|"
  "quarrend b|_quarrend|boot.img bottom.txt"
  "quarrend -e sub/|_quarrend|sub/inner.txt"
  "quarrend a:|_quarrend|b.img"
  "quarrend -- -|_quarrend|-odd.txt"
  "quarrend -- -e -|_quarrend|-odd.txt"
  "pellow v|_pellow|v:"
  "pellow z|_pellow|"
  "pellow u|_pellow|u:"
  "pellow X|_pellow|x:"
  "pellow x: bo|_pellow|boot.img bottom.txt"
  "pellow x: out.img |_pellow|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r line function expected <<<"$entry"
  got=$(offers "$line" "$function")
  [ "$got" = "$expected" ] || fail "'$line' offers '$got', expected '$expected'"
done

# Every option form of the command line, -verify and -- are offered; help only as the first argument.
offered=$(complete_line 'quarrend -' _quarrend)
forms=$(grep -o '{"-[a-z:]*", Match::' "$source_dir/frontend/option_table.cpp" | cut -d'"' -f2)
[ -n "$forms" ] || fail "no option forms found in frontend/option_table.cpp"
for form in $forms -verify -- -h; do
  grep -qxF -- "$form" <<<"$offered" || fail "'quarrend -' does not offer $form"
done
complete_line 'quarrend -e -' _quarrend | grep -qxF -- -h && fail "-h is offered after another argument"
# Forms that take an argument are offered without a space after them.
[ "$(offers 'quarrend -r' _quarrend)" = "-r:" ] || fail "'quarrend -r' offers '$(offers 'quarrend -r' _quarrend)'"

# Loading the file registers both programs.
registered=$(bash -c "source '$source_dir/completion/quarrend.bash'; complete -p quarrend pellow")
for program in quarrend pellow; do
  grep -q -- "-F _$program $program\$" <<<"$registered" || fail "$program is not registered: $registered"
done

[ "$failed" = 0 ] && echo "bash completion: all checks passed"
exit "$failed"
