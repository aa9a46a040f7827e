#!/usr/bin/env bash
# Serves a packed service tree (bvt-tool pack) with Debian's nginx on 127.0.0.1:PORT, as the
# calling user and with its own prefix folder (configuration, pid file, logs), no system service.
#
#   scripts/serve-nginx.sh TREE PORT     start; returns once nginx listens
#   scripts/serve-nginx.sh --stop PORT   stop the nginx started for PORT (or: kill its pid)
#
# The prefix is $BVT_NGINX_PREFIX when set (give the same for --stop), else a new private folder
# ${TMPDIR:-/tmp}/bvt-nginx-<uid>-<port>.XXXXXX (mktemp -d), which --stop removes. A prefix is
# used only when it is a real folder (no link) of the caller's with mode 700: the temporary
# folder is shared, and root would otherwise write through, or stop a process named by, what
# another user put there. The access log (PREFIX/logs/access.log) has one line per request:
# method, target as sent, status.
set -euo pipefail
umask 077
here=$(cd "$(dirname "$0")/.." && pwd)
me=$(id -u)

usage() {
  echo "usage: $0 TREE PORT | --stop PORT" >&2
  exit 2
}

valid_port() { [[ $1 =~ ^[0-9]+$ ]] && (($1 >= 1 && $1 <= 65535)); }

# A value for the right-hand side of a sed s||| command.
sed_value() { printf '%s' "$1" | sed -e 's/[\\&|]/\\&/g'; }

# A real folder (not a link) that belongs to the caller and that nobody else can enter.
private_folder() {
  [[ -d $1 && ! -L $1 ]] && [[ $(stat -c '%u %a' -- "$1") == "$me 700" ]]
}

# Where earlier starts without BVT_NGINX_PREFIX put their prefixes for this port.
default_prefixes() {
  local candidate
  for candidate in "${TMPDIR:-/tmp}/bvt-nginx-$me-$1".*; do
    private_folder "$candidate" && echo "$candidate"
  done
  return 0
}

# The prefix that BVT_NGINX_PREFIX names, made private when it does not exist yet.
named_prefix() {
  local prefix=$BVT_NGINX_PREFIX
  if [[ ! -e $prefix && ! -L $prefix ]]; then
    mkdir -m 700 -- "$prefix" || exit 1
  fi
  if ! private_folder "$prefix"; then
    echo "error: $prefix is not a folder of user $me with mode 700 (a link, another owner, or others may enter it)" >&2
    exit 1
  fi
  echo "$prefix"
}

find_nginx() {
  command -v nginx 2>/dev/null && return
  [[ -x /usr/sbin/nginx ]] && echo /usr/sbin/nginx && return
  echo "error: nginx is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
}

# The pid of the caller's own nginx master serving this prefix: the pid file is a plain file of
# the prefix, and the process belongs to the caller, runs the nginx program and was started with
# this prefix's configuration. Anything else a pid file names is no business of this script.
running_pid() {
  local prefix=$1 pidfile=$1/nginx.pid pid title nginx
  [[ -f $pidfile && ! -L $pidfile ]] || return 1
  pid=$(head -c 32 -- "$pidfile" | tr -d '[:space:]')
  [[ $pid =~ ^[1-9][0-9]*$ ]] || return 1
  [[ $(stat -c %u "/proc/$pid" 2>/dev/null) == "$me" ]] || return 1
  nginx=$(find_nginx 2>/dev/null) || return 1
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$(readlink -f -- "$nginx")" ]] || return 1
  title=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
  [[ $title == *" -p $prefix -c $prefix/nginx.conf "* ]] || return 1
  echo "$pid"
}

stop_prefix() {
  local prefix=$1 port=$2 pid
  if pid=$(running_pid "$prefix"); then
    kill -TERM "$pid"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "error: nginx (pid $pid) does not stop" >&2
      exit 1
    fi
    echo "stopped nginx on 127.0.0.1:$port"
    return 0
  fi
  return 1
}

