# bash completion for ondaris-cli: subcommands, their options, the model codes
# and the serial ports the program names itself, and file names by extension.
# Installed as share/bash-completion/completions/ondaris-cli; plain bash, so it
# also works when sourced without the bash-completion package.

_ondaris_cli_words() {
    # Options of each subcommand, as 'ondaris-cli SUBCOMMAND --help' lists them
    # (a test compares the two).
    local device="-p --port -m --model -b --baud --rs485 --old-first -v --verbose -q --quiet --json -h --help"
    case $1 in
        ports) echo "-q --quiet --json -h --help" ;;
        discover) echo "-p --port -m --model -b --baud --rs485 -v --verbose -q --quiet --json -h --help" ;;
        info) echo "$device" ;;
        read) echo "$device -o --output --redact-key" ;;
        write) echo "$device --radio --no-verify --no-backup" ;;
        diff) echo "$device --radio --radio-b" ;;
        apply) echo "$device --radio --log --no-backup" ;;
        restore) echo "$device --no-backup" ;;
        station) echo "-p --port -m --model -b --baud --rs485 --old-first --firmware --log --once -q --quiet --json -h --help" ;;
        backups) echo "-q --quiet --json -h --help" ;;
        counter) echo "$device --set" ;;
        flash) echo "$device -y --yes" ;;
        linktest) echo "$device --count --interval --system-code --target --digipeaters --text --csv" ;;
        show) echo "--json --text --redact-key -q --quiet -h --help" ;;
        check) echo "-m --model -q --quiet --json -h --help" ;;
        project) echo "--template --plan --name --radio -o --output -q --quiet --json -h --help" ;;
        graph) echo "-o --output -q --quiet --json -h --help" ;;
        convert) echo "--redact-key -q --quiet --json -h --help" ;;
        help) echo "ports discover info read write diff apply counter flash linktest show check project graph convert backups restore station" ;;
        *) echo "ports discover info read write diff apply counter flash linktest show check project graph convert backups restore station help -h --help --version" ;;
    esac
}

# File names ending in .$1 (any case), and folders to walk into.
_ondaris_cli_files() {
    local IFS=$'\n' ext=$1 cur=$2
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    _ondaris_cli_more_files "$ext" "$cur"
}

# Configuration files in either form (.cfg, and its text form .toml), and folders.
_ondaris_cli_configs() {
    _ondaris_cli_files cfg "$1"
    _ondaris_cli_more_files toml "$1"
}

# Adds the file names ending in .$1 (any case) to COMPREPLY.
_ondaris_cli_more_files() {
    local ext=$1 cur=$2 file
    while IFS= read -r file; do
        [[ -n $file && ${file,,} == *."$ext" ]] && COMPREPLY+=("$file")
    done < <(compgen -f -- "$cur")
}

_ondaris_cli() {
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=""
    local -i index=COMP_CWORD-1
    # --option=value: bash splits it at "=" into "--option" "=" "value".
    if [[ $cur == "=" ]]; then
        cur=""
        prev=${COMP_WORDS[index]}
    elif ((index >= 1)); then
        prev=${COMP_WORDS[index]}
        [[ $prev == "=" ]] && ((index >= 1)) && prev=${COMP_WORDS[index - 1]}
    fi
    COMPREPLY=()

    case $prev in
        -m | --model)
            # The models are the program's own, as the ports are: it names them
            # all when it is given one it does not know (and then opens no port).
            local models
            models=$("$program" info --port none --model "?" 2>&1 >/dev/null | sed -n 's/^.*; the models are //p')
            COMPREPLY=($(compgen -W "${models//,/}" -- "${cur^^}"))
            return ;;
        -p | --port)
            local IFS=$'\n'
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -W "auto"$'\n'"$("$program" ports 2>/dev/null)" -- "$cur"))
            return ;;
        -b | --baud)
            COMPREPLY=($(compgen -W "9600 19200 38400 57600 115200" -- "$cur"))
            return ;;
        -o | --output | --template)
            # graph writes a picture or its text; the others write .cfg files.
            if [[ " ${COMP_WORDS[*]} " == *" graph "* ]]; then
                local IFS=$'\n'
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -d -- "$cur"))
                local ext
                for ext in dot svg png; do _ondaris_cli_more_files "$ext" "$cur"; done
            else
                _ondaris_cli_configs "$cur"
            fi
            return ;;
        --csv | --plan | --log)
            _ondaris_cli_files csv "$cur"
            return ;;
        --firmware)
            _ondaris_cli_files hex "$cur"
            return ;;
        --text)
            # linktest's --text takes a text; show's is a switch.
            [[ " ${COMP_WORDS[*]} " == *" show "* ]] || return ;;
        --radio | --radio-b | --name | --set | --count | --interval | --system-code | --target | --digipeaters)
            return ;;
    esac

    # The subcommand is the first word that is neither an option nor an option's value.
    local subcommand="" word
    local -i i positional=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --text) [[ " ${COMP_WORDS[*]} " == *" show "* ]] || ((i++)) ;;
            -p | --port | -m | --model | -b | --baud | -o | --output | --radio | --radio-b | --set | --count | --interval | \
                --system-code | --target | --digipeaters | --csv | --template | --plan | --name | --log | --firmware)
                [[ ${COMP_WORDS[i + 1]} == "=" ]] && ((i++))
                ((i++)) ;;
            -* | "=") ;;
            *)
                if [[ -z $subcommand ]]; then subcommand=$word; else positional+=1; fi ;;
        esac
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_ondaris_cli_words "$subcommand")" -- "$cur"))
        return
    fi
    case $subcommand in
        "") COMPREPLY=($(compgen -W "$(_ondaris_cli_words "")" -- "$cur")) ;;
        help) ((positional == 0)) && COMPREPLY=($(compgen -W "$(_ondaris_cli_words help)" -- "$cur")) ;;
        write | apply | show | check | graph | restore | station) ((positional == 0)) && _ondaris_cli_configs "$cur" ;;
        diff | convert) ((positional <= 1)) && _ondaris_cli_configs "$cur" ;;
        flash) ((positional == 0)) && _ondaris_cli_files hex "$cur" ;;
        project)
            # The action, then its file.
            if ((positional == 0)); then
                COMPREPLY=($(compgen -W "new list extract" -- "$cur"))
            elif ((positional == 1)); then
                _ondaris_cli_configs "$cur"
            fi ;;
    esac
}

complete -F _ondaris_cli ondaris-cli
