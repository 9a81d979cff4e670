/*
 * Acts as the program's host in the browser. The page's handlers reach the live WebHost through a
 * global pointer and queue keys or an import, which TakeWork hands to the machine. Present draws
 * only the changed part of the screen onto the canvas and gives the page the cursor's two looks to
 * blink. WaitUntil loops over taking work, presenting, pumping the audio and sleeping, until its
 * deadline or a key. The status and the screen's text are sent only when they change.
 */
#include "frontends/web/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "frontends/web/web_page.h"
#include "machine/screen_text.h"

namespace spin {

namespace {

// Set by the constructor and cleared by the destructor only while it still names that host, so the
// handlers see null when no host is live.
WebHost* current = nullptr;

// The RGB picture's rectangle copied into the RGBA one, opaque.
void CopyOpaque(const RgbImage& from, std::vector<uint8_t>& to, int x0, int y0, int w, int h) {
  // Both pictures share from.width, so `to` must be the whole picture's size. For width 640, row 2
  // and x0 8, the RGB offset is (1280+8)*3 = 3864 and the RGBA offset is 5152.
  for (int y = y0; y < y0 + h; ++y) {
    const uint8_t* p = &from.rgb[(static_cast<size_t>(y) * from.width + x0) * 3];
    uint8_t* q = &to[(static_cast<size_t>(y) * from.width + x0) * 4];
    for (int x = 0; x < w; ++x, p += 3, q += 4) {
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
      q[3] = 255;
    }
  }
}

// RGB pixels as opaque RGBA.
std::vector<uint8_t> Opaque(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> rgba;
  rgba.reserve(rgb.size() / 3 * 4);
  // Bytes past the last whole pixel are dropped.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), rgb.begin() + static_cast<ptrdiff_t>(i),
                rgb.begin() + static_cast<ptrdiff_t>(i) + 3);
    rgba.push_back(255);
  }
  return rgba;
}

}  // namespace

WebHost::WebHost(double startTimeOfDay)
    : startMs_(emscripten_get_now()), startTimeOfDay_(startTimeOfDay), audio_(startMs_) {
  current = this;
}

WebHost::~WebHost() {
  if (current == this) current = nullptr;
}

WebHost* WebHost::Current() { return current; }

double WebHost::Elapsed() { return (emscripten_get_now() - startMs_) / 1000.0; }

void WebHost::EnterPhase(const char* name) {
  phase_ = name;
  ShowStatus(false);
}

void WebHost::ShowStatus(bool awaitingKey) {
  awaitingKey_ = awaitingKey;
  spin_web_status(phase_.c_str(), awaitingKey, ended_);
}

void WebHost::Ended() {
  ended_ = true;
  // The program's last screen stays, without a cursor blinking in it: the
  // page offers to play again.
  spin_web_cursor(nullptr, nullptr, 0, 0, 0, 0, 0, 0);
  // rgba_ holds the picture with the cursor off, so drawing it whole leaves no cell showing the
  // cursor's look. It is empty only if Present never drew.
  const RgbImage& image = picture_.image();
  if (!rgba_.empty())
    spin_web_draw(rgba_.data(), image.width, image.height, 0, 0, image.width, image.height);
  ShowStatus(false);
}

bool WebHost::KeyDown(const BrowserKey& browserKey) {
  const std::optional<PhysicalKey> key = KeyFromBrowser(browserKey);
  // A key the program has no use for returns false, and spin_web_key then answers 0.
  if (!key) return false;
  keys_.push_back(*key);
  return true;
}

void WebHost::RequestImport(std::filesystem::path file) { importFile_ = std::move(file); }

void WebHost::TakeWork(Machine& machine) {
  while (!keys_.empty()) {
    machine.keyboard.Press(keys_.front());
    keys_.pop_front();
  }
  if (importFile_) {
    // The request is taken and cleared before import_ runs, so a request made during the import
    // waits for the next turn.
    const std::filesystem::path file = std::move(*importFile_);
    importFile_.reset();
    if (import_) import_(file);
  }
}

void WebHost::Present(const Machine& machine) {
  // The canvas gets the picture with the cursor off; the page blinks the
  // cursor by swapping its cell's two looks on the program clock, without
  // waking the program (a wake costs the page more than the drawing).
  const Screen& screen = machine.screen;
  const std::optional<PixelArea> area = picture_.Update(screen, false);
  // Nothing changed, so nothing is drawn and the cursor stays as it was set before.
  if (!area) return;
  textStale_ = true;
  const RgbImage& image = picture_.image();
  // resize keeps the contents already there, so only the changed rectangle needs copying.
  rgba_.resize(static_cast<size_t>(image.width) * image.height * 4);
  const int w = area->x1 - area->x0, h = area->y1 - area->y0;
  CopyOpaque(image, rgba_, area->x0, area->y0, w, h);
  spin_web_draw(rgba_.data(), image.width, image.height, area->x0, area->y0, w, h);
  if (const std::optional<CursorLooks> looks = CursorLooksOf(screen)) {
    const PixelArea& cell = looks->cell;
    spin_web_cursor(Opaque(looks->on).data(), Opaque(looks->off).data(), cell.x0, cell.y0,
                    cell.x1 - cell.x0, cell.y1 - cell.y0, startMs_, kCursorBlinkSeconds * 1000.0);
  } else {
    spin_web_cursor(nullptr, nullptr, 0, 0, 0, 0, 0, 0);
  }
}

void WebHost::ShowText(const Machine& machine) {
  textStale_ = false;
  std::string text = ScreenText(machine.screen);
  if (text == text_) return;
  text_ = std::move(text);
  spin_web_screen_text(text_.c_str());
}

void WebHost::BeforeKeyRead(Machine& machine) {
  TakeWork(machine);
  Present(machine);
}

void WebHost::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  const Keyboard& keyboard = machine.keyboard;
  const uint64_t pressedBefore = keyboard.keysPressed;
  for (;;) {
    TakeWork(machine);
    Present(machine);
    if (wakeOnKey && keyboard.keysPressed != pressedBefore) break;
    const double now = Elapsed();
    if (now >= until) break;
    // A key or a request from the page wakes the sleep; the cursor's blink
    // is the page's own.
    const double wake = std::min(until, audio_.Pump(now));
    // The waiting-for-a-key status shows only when waiting with no deadline for a key, with
    // nothing buffered and nothing pending.
    const bool awaitingKey =
        wakeOnKey && until == kForever && keyboard.buffer.empty() && !keyboard.AnyPending();
    if (awaitingKey != awaitingKey_) ShowStatus(awaitingKey);
    if (textStale_) ShowText(machine);
    spin_web_sleep(SleepMilliseconds(Elapsed(), wake));
  }
  if (awaitingKey_) ShowStatus(false);
}

}  // namespace spin

// The page's handlers call these.
extern "C" {

EMSCRIPTEN_KEEPALIVE int spin_web_key(const char* code, const char* key, int location,
                                      int modifiers) {
  spin::WebHost* host = spin::WebHost::Current();
  // With no host live, the key is not taken.
  if (!host) return 0;
  spin::BrowserKey k;
  k.code = code;
  k.key = key;
  k.location = location;
  // modifiers is a bit mask: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 AltGr, 32 Num Lock.
  k.shift = modifiers & 1;
  k.ctrl = modifiers & 2;
  k.alt = modifiers & 4;
  k.meta = modifiers & 8;
  k.altGraph = modifiers & 16;
  k.numLock = modifiers & 32;
  return host->KeyDown(k) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void spin_web_import(const char* file) {
  if (spin::WebHost* host = spin::WebHost::Current()) host->RequestImport(file);
}
}
