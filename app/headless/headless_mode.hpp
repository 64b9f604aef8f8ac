// `wrenfold --headless`: the application on the headless shell, driven by JSON lines.
//
// In, one JSON object per line on standard input:
//   {"window": LABEL, "command": NAME, "args": {...}, "id": ANY}
//       calls the command as the window LABEL would ("id" is optional and echoed back);
//   {"answer": VALUE}
//       answers the next native dialog: true/false for a message dialog's OK/Cancel button (null:
//       closed without a button), a path (or null for cancel) for a save dialog, a list of paths
//       (or one path, or null) for an open dialog;
//       dialogs with no answer waiting get false / cancel, unless they are held;
//   {"holdDialogs": true|false}
//       while true, a dialog with no answer waiting stays open until an "answer" line comes, as
//       a user who has not decided yet;
//   {"holdSaves": true|false}
//       while true, a save command that has claimed its document waits before it writes (and
//       says so with a "save-held" record) until a {"holdSaves": false} line lets it go on;
//   {"sync": TOKEN}
//       answered at once by a "sync" record with the same token: every earlier line has then been
//       taken in (an answer is waiting for its dialog before anything the page does next);
//   {"exit": CODE}
//       an exit request, as when the desktop asks the application to quit;
//   {"window": LABEL, "menu": ID}
//       chooses the enabled item ID in that window's menu bar;
//   {"window": LABEL, "drag": "enter"|"over"|"leave"|"drop", "paths": [PATH...]}
//       a file drag from the desktop over that window, as the desktop shell reports one (a
//       drop's paths count as chosen by the user);
//   {"window": LABEL, "post": TEXT}
//       posts TEXT to the shell's bridge as the page of LABEL would, well-formed or not;
//   {"attach": LABEL} / {"detach": LABEL}
//       a real page stands behind LABEL from now on / no longer: what the core delivers to it is
//       written out as "page" records (below).
// End of input is an exit request with code 0, made once start-up is ready: asked before the
// set-up has made the application state, the exit is refused, and a run whose input ends at once
// would never end. A line holding a number that JSON cannot carry (1e999) is refused: a command
// line with an "ok":false result, any other with an input error.
// Out, one JSON object per line on standard output:
//   {"kind":"result","id":...,"window":...,"command":...,"ok":true,"value":...} or "ok":false,"error":TEXT
//   {"kind":"event","event":NAME,"target":LABEL or null,"payload":...}
//   {"kind":"dialog","dialog":"message"|"open"|"save",...}
//   {"kind":"sync","token":TOKEN}
//   {"kind":"window","op":"create"|"destroy"|"focus"|"title"|"maximize"|"unmaximize","label":...}
//       (a create record carries the window's "menu" bar, or null)
//   {"kind":"menu","op":"change","label":...,"change":"set"|"text"|"enabled"|"remove"|"append",
//    "path":[...],...} one record per change of a menu bar, with the new bar, text, state or item
//   {"kind":"page","label":LABEL,"message":{...}} every bridge message delivered to an attached
//       page (answers to its posts, events), exactly as its bridge receives it
//   {"kind":"save-held","window":LABEL} a save waits at the hold
//   {"kind":"input-error","line":...,"error":TEXT} a line that is not understood
//   {"kind":"reveal","path":...}, {"kind":"open-url","url":...}
//   {"kind":"ready"} once start-up has opened its windows, {"kind":"exit","code":N} at the end.
// In the environment, WF_HEADLESS_REFUSED_WINDOWS=LABEL[,LABEL...] has the shell refuse to make
// windows with those labels from the start, as a desktop that cannot make a window would.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include <boost/json/value.hpp>

#include "base/result.hpp"

#include "app/shell/headless_shell.hpp"

namespace wrenfold::headless {

class JsonLinesDriver {
 public:
  JsonLinesDriver(shell::HeadlessShell& shell, std::ostream& out);
  // Reads `in` on a thread of its own until its end; the error when that thread cannot start.
  base::Result<void, std::string> start(std::istream& in);
  void write(const boost::json::value& record);
  // Start-up has opened its windows: writes the "ready" record, and the exit of an input that
  // ended before is asked now.
  void ready();
  // What a "holdSaves" line does.
  void set_save_hold(std::function<void(bool)> hold);

 private:
  void handle_line(const std::string& line);
  void refuse_non_finite(const std::string& line, const boost::json::object& fields);
  std::optional<shell::DialogAnswer> next_answer(const shell::RecordedDialog& dialog);

  struct State;
  std::shared_ptr<State> state_;
  shell::HeadlessShell& shell_;
  std::function<void(bool)> save_hold_;
};

}  // namespace wrenfold::headless
