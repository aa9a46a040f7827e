#!/usr/bin/env bash
# Serves a packed service tree (bvt-tool pack) with Debian's nginx on 127.0.0.1:PORT, as the
# calling user and with its own prefix folder (configuration, pid file, logs), no system service.
#
#   scripts/serve-nginx.sh TREE PORT     start; returns once nginx listens
#   scripts/serve-nginx.sh --stop PORT   stop the nginx started for PORT (or: kill its pid)
#
# The prefix is $BVT_NGINX_PREFIX when set (give the same for --stop), else
# ${TMPDIR:-/tmp}/bvt-nginx-<uid>-<port>, which --stop removes. The access log
# (PREFIX/logs/access.log) has one line per request: method, target as sent, status.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 TREE PORT | --stop PORT" >&2
  exit 2
}

valid_port() { [[ $1 =~ ^[0-9]+$ ]] && (($1 >= 1 && $1 <= 65535)); }

# A value for the right-hand side of a sed s||| command.
sed_value() { printf '%s' "$1" | sed -e 's/[\\&|]/\\&/g'; }

prefix_for() { echo "${BVT_NGINX_PREFIX:-${TMPDIR:-/tmp}/bvt-nginx-$(id -u)-$1}"; }

running_pid() {
  local pidfile=$1/nginx.pid pid
  [[ -s $pidfile ]] || return 1
  pid=$(<"$pidfile")
  [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

stop() {
  local port=$1 prefix pid
  prefix=$(prefix_for "$port")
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
  else
    echo "no nginx runs for port $port (prefix $prefix)"
  fi
  [[ -z ${BVT_NGINX_PREFIX:-} ]] && rm -rf "$prefix"
  return 0
}

find_nginx() {
  command -v nginx 2>/dev/null && return
  [[ -x /usr/sbin/nginx ]] && echo /usr/sbin/nginx && return
  echo "error: nginx is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
}

start() {
  local tree=$1 port=$2 prefix nginx user_line pid
  [[ -d $tree ]] || { echo "error: no such folder: $tree" >&2; exit 1; }
  # Absolute, but a link in the path stays a link: a switched release link is followed.
  tree=$(cd "$tree" && pwd)
  if [[ $tree =~ [\"\$\;\{\}[:cntrl:]\\] ]]; then
    echo "error: nginx cannot be given this folder name safely: $tree" >&2
    exit 1
  fi
  nginx=$(find_nginx)
  prefix=$(prefix_for "$port")
  if pid=$(running_pid "$prefix"); then
    echo "error: nginx (pid $pid) already serves port $port; stop it with $0 --stop $port" >&2
    exit 1
  fi
  mkdir -p "$prefix/logs" "$prefix/temp"
  rm -f "$prefix/nginx.pid" "$prefix/logs/access.log" "$prefix/logs/error.log"
  # Started by root, the workers run as the owner of the tree, who can read it.
  user_line=""
  if (($(id -u) == 0)); then
    user_line="user $(stat -c %U "$tree") $(stat -c %G "$tree");"
  fi
  cp "$here/deploy/nginx/brevant-service.conf" "$prefix/"
  sed -e "s|@USER@|$(sed_value "$user_line")|" -e "s|@PREFIX@|$(sed_value "$prefix")|g" \
    -e "s|@PORT@|$port|g" -e "s|@TREE@|$(sed_value "$tree")|g" \
    "$here/deploy/nginx/nginx.conf.in" >"$prefix/nginx.conf"
  # nginx binds its port before it goes into the background, so it listens once this returns.
  if ! "$nginx" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/logs/error.log" 2>"$prefix/logs/start.log"; then
    echo "error: nginx does not start on 127.0.0.1:$port:" >&2
    cat "$prefix/logs/start.log" "$prefix/logs/error.log" >&2 2>/dev/null || true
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
