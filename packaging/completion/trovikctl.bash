# bash completion for trovikctl                               -*- shell-script -*-
#
# One line per command: the command (settings actions as "settings.ACTION"),
# then its options and positional arguments. An option that takes a value is
# written --option=KIND, a positional argument @KIND. KIND is one of
#   file:EXT,EXT   files with these endings (and folders to walk into)
#   dir            a folder
#   port           a serial device
#   a|b|c          one of these words
#   (empty)        a free value, nothing to offer
# The line "-" holds the options that go before the command.
# To add an option, add one word to its command's line.
_trovikctl_table='
-                --port=port --demo --trace=file:trace --help --version
ports            --verbose --json
query            --json
info             --json
erase            --yes
clock
teach            --yes
download         --out=file:csv,txt,gpx,bin,kml,geojson --folder=dir --format=csv|txt|gpx|bin|kml|geojson|movebank
                 --add-serial --add-name --speed=9600|38400|57600|115200 --no-page-read --used-only
                 --new-only --no-store
                 --date=mdy|ymd --separator=comma|semicolon --positions-only --temp-corr= --timezone=
                 --checks --no-checks --check-min-satellites= --check-max-hdop= --check-max-speed=
convert          --format=csv|txt|gpx|bin|kml|geojson|movebank --layout=short|long --temperature-logged --speed-logged
                 --date=mdy|ymd --separator=comma|semicolon --positions-only --temp-corr= --timezone= --name=
                 --serial= --checks --no-checks --check-min-satellites= --check-max-hdop= --check-max-speed=
                 @file:bin @file:csv,txt,gpx,bin,kml,geojson
track            --json --timezone= --speed-logged --temperature-logged
                 --checks --no-checks --check-min-satellites= --check-max-hdop= --check-max-speed= @file:bin
                 --png=file:png --size= --map=file:mbtiles
simulate         --capacity= --condition=perfect|good|ok|poor|custom --ttf=
                 --temperature=above|occasional|below --interval-a= --interval-b= --delay= --sync --no-3d
                 --led-disabled --grid= --plan= --advanced-sync --json
firmware         --yes --repeat= --any-size @file:bin
settings         @defaults|read|write|show
settings.defaults --out=file:cfg
settings.read    --out=file:cfg
settings.write   --keep-specifics @file:cfg
settings.show    @file:cfg
trace            @show
trace.show       @file:trace
batch            --connect --read --erase --write=file:cfg --keep-specifics --disconnect --folder=dir
                 --format=csv|txt|gpx|bin|kml|geojson --add-serial --add-name --serial= --auto-increment --loop
                 --port=port --all-ports --jobs= --watch --again
'

# Prints the words of KEY's line, continuation lines included.
_trovikctl_words()
{
    local key=$1 line current=
    while IFS= read -r line; do
        case $line in
            ''|'#'*) continue ;;
            ' '*) [[ $current == "$key" ]] && printf '%s\n' $line ;;
            *)
                current=${line%% *}
                [[ $current == "$key" ]] && printf '%s\n' ${line#"$current"}
                ;;
        esac
    done <<<"$_trovikctl_table"
}

# Prints the commands (the first word of every line but "-" and the actions).
_trovikctl_commands()
{
    local line
    while IFS= read -r line; do
        case $line in
            ''|' '*|'-'*|*.*) ;;
            *) printf '%s\n' "${line%% *}" ;;
        esac
    done <<<"$_trovikctl_table"
}

# Completes CUR as a value of KIND into COMPREPLY.
_trovikctl_value()
{
    local kind=$1 cur=$2 ext f
    local IFS=$'\n' # file names may hold blanks
    COMPREPLY=()
    case $kind in
        file:*)
            COMPREPLY=($(compgen -d -- "$cur"))
            IFS=','
            for ext in ${kind#file:}; do
                IFS=$'\n'
                COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur") $(compgen -f -X "!*.${ext^^}" -- "$cur"))
            done
            type compopt &>/dev/null && compopt -o filenames 2>/dev/null
            ;;
        dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            type compopt &>/dev/null && compopt -o filenames 2>/dev/null
            ;;
        port)
            for f in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/ttyAMA* /dev/rfcomm* /dev/serial/by-id/* \
                     /dev/cu.*; do
                [[ -e $f && $f == "$cur"* ]] && COMPREPLY+=("$f")
            done
            # Other devices (a pseudo-terminal of the virtual logger) by their path.
            if ((${#COMPREPLY[@]} == 0)); then
                COMPREPLY=($(compgen -f -- "$cur"))
                type compopt &>/dev/null && compopt -o filenames 2>/dev/null
            fi
            ;;
        *'|'*)
            COMPREPLY=($(compgen -W "${kind//|/$'\n'}" -- "$cur"))
            ;;
    esac
}

_trovikctl()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= i word key=- command= npos=0 value_of=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # "--out=FI" arrives as "--out" "=" "FI" (or "--out" "=" when nothing is typed yet).
    if [[ $cur == = ]]; then
        value_of=$prev
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        value_of=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # Find the command (and the settings action) and count the positional arguments so far.
    local -a words=("${COMP_WORDS[@]:1:COMP_CWORD-1}")
    for ((i = 0; i < ${#words[@]}; i++)); do
        word=${words[i]}
        case $word in
            =) ((i++)); continue ;;
            -*)
                # Skip the value of an option that takes one.
                local optentry
                optentry=$(_trovikctl_words "$key" | grep -m1 -- "^$word=")
                [[ -z $optentry && $key != - ]] && optentry=$(_trovikctl_words - | grep -m1 -- "^$word=")
                if [[ -n $optentry && ${words[i + 1]} != = ]]; then ((i++)); fi
                continue
                ;;
        esac
        if [[ -z $command ]]; then
            command=$word
            key=$word
        elif [[ $command == settings && $key == settings ]]; then
            key=settings.$word
        else
            ((npos++))
        fi
    done

    # A value for the option before the cursor.
    [[ -z $value_of && $prev == -* ]] && value_of=$prev
    if [[ -n $value_of ]]; then
        local optentry
        optentry=$(_trovikctl_words "$key" | grep -m1 -- "^$value_of=")
        [[ -z $optentry ]] && optentry=$(_trovikctl_words - | grep -m1 -- "^$value_of=")
        if [[ -n $optentry ]]; then
            _trovikctl_value "${optentry#*=}" "$cur"
            return 0
        fi
    fi

    if [[ $cur == -* ]]; then
        local -a opts=()
        while IFS= read -r word; do
            [[ $word == -* ]] && opts+=("${word%%=*}")
        done < <(_trovikctl_words "$key")
        [[ $key != - ]] && opts+=(--help)
        COMPREPLY=($(compgen -W "${opts[*]}" -- "$cur"))
        return 0
    fi

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_trovikctl_commands)" -- "$cur"))
        return 0
    fi

    # The next positional argument of the command.
    local -a positional=()
    while IFS= read -r word; do
        [[ $word == @* ]] && positional+=("${word#@}")
    done < <(_trovikctl_words "$key")
    if ((npos < ${#positional[@]})); then
        _trovikctl_value "${positional[npos]}" "$cur"
    fi
    return 0
} &&
    complete -F _trovikctl trovikctl

# ex: filetype=sh
