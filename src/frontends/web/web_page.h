// What the page does for the program: the functions of library_spinword.js,
// which the browser build links in. The sleeping ones are Asyncify imports:
// the program's stack is put aside while the page goes on, and comes back
// when they return.
#pragma once

#include <cstdint>

extern "C" {

// Sleeps until `milliseconds` have passed (below 0: no timer) or the page
// wakes the program: a key, a request from the page's buttons. (What the
// page leaves while the program is busy is taken before it sleeps again.)
void spin_web_sleep(double milliseconds);

// Mounts the browser's IndexedDB at `path` and fills it with what was kept
// there. Returns 0, or -1 when nothing can be kept in this browser (the
// folder is then in memory only).
int spin_web_mount(const char* path);

// The URL parameter `name` into `buffer` (UTF-8, ended by 0); its length in
// bytes, or -1 when the page's address has no such parameter.
int spin_web_param(const char* name, char* buffer, int size);

// Sound. The program clock's start in the page's milliseconds
// (performance.now()), so that the sound's time line matches it, and the
// seconds from a sample's program time to its playing.
void spin_web_audio_clock(double startMilliseconds, double latencySeconds);

// Puts the rectangle (x, y, w, h) of a width x height RGBA picture into the
// canvas, whose backing store takes the picture's size.
void spin_web_draw(const uint8_t* rgba, int width, int height, int x, int y, int w, int h);

// The text cursor: its cell (x, y, w, h) of the picture and the cell's two
// looks as RGBA, underline on and off; the canvas has the cell drawn off.
// The page blinks it from here on by itself: on for `periodMilliseconds`,
// then off as long, from `startMilliseconds` (performance.now()) on, until
// the next call. w = 0: no cursor shows.
void spin_web_cursor(const uint8_t* on, const uint8_t* off, int x, int y, int w, int h,
                     double startMilliseconds, double periodMilliseconds);

// Whether the page's AudioContext exists: browsers allow one only after the
// first key.
int spin_web_audio_ready();
// `count` 16-bit samples at kSampleRate, from sample `first` of the program
// clock on; with `cut`, whatever was sent before for that time and after is
// silenced first.
void spin_web_audio_play(const int16_t* samples, int count, double first, int cut);
// Silences whatever was sent for sample `first` and after.
void spin_web_audio_cut(double first);
// Nothing sounds: the AudioContext is suspended until the next sound.
void spin_web_audio_suspend();

// What the page shows of the program: the phase it entered, whether it is
// asleep waiting for a key with none waiting, and whether it has ended.
void spin_web_status(const char* phase, int awaitingKey, int ended);

// The screen read back as text (UTF-8, a line per row), after it changed.
void spin_web_screen_text(const char* text);

// A message for the page's message line; `error` shows it as a failure.
void spin_web_message(const char* text, int error);

// The result of the export button: the puzzles as text (`text`, `size`
// bytes) and what the export said about them.
void spin_web_exported(int status, const char* text, int size, const char* messages);
// The result of the import button.
void spin_web_imported(int status, const char* messages);
// The result of the "Save recording" button: the game so far as a
// recording (`text`, `size` bytes), or nothing (size 0) when none is kept.
void spin_web_recorded(const char* text, int size);
}