stop() {
  local port=$1 prefix stopped=0
  if [[ -n ${BVT_NGINX_PREFIX:-} ]]; then
    if private_folder "$BVT_NGINX_PREFIX"; then
      stop_prefix "$BVT_NGINX_PREFIX" "$port" && stopped=1
    fi
  else
    while IFS= read -r prefix; do
      stop_prefix "$prefix" "$port" && stopped=1
      rm -rf -- "$prefix"
    done < <(default_prefixes "$port")
  fi
  ((stopped)) || echo "no nginx of user $me runs for port $port"
  return 0
}

# Writes standard input to a new file in the prefix: a link or file of that name goes first, and
# the file is created exclusively, so nothing is written through a link.
write_new() {
  rm -f -- "$1"
  (set -C && cat >"$1")
}

# A new empty folder of the prefix in place of whatever has that name.
fresh_folder() {
  rm -rf -- "$1"
  mkdir -m 700 -- "$1"
}

start() {
  local tree=$1 port=$2 prefix nginx user_line pid candidate
  [[ -d $tree ]] || { echo "error: no such folder: $tree" >&2; exit 1; }
  # Absolute, but a link in the path stays a link: a switched release link is followed.
  tree=$(cd "$tree" && pwd)
  if [[ $tree =~ [\"\$\;\{\}[:cntrl:]\\] ]]; then
    echo "error: nginx cannot be given this folder name safely: $tree" >&2
    exit 1
  fi
  nginx=$(find_nginx)
  if [[ -n ${BVT_NGINX_PREFIX:-} ]]; then
    prefix=$(named_prefix)
    if pid=$(running_pid "$prefix"); then
      echo "error: nginx (pid $pid) already serves port $port; stop it with $0 --stop $port" >&2
      exit 1
    fi
  else
    while IFS= read -r candidate; do
      if pid=$(running_pid "$candidate"); then
        echo "error: nginx (pid $pid) already serves port $port; stop it with $0 --stop $port" >&2
        exit 1
      fi
    done < <(default_prefixes "$port")
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/bvt-nginx-$me-$port.XXXXXX")
  fi
  if [[ $prefix =~ [\"\$\;\{\}[:cntrl:][:space:]\\] ]]; then
    echo "error: nginx cannot be given this prefix safely: $prefix" >&2
    exit 1
  fi
  fresh_folder "$prefix/logs"
  fresh_folder "$prefix/temp"
  rm -f -- "$prefix/nginx.pid" "$prefix/nginx.lock"
  # Started by root, the workers run as the owner of the tree, who can read it.
  user_line=""
  if ((me == 0)); then
    user_line="user $(stat -c %U "$tree") $(stat -c %G "$tree");"
  fi
  write_new "$prefix/brevant-service.conf" <"$here/deploy/nginx/brevant-service.conf"
  sed -e "s|@USER@|$(sed_value "$user_line")|" -e "s|@PREFIX@|$(sed_value "$prefix")|g" \
    -e "s|@PORT@|$port|g" -e "s|@TREE@|$(sed_value "$tree")|g" \
    "$here/deploy/nginx/nginx.conf.in" | write_new "$prefix/nginx.conf"
  # nginx binds its port before it goes into the background, so it listens once this returns.
  if ! "$nginx" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/logs/error.log" 2>"$prefix/logs/start.log"; then
    echo "error: nginx does not start on 127.0.0.1:$port:" >&2
    cat "$prefix/logs/start.log" "$prefix/logs/error.log" >&2 2>/dev/null || true
    [[ -z ${BVT_NGINX_PREFIX:-} ]] && rm -rf -- "$prefix"
    exit 1
  fi
  for _ in $(seq 100); do
    pid=$(running_pid "$prefix") && break
    sleep 0.1
  done
  [[ -n ${pid:-} ]] || { echo "error: nginx wrote no pid file in $prefix" >&2; exit 1; }
  echo "nginx (pid $pid) serves $tree on http://127.0.0.1:$port/"
  echo "prefix: $prefix"
  echo "access log: $prefix/logs/access.log"
}

case "${1:-}" in
  --stop)
    (($# == 2)) && valid_port "$2" || usage
    stop "$2"
    ;;
  -* | "") usage ;;
  *)
    (($# == 2)) && valid_port "$2" || usage
    start "$1" "$2"
    ;;
esac
