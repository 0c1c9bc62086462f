#!/usr/bin/env bash
# The real game started by a launcher that asked for startup notification (DESKTOP_STARTUP_ID): its window carries
# the launch's id (_NET_STARTUP_ID), and once it is shown the launch is completed with a "remove" message for that id
# on the root window, which a listener here reads. Without the id, no message is sent.
# Usage: game_startup_notification.sh <embercook> <content folder>. Exits 77 without Xvfb or the window tools.
set -u

app=$1
content=$2
shots=
limit=60
name=startup-notification
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
command -v xprop >/dev/null 2>&1 || { echo "SKIPPED: xprop is not installed"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "SKIPPED: python3 is not installed"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
cd "$content" || fail "cannot enter $content"
start_own_server

# listen FILE: a client on the root window that writes each startup-notification message it receives (the pieces
# put together up to their closing zero byte) as a line to FILE; FILE.ready once it listens.
listen() {
    python3 - "$1" <<'PY' &
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]

# XClientMessageEvent; its data is a union with longs in it, so it starts on a long's boundary.
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 3)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
x.XSelectInput(display, x.XDefaultRootWindow(display), 1 << 22)  # PropertyChangeMask
begin = x.XInternAtom(display, b"_NET_STARTUP_INFO_BEGIN", 0)
more = x.XInternAtom(display, b"_NET_STARTUP_INFO", 0)
x.XSync(display, 0)
open(sys.argv[1] + ".ready", "w").close()
event = ctypes.create_string_buffer(192)
text = None
while True:
    x.XNextEvent(display, event)
    message = ClientMessage.from_buffer(event)
    if message.type != 33 or message.format != 8 or message.message_type not in (begin, more):
        continue
    if message.message_type == begin:
        text = b""
    if text is None:
        continue
    text += bytes(message.data)[:20]
    if b"\0" in text:
        with open(sys.argv[1], "a") as out:
            out.write(text.split(b"\0")[0].decode() + "\n")
        text = None
PY
    listener=$!
    for _ in $(seq 200); do [ -e "$1.ready" ] && break; sleep 0.05; done
    [ -e "$1.ready" ] || fail "the listener did not start"
}

listen "$tmp/messages"
id="embercook-test-$$_TIME4242"
DESKTOP_STARTUP_ID=$id start_game
property=$(timeout 10 xprop -id "$wid" _NET_STARTUP_ID 2>&1)
[ "$property" = "_NET_STARTUP_ID(UTF8_STRING) = \"$id\"" ] || fail "the window's startup id: $property"
for _ in $(seq $((limit * 10))); do [ -s "$tmp/messages" ] && break; sleep 0.1; done
[ "$(cat "$tmp/messages" 2>/dev/null)" = "remove: ID=$id" ] ||
    fail "the launch was not completed: the messages were \"$(cat "$tmp/messages" 2>/dev/null)\""
echo "the window carries $property; the desktop was sent \"$(cat "$tmp/messages")\""
kill "$pid"
wait "$pid"
pid=

# Started without an id: nothing is said, and the window carries none.
: >"$tmp/messages"
unset DESKTOP_STARTUP_ID
start_game
timeout 10 xprop -id "$wid" _NET_STARTUP_ID 2>&1 | grep -q 'not found' || fail "a window started without an id has one"
kill "$pid"
wait "$pid"
pid=
[ ! -s "$tmp/messages" ] || fail "a game started without an id sent \"$(cat "$tmp/messages")\""
kill "$listener" 2>/dev/null
echo "PASSED"
