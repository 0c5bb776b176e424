# Helpers for the end-to-end scripts: the real binary in a detached tmux
# session of exactly 80x25, on a tmux server of the script's own.
#   . "$(dirname "$0")/lib.sh"; e2e_init "$1"

e2e_init() {
  export LC_ALL=C.UTF-8  # capture-pane shows line drawing only in a UTF-8 locale
  QV_BIN=$(readlink -f "$1")
  QV_TOOLS=$(dirname "$QV_BIN")
  QV_SOCK="qv-e2e-$$"
  QV_WORK=$(mktemp -d /tmp/qv-e2e.XXXXXX)
  QV_PIDS=""
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  tmux -L "$QV_SOCK" kill-server 2>/dev/null
  e2e_end $QV_PIDS
  rm -rf "$QV_WORK"
}

# e2e_end PID...: ends each PID that is still a child of this shell. A child
# that has ended is reaped at once, and with the tests running side by side
# its number may soon belong to another test's process (a tmux server, say).
e2e_end() {
  local pid stat ppid
  for pid in "$@"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    read -r _ ppid _ <<<"${stat##*) }"
    [ "$ppid" = "$BASHPID" ] && kill "$pid" 2>/dev/null
  done
  return 0
}

# e2e_track PID: a background process of ours to end at cleanup.
e2e_track() { QV_PIDS="$QV_PIDS $1"; }

# e2e_start CMD...: runs CMD in $QV_WORK in an 80x25 pane (TERM from $QV_TERM,
# default xterm-256color; tmux's own -e does not reach the pane's command).
e2e_start() {
  tmux -L "$QV_SOCK" -f /dev/null new-session -d -s qv -x 80 -y 25 \
    -c "$QV_WORK" "env TERM=\${QV_TERM:-xterm-256color} LANG=C.UTF-8 $*; sleep 30"
  tmux -L "$QV_SOCK" set-option -g status off >/dev/null
  tmux -L "$QV_SOCK" resize-window -t qv -x 80 -y 25 2>/dev/null || true
}

e2e_screen() { tmux -L "$QV_SOCK" capture-pane -p -t qv; }
e2e_screen_escapes() { tmux -L "$QV_SOCK" capture-pane -p -e -t qv; }
e2e_row() { e2e_screen | sed -n "${1}p"; }
e2e_keys() { tmux -L "$QV_SOCK" send-keys -t qv "$@"; }

# e2e_poll TRIES CMD...: runs CMD until it succeeds, at most TRIES times 0.1 s.
e2e_poll() {
  local tries=$1
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}

# e2e_wait_until CMD...: polls CMD until it succeeds (100 times 0.1 s).
e2e_wait_until() { e2e_poll 100 "$@"; }

e2e_screen_has() { e2e_screen | grep -qF -- "$1"; }
e2e_file_has() { [ -f "$1" ] && grep -qF -- "$2" "$1"; }

# e2e_wait_for TEXT [TRIES]: polls the pane until TEXT appears (default 100
# times 0.1 s).
e2e_wait_for() {
  e2e_poll "${2:-100}" e2e_screen_has "$1" && return 0
  echo "timed out waiting for: $1" >&2
  e2e_screen >&2
  return 1
}

# e2e_wait_file FILE TEXT [TRIES]: polls until FILE holds TEXT.
e2e_wait_file() {
  e2e_poll "${3:-100}" e2e_file_has "$1" "$2" && return 0
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}

# e2e_pty_pair A B: a socat pty pair with its two ends linked at A and B.
e2e_pty_pair() {
  socat pty,raw,echo=0,link="$1" pty,raw,echo=0,link="$2" 2>/dev/null &
  e2e_track $!
  e2e_poll 50 test -e "$1" -a -e "$2"
}

# e2e_defaults FILE [LABEL=VALUE ...]: a defaults file of the built-in
# values, with those given in their place.
e2e_defaults() {
  local file=$1 label value kv
  shift
  {
    printf '"INITIALIII"\r\n'
    while IFS='|' read -r label value; do
      for kv in "$@"; do [ "${kv%%=*}" = "$label" ] && value=${kv#*=}; done
      printf '"%s","%s"\r\n' "$label" "$value"
    done <<'DEFAULTS'
Baud rate|300
Parity|E
Data bits|7
Stop bits|1
Echo|N
Messages|N
Strip #1|0
Replace #1|0
Strip #2|0
Replace #2|0
Strip #3|0
Replace #3|0
Pacing p=|
Logged drive|B:
Margin width|70
Screendump file|B:SCRNDUMP.QVN
Redial delay|20
Connect prompt|CONNECT
Line 25 help|Y
Foreground|7
Background|0
High inten.|15
Print port|LPT1:
Print init.|
Print width|80
Comm. port|COM1:
Comm. init.|,CS,DS
Modem init.|
C/R subst.|}
DEFAULTS
    printf '"INITIALIII"\r\n\032'
  } > "$file"
}

# e2e_listen LOG ADDRESS: socat listening on a free port of 127.0.0.1, each
# call served by ADDRESS (EXEC:script, say), its log in LOG; sets QV_PORT to
# the port and QV_LISTENER to socat's process id. Fails when socat does not
# come up within 5 s.
e2e_listen() {
  local log=$1 tries=50
  socat -d -d TCP-LISTEN:0,bind=127.0.0.1,reuseaddr "$2" 2> "$log" &
  QV_LISTENER=$!
  e2e_track $QV_LISTENER
  QV_PORT=""
  while [ "$tries" -gt 0 ]; do
    QV_PORT=$(sed -n 's/.*listening on AF=2 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [ -n "$QV_PORT" ] && return 0
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}

e2e_fail() { echo "FAIL: $*" >&2; e2e_screen >&2; exit 1; }
