#!/usr/bin/env bash
# Runs scripts/apt-sources.sh on a table of made-up machine roots (apt sources, mirror
# lists, apt lists, apt.conf.d) and compares what it reads with what each case wants:
# the bookworm sources and the debootstrap mirror, each case once without and once with
# a proxy in the environment and in apt.conf.d (which must not change them), and the
# proxies from the environment and apt's configuration.
#     apt_sources_test.sh APT-SOURCES-SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
r=

put() {  # put PATH: the standard input becomes ROOT/PATH
  mkdir -p "$(dirname "$r/$1")"
  cat >"$r/$1"
}
release() {  # release LIST-NAME CODENAME: an apt lists Release file
  printf -- '-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nOrigin: X\nSuite: x\nCodename: %s\nDate: Sat, 12 Dec 2026 09:00:00 UTC\n' "$2" |
    put "var/lib/apt/lists/$1"
}
os() { printf 'PRETTY_NAME="Debian"\nVERSION_CODENAME=%s\nID=debian\n' "$1" | put etc/os-release; }

# --- the sources: each case makes its files and says the lines and the mirror it wants.
source_cases=()
add() { source_cases+=("$1"); }

add one_line_with_options_comments_and_deb_src
case_one_line_with_options_comments_and_deb_src() {
  put etc/apt/sources.list <<'EOF'
# the main archive
deb http://deb.debian.org/debian bookworm main contrib non-free-firmware
deb-src http://deb.debian.org/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian/ bookworm-updates main # trailing note
#deb http://old.example/debian bookworm main
deb [ arch=amd64 ] http://security.debian.org/debian-security bookworm-security main
EOF
  want="http://deb.debian.org/debian bookworm main contrib non-free-firmware
http://deb.debian.org/debian bookworm-updates main
http://security.debian.org/debian-security bookworm-security main"
  want_mirror=http://deb.debian.org/debian
}

add deb822_with_several_suites_and_disabled_entries
case_deb822_with_several_suites_and_disabled_entries() {
  put etc/apt/sources.list.d/debian.sources <<'EOF'
Types: deb
# a snapshot would go here
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

types: deb
uris: http://deb.debian.org/debian-security
suites:
 bookworm-security
components: main
EOF
  want="http://deb.debian.org/debian bookworm main
http://deb.debian.org/debian bookworm-updates main
http://deb.debian.org/debian-security bookworm-security main"
  want_mirror=http://deb.debian.org/debian
}

add security_first_other_suites_and_repeats
case_security_first_other_suites_and_repeats() {
  put etc/apt/sources.list <<'EOF'
deb http://security.debian.org/debian-security bookworm-security main
deb http://deb.debian.org/debian bullseye main
deb http://deb.debian.org/debian bookworm-backports main
deb http://deb.debian.org/debian trixie main
EOF
  put etc/apt/sources.list.d/more.list <<'EOF'
deb http://ftp.example.org/debian/ bookworm main
deb http://security.debian.org/debian-security bookworm-security main
EOF
  want="http://security.debian.org/debian-security bookworm-security main
http://ftp.example.org/debian bookworm main"
  want_mirror=http://ftp.example.org/debian
}

add mirror_file_one_line_as_on_cloud_images
case_mirror_file_one_line_as_on_cloud_images() {
  put etc/apt/sources.list <<'EOF'
deb mirror+file:/etc/apt/mirrors/debian.list bookworm main
deb mirror+file:/etc/apt/mirrors/debian.list bookworm-updates main
deb mirror+file:/etc/apt/mirrors/debian-security.list bookworm-security main
EOF
  echo https://deb.debian.org/debian | put etc/apt/mirrors/debian.list
  echo https://deb.debian.org/debian-security | put etc/apt/mirrors/debian-security.list
  want="https://deb.debian.org/debian bookworm main
https://deb.debian.org/debian bookworm-updates main
https://deb.debian.org/debian-security bookworm-security main"
  want_mirror=https://deb.debian.org/debian
}

