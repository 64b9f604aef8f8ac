#!/usr/bin/env python3
"""Another program's window to drag files from, as a file manager offers them: one button at the
given screen position whose drag carries the files' URIs ("text/uri-list"). It prints a line for
each step of a drag, for the test to wait on: "begin", "action N" (what the window under the
pointer would take; 0 nothing) and "end".

    drag_source.py X Y FILE...
"""
import sys
from urllib.parse import quote

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, files = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
uris = ["file://" + quote(f) for f in files]

window = Gtk.Window(title="Drag source")
window.set_default_size(120, 60)
window.move(x, y)
button = Gtk.Button(label="files")
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)
button.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_uris(uris))


def say(line):
    print(line, flush=True)


def begin(_widget, context):
    say("begin")
    context.connect("action-changed", lambda _ctx, action: say(f"action {int(action)}"))


button.connect("drag-begin", begin)
button.connect("drag-end", lambda _w, _ctx: say("end"))
window.add(button)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
