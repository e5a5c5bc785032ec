#!/usr/bin/env bash
# Reads what CI's newcomer check takes from this machine's apt set-up, without the network:
#     scripts/apt-sources.sh sources [ROOT]   the sources of bookworm, bookworm-updates and
#                                             bookworm-security, one "URI SUITE COMPONENTS..."
#                                             line each, in the order found
#     scripts/apt-sources.sh mirror [ROOT]    the mirror of the first bookworm source (for
#                                             debootstrap), or nothing
#     scripts/apt-sources.sh proxies [ROOT]   the proxies apt and wget use, three lines
#                                             http_proxy=..., https_proxy=..., no_proxy=...
#                                             (empty: none)
# ROOT (default /) is the machine's root folder: its etc/apt is read, and the files that
# mirror+file: sources and the apt lists name are looked up below it.
# - Sources come from etc/apt/sources.list, sources.list.d/*.list (one-line) and
#   sources.list.d/*.sources (deb822; entries with "Enabled: no" left out); deb-src
#   entries are left out.
# - A mirror+file: source stands for the mirror its list file names first: the lowest
#   "priority:", else the first line; mirrors limited to some files (arch:, type: and the
#   like) and those wget cannot fetch are passed over.
# - A suite named by an alias (stable, oldstable, ...) counts as the bookworm suite whose
#   name the Release file in var/lib/apt/lists gives as its codename; without that file,
#   stable, stable-updates and stable-security count as bookworm's on a bookworm machine.
# - Proxies: apt's Acquire::http::Proxy and Acquire::https::Proxy (https defaults to the
#   http one; DIRECT means none), else the environment's http_proxy and https_proxy (or
#   HTTP_PROXY, HTTPS_PROXY); no_proxy (or NO_PROXY) from the environment.
set -euo pipefail

mode=${1:-}
root=${2:-/}
root=${root%/}
suites=(bookworm bookworm-updates bookworm-security)

usage() { echo "usage: $0 sources|mirror|proxies [ROOT]" >&2; exit 2; }

# Every deb entry of the sources, one "URI SUITE COMPONENTS..." line each.
entries() {
  local f
  for f in "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '{ sub(/#.*/, "") }
         $1 == "deb" {
           i = 2
           if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
           line = $i " " $(i + 1)
           for (k = i + 2; k <= NF; k++) line = line " " $k
           print line
         }' "$f"
  done
  for f in "$root"/etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush(  n, m, i, j, u, s) {
           if (f["types"] ~ /(^| )deb( |$)/ && tolower(f["enabled"]) != "no") {
             n = split(f["uris"], u, " "); m = split(f["suites"], s, " ")
             for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j], f["components"]
           }
           delete f; key = ""
         }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         /^[ \t]/ { if (key != "") { val = $0; gsub(/^[ \t]+|[ \t]+$/, "", val); f[key] = f[key] " " val }; next }
         { key = tolower(substr($0, 1, index($0, ":") - 1))
           val = substr($0, index($0, ":") + 1); gsub(/^[ \t]+|[ \t]+$/, "", val); f[key] = val }
         END { flush() }' "$f"
  done
}