add mirror_file_deb822_with_priorities_and_limits
case_mirror_file_deb822_with_priorities_and_limits() {
  put etc/apt/sources.list.d/debian.sources <<'EOF'
Types: deb deb-src
URIs: mirror+file:///etc/apt/mirrors/debian.list
Suites: bookworm bookworm-updates bookworm-backports
Components: main

Types: deb deb-src
URIs: mirror+file:///etc/apt/mirrors/debian-security.list
Suites: bookworm-security
Components: main
EOF
  printf '# nearest first\n\nftp://ftp.example.org/debian\tpriority:1\nhttp://far.example.org/debian/\nhttp://partial.example.org/debian\tpriority:1 arch:arm64\nhttp://near.example.org/debian/\tpriority:2\n' |
    put etc/apt/mirrors/debian.list
  printf 'http://security.example.org/debian-security\n' | put etc/apt/mirrors/debian-security.list
  want="http://near.example.org/debian bookworm main
http://near.example.org/debian bookworm-updates main
http://security.example.org/debian-security bookworm-security main"
  want_mirror=http://near.example.org/debian
}

add mirror_file_without_its_list
case_mirror_file_without_its_list() {
  echo 'deb mirror+file:/etc/apt/mirrors/debian.list bookworm main' | put etc/apt/sources.list
  want=
  want_mirror=
}

add stable_aliases_on_a_bookworm_machine_without_lists
case_stable_aliases_on_a_bookworm_machine_without_lists() {
  os bookworm
  put etc/apt/sources.list <<'EOF'
deb http://deb.debian.org/debian stable main
deb http://deb.debian.org/debian stable-updates main
deb http://security.debian.org/debian-security stable-security main
deb http://deb.debian.org/debian testing main
deb http://deb.debian.org/debian oldstable main
EOF
  want="http://deb.debian.org/debian bookworm main
http://deb.debian.org/debian bookworm-updates main
http://security.debian.org/debian-security bookworm-security main"
  want_mirror=http://deb.debian.org/debian
}

add stable_on_a_trixie_machine_without_lists
case_stable_on_a_trixie_machine_without_lists() {
  os trixie
  echo 'deb http://deb.debian.org/debian stable main' | put etc/apt/sources.list
  want=
  want_mirror=
}

add aliases_by_the_codename_in_the_apt_lists
case_aliases_by_the_codename_in_the_apt_lists() {
  os bookworm
  put etc/apt/sources.list <<'EOF'
deb [signed-by=/usr/share/keyrings/google.gpg] https://dl.google.com/linux/chrome/deb/ stable main
deb http://deb.debian.org/debian oldstable main contrib
deb http://deb.debian.org/debian oldstable-updates main
deb http://security.debian.org/debian-security oldstable-security main
deb http://mirror.example:8080/de_bian stable main
EOF
  release dl.google.com_linux_chrome_deb_dists_stable_InRelease stable
  release deb.debian.org_debian_dists_oldstable_InRelease bookworm
  release deb.debian.org_debian_dists_oldstable-updates_InRelease bookworm-updates
  release security.debian.org_debian-security_dists_oldstable-security_Release bookworm-security
  release mirror.example:8080_de%5fbian_dists_stable_InRelease trixie
  want="http://deb.debian.org/debian bookworm main contrib
http://deb.debian.org/debian bookworm-updates main
http://security.debian.org/debian-security bookworm-security main"
  want_mirror=http://deb.debian.org/debian
}

add stable_mirror_file_by_the_codename_in_the_apt_lists
case_stable_mirror_file_by_the_codename_in_the_apt_lists() {
  os trixie
  put etc/apt/sources.list.d/debian.sources <<'EOF'
Types: deb
URIs: mirror+file:/etc/apt/mirrors/debian.list
Suites: stable
Components: main
EOF
  echo http://deb.debian.org/debian | put etc/apt/mirrors/debian.list
  release _etc_apt_mirrors_debian.list_dists_stable_InRelease bookworm
  want="http://deb.debian.org/debian bookworm main"
  want_mirror=http://deb.debian.org/debian
}

add no_sources_at_all
case_no_sources_at_all() {
  mkdir -p "$r/etc/apt"
  want=
  want_mirror=
}

check() {  # check CASE WHAT GOT WANT
  [ "$3" = "$4" ] && return 0
  echo "$1: $2"
  echo "  got:"; sed 's/^/    /' <<<"$3"
  echo "  wanted:"; sed 's/^/    /' <<<"$4"
  failed=$((failed + 1))
}

