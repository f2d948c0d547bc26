# Bash completion for quarrend and pellow; installed as "quarrend", with "pellow" a link to it.
#
# quarrend: the options in the forms the program takes; -r: with the letters of the recorders that
# the device map gives (image recorders and optical drives); -i: with files; anything else, and
# everything after --, as files. pellow: a drive letter (a:), then the image file.
#
# Bash hands the function only the text after the last colon of a word (a colon breaks words), so
# the word is read whole from the line, candidates are made for all of it, and each loses what
# comes before the last colon. Quoted or escaped text is left to readline's own file name
# completion (-o default).

# Prints "LETTER TARGET" for every drive letter, worked out as the programs do: the automatic
# letters (A: /dev/fd0, B: /dev/fd1, C: /, then D:, E:, ... the optical drives /dev/sr0,
# /dev/sr1, ...), then the links named like x: in $XDG_CONFIG_HOME/quarrend/dosdevices (by
# default ~/.config/quarrend/dosdevices), which add letters, replace them, and move a drive from
# its automatic letter to their own.
_quarrend_drives()
{
    local LC_ALL=C
    local -A target=()
    local -a numbers=() links=() link_targets=()
    local letters=DEFGHIJKLMNOPQRSTUVWXYZ path number letter folder config index
    [[ -e /dev/fd0 ]] && target[A]=/dev/fd0
    [[ -e /dev/fd1 ]] && target[B]=/dev/fd1
    target[C]=/
    for path in /dev/sr*; do
        number=${path#/dev/sr}
        [[ -e $path && $number =~ ^[0-9]+$ ]] && numbers+=("$number")
    done
    index=0
    while read -r number; do
        [[ -n $number && $index -lt ${#letters} ]] || continue
        target[${letters:index++:1}]=/dev/sr$number
    done < <(printf '%s\n' "${numbers[@]}" | sort -n)

    config=${XDG_CONFIG_HOME-}
    [[ $config == /* ]] || config=$HOME/.config
    folder=$config/quarrend/dosdevices
    for path in "$folder"/[A-Za-z]:; do
        [[ -L $path ]] || continue
        letter=${path: -2:1}
        path=$(readlink -- "$path") || continue
        [[ $path == /* ]] || path=$folder/$path
        # A device reached through further links is named by its own node.
        [[ -b $path ]] && path=$(readlink -f -- "$path")
        links+=("${letter^^}")
        link_targets+=("$path")
    done
    for path in "${link_targets[@]}"; do
        for letter in "${!target[@]}"; do
            [[ ${target[$letter]} == "$path" ]] && unset "target[$letter]"
        done
    done
    for index in "${!links[@]}"; do
        target[${links[index]}]=${link_targets[index]}
    done
    for letter in "${!target[@]}"; do
        printf '%s %s\n' "$letter" "${target[$letter]}"
    done | sort
}

# The letters, in lower case, of the drives that are recorders: image files ending in .iso (in any
# case) and optical drives.
_quarrend_recorder_letters()
{
    local letter path
    while read -r letter path; do
        [[ ${path,,} == *.iso || $path =~ ^/dev/sr[0-9]+$ ]] && printf '%s\n' "${letter,,}"
    done < <(_quarrend_drives)
}

# The drives pellow can read, as it takes them ("a:"): every letter but those of folders.
_quarrend_disk_letters()
{
    local letter path
    while read -r letter path; do
        [[ -d $path ]] || printf '%s:\n' "${letter,,}"
    done < <(_quarrend_drives)
}

# COMPREPLY from candidates for the whole word WORD, each without what bash keeps of the word
# before its last colon.
_quarrend_reply()
{
    local word=$1 head= candidate
    shift
    [[ $COMP_WORDBREAKS == *:* && $word == *:* ]] && head=${word%"${word##*:}"}
    COMPREPLY=()
    for candidate; do
        COMPREPLY+=("${candidate#"$head"}")
    done
}

# Files and folders whose names begin with TEXT, each after PREFIX, for the whole word WORD.
_quarrend_reply_files()
{
    local word=$1 prefix=$2 text=$3 name
    local -a names=()
    while IFS= read -r name; do
        names+=("$prefix$name")
    done < <(compgen -f -- "$text")
    compopt -o filenames 2>/dev/null
    _quarrend_reply "$word" "${names[@]}"
}

# The word the cursor is in, whole, as typed on the line; and the words before it. Fails for a word
# with quotes or backslashes (as bash splits the line), which readline's own completion dequotes.
_quarrend_word()
{
    local line=${COMP_LINE:0:COMP_POINT}
    _quarrend_current=${line##*[[:space:]]}
    read -ra _quarrend_before <<<"${line:0:${#line}-${#_quarrend_current}}"
    [[ $_quarrend_current${COMP_WORDS[COMP_CWORD]-} != *[\\\'\"]* ]]
}

_quarrend()
{
    local _quarrend_current
    local -a _quarrend_before
    COMPREPLY=()
    _quarrend_word || return 0
    local word=$_quarrend_current arg

    local options_ended=
    for arg in "${_quarrend_before[@]:1}"; do
        [[ $arg == -- ]] && options_ended=1
    done
    if [[ -z $options_ended ]]; then
        case $word in
            -r:*)
                compopt +o default 2>/dev/null
                arg=${word#-r:}
                _quarrend_reply "$word" $(compgen -P -r: -W "$(_quarrend_recorder_letters)" -- "${arg,,}")
                return 0
                ;;
            -i:*)
                _quarrend_reply_files "$word" -i: "${word#-i:}"
                return 0
                ;;
            -l:* | -label:* | -s:* | -speed:*)
                compopt +o default 2>/dev/null
                return 0
                ;;
            -*)
                compopt +o default 2>/dev/null
                local options="-e -erase -f -fullerase -r: -eject -i: -info -l: -label: -s: -speed:
                               -v -verbose -verify -nologo --"
                # Help is asked for by the first argument only.
                [[ ${#_quarrend_before[@]} -le 1 ]] && options+=" -h"
                _quarrend_reply "$word" $(compgen -W "$options" -- "$word")
                [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
                return 0
                ;;
        esac
    fi
    _quarrend_reply_files "$word" "" "$word"
}

_pellow()
{
    local _quarrend_current
    local -a _quarrend_before
    COMPREPLY=()
    _quarrend_word || return 0
    local word=$_quarrend_current
    case ${#_quarrend_before[@]} in
        1)
            compopt +o default 2>/dev/null
            _quarrend_reply "$word" $(compgen -W "$(_quarrend_disk_letters)" -- "${word,,}")
            ;;
        2)
            _quarrend_reply_files "$word" "" "$word"
            ;;
        *)
            compopt +o default 2>/dev/null
            ;;
    esac
}

complete -o default -F _quarrend quarrend
complete -o default -F _pellow pellow
