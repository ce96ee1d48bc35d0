# fish completion for morvek. morvek answers itself (morvek __complete), from
# the commands and options its --help describes; this only hands the words
# over and offers the answer.

function __morvek_complete
    set -l before (commandline -opc)
    set -l current (commandline -ct)
    set -l answer (morvek __complete $before[2..-1] "$current" 2>/dev/null | string split0)
    switch "$answer[1]"
        case words entries
            printf '%s\n' $answer[2..-1]
        case files
            __fish_complete_path "$current"
        case xarc
            __fish_complete_suffix .xarc
        case dirs
            __fish_complete_directories "$current"
    end
end

complete -c morvek -f -a '(__morvek_complete)'
