#!/usr/bin/env bash
# Checks that every folder includes only itself and the folders below it, and that Qt stays out
# of the layers that use the standard library only. Prints each offending line; fails if any.
set -uo pipefail
cd "$(dirname "$0")/.."

# Folder, then the folders its files may include ("folder/..." includes).
declare -A allowed=(
    [engine]="engine"
    [formats]="engine formats"
    [pipeline]="engine formats pipeline"
    [script]="engine formats pipeline script"
    [qtimage]="engine qtimage"
    [resources]="resources"
    [settings_dialog]="engine formats pipeline script qtimage settings_dialog"
    [app]="engine formats pipeline script qtimage resources settings_dialog app"
    [cli]="engine formats pipeline script qtimage resources cli"
)
project_folders="${!allowed[*]}"
qt_free="engine formats pipeline script"

status=0
for folder in "${!allowed[@]}"; do
    [ -d "$folder" ] || continue
    while IFS= read -r line; do
        included="${line#*#include \"}"
        included_folder="${included%%/*}"
        case " $project_folders " in *" $included_folder "*) ;; *) continue ;; esac
        case " ${allowed[$folder]} " in
            *" $included_folder "*) ;;
            *) echo "upward include: $line"; status=1 ;;
        esac
    done < <(grep -rnE '^ *# *include *"[^"/]+/' "$folder" --include='*.h' --include='*.cpp')
done

for folder in $qt_free; do
    if grep -rnE '^ *# *include *<Q' "$folder"; then
        echo "Qt header in $folder/, which uses the standard library only"
        status=1
    fi
done
exit $status
