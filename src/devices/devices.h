#pragma once

// The device services: every other part of the program reaches the screen,
// keyboard, serial line, files, printer, clock and loudspeaker through the
// operations below, and relies on nothing else. Text is a string of 8-bit
// PC characters (CP437). A failing operation throws DeviceError carrying the
// failure number and the place the caller named with PlaceScope.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/clock.h"
#include "devices/device_error.h"
#include "devices/files_state.h"
#include "devices/keyboard_state.h"
#include "devices/line_backend.h"
#include "devices/line_state.h"
#include "devices/scan_codes.h"
#include "devices/screen_model.h"
#include "devices/sound_state.h"

namespace qv {

class KeyboardBackend;
class FileSystem;
class PrinterBackend;
class SoundBackend;

// The backends behind the services, and the services' own state. The host
// (main.cpp) or a test builds one and passes it by reference everywhere.
struct Devices {
  Clock* clock = nullptr;
  KeyboardBackend* keyboard = nullptr;
  FileSystem* files = nullptr;
  PrinterBackend* printer = nullptr;
  SoundBackend* sound = nullptr;
  // Maps a port name ("COM1", "COM2", or a device path) to its backend;
  // nullptr when the port has none (line_open then fails with 68).
  std::function<LineBackend*(std::string_view port)> find_port;

  ScreenModel screen;
  KeyboardState keys;
  LineState line;
  FilesState file;
  SoundState tone;

  int place = 0;  // where failures happen now; see PlaceScope
};

// Names the place of the device calls made while it lives.
class PlaceScope {
 public:
  PlaceScope(Devices& dev, int place) : dev_(dev), saved_(dev.place) { dev.place = place; }
  ~PlaceScope() { dev_.place = saved_; }
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;