for name in "${source_cases[@]}"; do
  for proxy in without with; do
    r=$work/$name-$proxy
    mkdir -p "$r"
    want= want_mirror=
    "case_$name"
    envs=(env -i PATH="$PATH")
    if [ "$proxy" = with ]; then
      envs+=(http_proxy=http://proxy.example:3128 HTTPS_PROXY=http://proxy.example:3128 no_proxy=localhost)
      echo 'Acquire::http::Proxy "http://apt-proxy.example:3142/";' | put etc/apt/apt.conf.d/01proxy
    fi
    got=$("${envs[@]}" bash "$script" sources "$r" 2>&1)
    check "$name ($proxy a proxy)" sources "$got" "$want"
    got=$("${envs[@]}" bash "$script" mirror "$r" 2>&1)
    check "$name ($proxy a proxy)" mirror "$got" "$want_mirror"
  done
done

# --- the proxies: the environment (NAME=VALUE words) and apt.conf.d/50proxy of each case.
proxy_cases=(
  "none||"
  "environment_lower_case|http_proxy=http://p:3128 https_proxy=http://ps:3129 no_proxy=localhost,.example|"
  "environment_upper_case|HTTP_PROXY=http://p:3128 HTTPS_PROXY=http://ps:3129 NO_PROXY=.example|"
  "lower_case_before_upper_case|http_proxy=http://low:1 HTTP_PROXY=http://up:2 no_proxy=a NO_PROXY=b|"
  "apt_http_serves_https_too||Acquire::http::Proxy \"http://apt:3142/\";"
  "apt_before_the_environment|http_proxy=http://env:1 https_proxy=http://env:2 no_proxy=localhost|Acquire::http::Proxy \"http://apt:3142\"; Acquire::https::Proxy \"http://apts:3143\";"
  "apt_block_syntax|HTTPS_PROXY=http://env:2|Acquire { http { Proxy \"http://apt:3142\"; }; };"
  "apt_direct_means_none|http_proxy=http://env:1 https_proxy=http://env:2|Acquire::http::Proxy \"DIRECT\";"
  "apt_https_direct_keeps_http|http_proxy=http://env:1|Acquire::https::Proxy \"DIRECT\";"
)
proxy_wants=(
  $'http_proxy=\nhttps_proxy=\nno_proxy='
  $'http_proxy=http://p:3128\nhttps_proxy=http://ps:3129\nno_proxy=localhost,.example'
  $'http_proxy=http://p:3128\nhttps_proxy=http://ps:3129\nno_proxy=.example'
  $'http_proxy=http://low:1\nhttps_proxy=\nno_proxy=a'
  $'http_proxy=http://apt:3142/\nhttps_proxy=http://apt:3142/\nno_proxy='
  $'http_proxy=http://apt:3142\nhttps_proxy=http://apts:3143\nno_proxy=localhost'
  $'http_proxy=http://apt:3142\nhttps_proxy=http://apt:3142\nno_proxy='
  $'http_proxy=\nhttps_proxy=\nno_proxy='
  $'http_proxy=http://env:1\nhttps_proxy=\nno_proxy='
)
for i in "${!proxy_cases[@]}"; do
  IFS='|' read -r name vars conf <<<"${proxy_cases[$i]}"
  r=$work/proxy-$name
  mkdir -p "$r/etc/apt/apt.conf.d"
  [ -z "$conf" ] || printf '%s\n' "$conf" | put etc/apt/apt.conf.d/50proxy
  read -r -a words <<<"$vars"
  got=$(env -i PATH="$PATH" "${words[@]}" bash "$script" proxies "$r" 2>&1)
  check "proxy case $name" proxies "$got" "${proxy_wants[$i]}"
done

# The machine's apt.conf (not only apt.conf.d) counts too.
r=$work/proxy-apt-conf
mkdir -p "$r/etc/apt/apt.conf.d"
echo 'Acquire::https::Proxy "http://main:3128";' | put etc/apt/apt.conf
got=$(env -i PATH="$PATH" bash "$script" proxies "$r" 2>&1)
check "proxy case apt_conf" proxies "$got" $'http_proxy=\nhttps_proxy=http://main:3128\nno_proxy='

total=$((${#source_cases[@]} * 4 + ${#proxy_cases[@]} + 1))
echo "$((total - failed)) of $total checks passed"
[ "$failed" -eq 0 ]
