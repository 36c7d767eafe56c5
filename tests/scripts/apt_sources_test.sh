#!/usr/bin/env bash
# The source list the bootstrap writes comes from the mirror the machine's apt names, in
# either of apt's two formats; the security archive, disabled entries and deb-src lines are
# left out, and a machine with no Debian archive listed gets a clear failure.
set -uo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export KORVESSA_CODENAME=bookworm
failures=0

# expect NAME WANTED_OUTPUT: runs the script on $scratch/NAME and compares.
expect() {
  local got
  got=$(bash "$script" "$scratch/$1" 2>&1)
  if [ "$got" != "$2" ]; then
    printf 'FAIL %s\n--- wanted\n%s\n--- got\n%s\n' "$1" "$2" "$got"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
entry() {
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s' "$1" "$2"
}

mkdir -p "$scratch/deb822/sources.list.d"
cat >"$scratch/deb822/sources.list.d/debian.sources" <<'LIST'
Types: deb
# a comment between fields
URIs: http://mirror.example.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example.invalid/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://off.example.invalid/debian
Suites: bookworm
Components: main
Enabled: no
LIST
cat >"$scratch/deb822/sources.list.d/other.sources" <<'LIST'
Types: deb
URIs: https://vendor.example.invalid/apt
Suites: stable
Components: main
LIST
expect deb822 "$(entry http://mirror.example.invalid/debian /usr/share/keyrings/debian-archive-keyring.gpg)"

mkdir -p "$scratch/one-line/sources.list.d"
cat >"$scratch/one-line/sources.list" <<'LIST'
# deb http://commented.example.invalid/debian bookworm main
deb-src http://src.example.invalid/debian bookworm main
deb [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] http://a.example.invalid/debian bookworm main contrib
deb http://b.example.invalid/debian bookworm-updates main # updates
deb http://a.example.invalid/debian-security bookworm-security main
LIST
expect one-line "$(entry "http://a.example.invalid/debian http://b.example.invalid/debian" /etc/apt/keyrings/mirror.gpg)"

mkdir -p "$scratch/none/sources.list.d"
echo "deb http://old.example.invalid/debian bullseye main" >"$scratch/none/sources.list"
expect none "apt-sources: no configured apt source names bookworm or bookworm-updates"
if bash "$script" "$scratch/none" >/dev/null 2>&1; then
  echo "FAIL none: exit status 0"
  failures=$((failures + 1))
fi

exit $((failures > 0))