 private:
  Devices& dev_;
  int saved_;
};

// Throws DeviceError{number, dev.place, detail}.
[[noreturn]] void raise_failure(const Devices& dev, int number, std::string detail = {});

// ---- Screen ---------------------------------------------------------------
void screen_put(Devices& dev, std::string_view text);
// The text, then a new row.
void screen_put_line(Devices& dev, std::string_view text);
void screen_locate(Devices& dev, int row, int col);
void screen_cursor(Devices& dev, bool visible);
void screen_colour(Devices& dev, int foreground, int background);
void screen_clear(Devices& dev);
// Blanks columns first..last of a row in the current colours; the cursor stays
// where it is and nothing scrolls, even at the end of row 24.
void screen_blank(Devices& dev, int row, int first_col, int last_col);
// Draws every code of the text as its glyph from (row, col) on in the current
// colours, up to the end of the row; the cursor stays and nothing scrolls.
void screen_write_cells(Devices& dev, int row, int col, std::string_view glyphs);
// Rows top..bottom (within 1-24) move up by n, or down by -n; the rows that
// come in are blank in the current colours. Every row that leaves the top of
// the scrolling area leaves it here or through a new row of screen_put.
void screen_scroll(Devices& dev, int top, int bottom, int n);
// Inserts n blanks at (row, col), the cells from there moving right and
// those past column 80 dropped; -n deletes n cells there, blanks coming in
// at the end of the row. Current colours; the cursor stays.
void screen_shift_cells(Devices& dev, int row, int col, int n);
int cursor_row(const Devices& dev);
int cursor_col(const Devices& dev);
int screen_char_at(const Devices& dev, int row, int col);
void screen_mode(Devices& dev, int mode, int colour, int write_page, int show_page);
// The review of the rows that scrolled away (screen_model.h): shown in place
// of the screen, or shown anew with another top, mark or row 25, while the
// pages go on being written behind it; then the screen again, as it now
// stands. A wait for a key (wait_for_key, wait_key, wait_key_for,
// read_line_input) ends the review first: whatever asks the user something
// must be seen.
void screen_show_review(Devices& dev, ReviewView view);
void screen_end_review(Devices& dev);
bool screen_review_shown(const Devices& dev);

// ---- Keyboard --------------------------------------------------------------
// The terminal has gone for good (hung up, or the program was told to end):
// 0 while it is there, else the exit status the program ends with. From then
// on every key read below throws TerminalGone at once, keys typed before
// included, so that whatever waited for a key ends and the driver takes the
// program out through its normal exit.
int devices_hung_up(const Devices& dev);
struct TerminalGone {};

// "" when no key waits, one character, or NUL and the scan code.
std::string poll_key(Devices& dev);
// Waits for one key; an extended key gives 0 now and its scan code next time.
int wait_key(Devices& dev);
// Waits for one key and gives it whole, as poll_key does; a scan code an
// earlier wait_key still owes is dropped, so it cannot pass for a typed key.
std::string wait_for_key(Devices& dev);
// Waits for one key for at most this many clock ticks and gives it whole, or
// "" when none came; the wait ends the moment the key arrives.
std::string wait_key_for(Devices& dev, double ticks);
// "? ", a typed line with the screen's editing, "?Redo from start" on a comma
// outside quotes, then a new row. Escape or Ctrl-Break give the line up, and
// so does an extended key, which comes back for the caller to act on: a
// remote that asks for a line cannot hold the user there.
struct TypedLine {
  std::optional<std::string> text;  // none: given up
  std::string key;                  // the extended key that gave it up
};
TypedLine read_line_input(Devices& dev);

// ---- Serial line -----------------------------------------------------------
void line_open(Devices& dev, std::string_view text);
int line_waiting(Devices& dev);  // at most 255
int line_free(Devices& dev);
std::string line_read(Devices& dev, int n);
// Puts bytes back in front of what waits, as far as the buffer has room (the
// first of them are dropped when it has not): the next read takes them
// first. What a transfer read and was not its own goes on to the terminal so.
void line_unread(Devices& dev, std::string_view bytes);
void line_write(Devices& dev, std::string_view text);
void line_close(Devices& dev);
bool line_is_open(const Devices& dev);
// For the streaming transfers: everything received, up to max bytes, into
// out: the buffer's bytes first, then straight from the port when the buffer
// is empty, so that a fast link costs one read of the port per piece rather
// than one per 255 bytes. Returns how many; never waits.
size_t line_take(Devices& dev, char* out, size_t max);
// Everything written has left the port (the UART's transmitter is empty):
// a streaming sender writes its next piece then, and the queue never grows.
bool line_sent(Devices& dev);
// The rows of the screen the remote writes, for a line that can tell the far
// end (the emulated modem's telnet window size); kept for lines opened later.
void line_window_rows(Devices& dev, int rows);
// Whether the open line carries a call, as far as its port can tell: a
// closed line carries none, and a port that cannot tell (a pty) counts as
// carrying one, so that a hang-up is never refused for want of knowing.
bool line_has_call(Devices& dev);
// Hangs up the way a modem is told to: DTR down for kHangUpTicks, then up
// again. The emulated modem ends its call as the host closing it would.
inline constexpr double kHangUpTicks = 18;  // about a second
void line_hang_up(Devices& dev);
// Registers by port address: 0x3FB/0x3FD (COM1), 0x2FB/0x2FD (COM2).
int uart_read(Devices& dev, int reg);
void uart_write(Devices& dev, int reg, int value);

// ---- Files and printer -----------------------------------------------------
enum class FileMode { Input, Output, Append, Random };
inline constexpr int kChannels = 3;  // channels 1..3

// Opens a file or device (LPT1: .. LPT3:) on a channel, closing what it held.
void file_open(Devices& dev, int channel, std::string_view name, FileMode mode,
               int record_length = 128);
void file_close(Devices& dev, int channel);  // nothing happens when it is closed
void file_close_all(Devices& dev);
bool file_is_open(const Devices& dev, int channel);
bool file_at_end(Devices& dev, int channel);
// Sequential input: one line without its CR LF (62 at the end).
std::string file_read_line(Devices& dev, int channel);
// Sequential input: the next byte (62 at the end).
int file_read_char(Devices& dev, int channel);
// Sequential output, append or device: the bytes as given.
void file_write(Devices& dev, int channel, std::string_view text);
// The text and CR LF.
void file_write_line(Devices& dev, int channel, std::string_view text);
int64_t file_length(Devices& dev, int channel);
// Random files: record n (from 1), NUL-padded past the end of the file.
std::string record_get(Devices& dev, int channel, int64_t n);
void record_put(Devices& dev, int channel, int64_t n, std::string_view bytes);
// Random files, byte by byte: up to n bytes from the offset (fewer at the
// end of the file), and bytes written at the offset, however many.
std::string file_read_at(Devices& dev, int channel, int64_t offset, size_t n);
void file_write_at(Devices& dev, int channel, int64_t offset, std::string_view bytes);
void file_delete(Devices& dev, std::string_view name);
void file_rename(Devices& dev, std::string_view from, std::string_view to);
bool file_exists(Devices& dev, std::string_view name);
// Both names lead to one file on the disk ("A:X" and "B:X" where both drives
// are one directory, say).
bool file_same(Devices& dev, std::string_view a, std::string_view b);
// The file written whole with these bytes, or left as it was: what a user
// keeps (the defaults, the function keys) is never found half written.
void file_save(Devices& dev, std::string_view name, std::string_view bytes);
// Moves the file aside (the host name with ".old" added, replacing an older
// copy) before the program rebuilds it, so a rebuild never destroys it.
void file_keep_old(Devices& dev, std::string_view name);
void file_list(Devices& dev, std::string_view pattern);
// The names of the files a pattern matches (wildcards allowed), each with
// the pattern's drive in front as it was written ("B:NOTES.TXT"), in the
// listing's order; 53 when none matches.
std::vector<std::string> file_matches(Devices& dev, std::string_view pattern);
int64_t disk_free(Devices& dev, int drive);
void printer_width(Devices& dev, std::string_view device, int width);

// ---- Clock and sound -------------------------------------------------------
std::string clock_time(Devices& dev);  // hh:mm:ss
std::string clock_date(Devices& dev);  // mm-dd-yyyy
void beep(Devices& dev);
// A tone at this frequency sounds nothing and takes its time: the program's
// pauses are made of it.
inline constexpr int kSilent = 32767;
void tone(Devices& dev, int frequency, double ticks);
// A pause of `ticks`: a silent tone, then a silent tail that waits for it to
// end. The usual tail of one tick makes the next pause start a tick later;
// a tail of 0 leaves nothing sounding.
void pause(Devices& dev, double ticks, double tail = 1);
void play(Devices& dev, std::string_view music);
// Music from outside: a command that breaks the rules is passed over instead
// of refusing the whole string, so it never fails. In the foreground it
// holds the caller until the tune has ended or a key is pressed: the key
// stops the tune and is handed back (empty when none came).
std::string play_what_it_can(Devices& dev, std::string_view music);

// Blocks until a key or a line byte may be waiting, or the next deadline that
// is really pending, or deadline_us (-1: none) for a wait of the caller's
// own; the driver calls it after a pass that found nothing to do.
void devices_idle(Devices& dev, int64_t deadline_us = -1);

}  // namespace qv
