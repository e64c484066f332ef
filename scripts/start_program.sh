#!/usr/bin/env bash
# Starts a built program the way ./run.sh does: in the working folder, <documents>/Vendrix
# (made when missing), so that nothing a program writes by a plain name lands in the
# checkout. The documents folder is found as the programs find it: XDG_DOCUMENTS_DIR of
# user-dirs.dirs, else ~/Documents. Arguments naming files of the caller's folder are
# handed over as absolute paths. Usage: scripts/start_program.sh PROGRAM [args]
set -euo pipefail
program=$(realpath -- "$1")
shift
home=${HOME:-}
while [ ${#home} -gt 1 ] && [ "${home%/}" != "$home" ]; do home=${home%/}; done
config=${XDG_CONFIG_HOME:-}
[[ $config == /* ]] || config=${home:+$home/.config}

# One value of user-dirs.dirs: "$HOME/Docs" or an absolute path, in double quotes.
user_dir_value() {
  local v=$1 out="" i c
  v=${v%"${v##*[! $'\r']}"}
  [[ ${#v} -ge 2 && $v == \"*\" ]] || return 0
  v=${v:1:${#v}-2}
  for ((i = 0; i < ${#v}; i++)); do
    c=${v:i:1}
    if [[ $c == \\ && $((i + 1)) -lt ${#v} ]]; then i=$((i + 1)); c=${v:i:1}; fi
    out+=$c
  done
  if [[ $out == \$HOME* ]]; then
    [ -n "$home" ] || return 0
    out=$home${out:5}
  fi
  [[ $out == /* ]] || return 0
  while [ ${#out} -gt 1 ] && [ "${out%/}" != "$out" ]; do out=${out%/}; done
  printf '%s' "$out"
}

docs=""
if [ -n "$config" ] && [ -r "$config/user-dirs.dirs" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line#"${line%%[! $'\t']*}"}
    [[ $line == XDG_DOCUMENTS_DIR=* ]] || continue
    docs=$(user_dir_value "${line#XDG_DOCUMENTS_DIR=}")
    [ -z "$docs" ] || break
  done <"$config/user-dirs.dirs"
fi
if [ -z "$docs" ]; then
  [ -n "$home" ] || { echo "start_program.sh: HOME is not set" >&2; exit 1; }
  docs=${home%/}/Documents
fi
work=${docs%/}/Vendrix
mkdir -p -- "$work"

args=()
for a in "$@"; do
  if [[ -n $a && $a != /* && -e $a ]]; then args+=("$(realpath -- "$a")"); else args+=("$a"); fi
done
cd -- "$work"
exec "$program" "${args[@]}"