# The mirror a mirror list file offers first to wget (http or https), or nothing.
listed_mirror() {  # listed_mirror FILE
  [ -f "$1" ] || return 0
  awk -F'\t' '/^[ \t]*(#|$)/ { next }
              { uri = $1; sub(/^[ \t]+/, "", uri); sub(/[ \t].*/, "", uri)
                if (uri !~ /^https?:\/\//) next
                prio = 1e18; limited = 0
                for (i = 2; i <= NF; i++) {
                  n = split($i, meta, /[ \t]+/)
                  for (j = 1; j <= n; j++) {
                    if (meta[j] ~ /^priority:/) prio = substr(meta[j], 10) + 0
                    else if (meta[j] ~ /^(arch|codename|component|lang|suite|type):/) limited = 1
                  }
                }
                if (!limited && (best == "" || prio < bestprio)) { best = uri; bestprio = prio }
              }
              END { if (best != "") print best }' "$1"
}

# The name apt gives the file it keeps of URI in its lists folder.
list_name() {  # list_name URI
  local rest=$1 out= c i
  rest=${rest#*:}
  rest=${rest#//}
  case "${rest%%/*}" in *@*) rest=${rest#*@} ;; esac
  for ((i = 0; i < ${#rest}; i++)); do
    c=${rest:i:1}
    case "$c" in
      '/') out+=_ ;;
      [\\\|\{\}\[\]\<\>\"^~_=\!@#\$%\&\*]) out+=$(printf '%%%02x' "'$c") ;;
      *) out+=$c ;;
    esac
  done
  printf '%s\n' "$out"
}

# The codename the Release file of SUITE at one of the URIs gives, from the apt lists.
# Status 1 when the lists hold no Release file of it.
list_codename() {  # list_codename SUITE URI...
  local suite=$1 uri file
  shift
  for uri in "$@"; do
    for file in InRelease Release; do
      file=$root/var/lib/apt/lists/$(list_name "${uri%/}/dists/$suite/$file")
      [ -f "$file" ] || continue
      sed -n 's/^Codename:[ \t]*//p' "$file" | head -n 1
      return 0
    done
  done
  return 1
}

machine_codename() {
  local f
  for f in "$root"/etc/os-release "$root"/usr/lib/os-release; do
    [ -f "$f" ] || continue
    sed -n 's/^VERSION_CODENAME=//p' "$f" | tr -d '"'"'" | head -n 1
    return 0
  done
}

wanted() { local s; for s in "${suites[@]}"; do [ "$1" = "$s" ] && return 0; done; return 1; }

sources() {
  local uri suite comps mirror codename line seen known lines=() machine
  machine=$(machine_codename)
  while read -r uri suite comps; do
    [ -n "$uri" ] && [ -n "$comps" ] || continue
    mirror=$uri
    case "$uri" in
      mirror+file:*)
        local path=${uri#mirror+file:}
        path=${path#//}
        mirror=$(listed_mirror "$root$path")
        [ -n "$mirror" ] || continue
        ;;
    esac
    mirror=${mirror%/}
    if ! wanted "$suite"; then
      if codename=$(list_codename "$suite" "$uri" "$mirror"); then
        suite=$codename
      elif [ "$machine" = bookworm ]; then
        case "$suite" in stable | stable-updates | stable-security) suite=bookworm${suite#stable} ;; esac
      fi
      wanted "$suite" || continue
    fi
    line="$mirror $suite $comps"
    seen=0
    for known in "${lines[@]}"; do [ "$known" != "$line" ] || seen=1; done
    [ "$seen" = 1 ] || lines+=("$line")
  done < <(entries)
  [ ${#lines[@]} -eq 0 ] || printf '%s\n' "${lines[@]}"
}

proxies() {
  local http= https= apt_http= apt_https= config= settings
  if [ -n "$root" ]; then
    config=$(mktemp)
    trap 'rm -f "$config"' RETURN
    printf 'Dir::Etc "%s/etc/apt";\n' "$root" >"$config"
  fi
  settings=$(APT_CONFIG=${config:-${APT_CONFIG:-}} apt-config shell apt_http Acquire::http::Proxy apt_https Acquire::https::Proxy)
  eval "$settings"
  [ -n "$apt_https" ] || apt_https=$apt_http
  http=${http_proxy:-${HTTP_PROXY:-}}
  https=${https_proxy:-${HTTPS_PROXY:-}}
  [ -z "$apt_http" ] || http=$apt_http
  [ -z "$apt_https" ] || https=$apt_https
  [ "$http" != DIRECT ] || http=
  [ "$https" != DIRECT ] || https=
  printf 'http_proxy=%s\nhttps_proxy=%s\nno_proxy=%s\n' "$http" "$https" "${no_proxy:-${NO_PROXY:-}}"
}

case "$mode" in
  sources) sources ;;
  mirror) sources | awk '$2 == "bookworm" { print $1; exit }' ;;
  proxies) proxies ;;
  *) usage ;;
esac
