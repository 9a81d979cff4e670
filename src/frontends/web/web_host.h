// The browser frontend: the machine's screen in the page's <canvas>, the
// keyboard from the page's key-downs, the clock from performance.now() and
// the speaker through Web Audio. Its waits are real waits: under Asyncify
// the program's stack is put aside while the page sleeps, until a key, a
// timer or a request from the page's buttons wakes it. It owns no program
// state.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/web/browser_keys.h"
#include "frontends/web/web_audio.h"
#include "machine/host.h"
#include "machine/render.h"

namespace spin {

class WebHost : public Host {
 public:
  // `startTimeOfDay`: seconds since midnight when the program clock starts.
  explicit WebHost(double startTimeOfDay);
  ~WebHost() override;

  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  double Elapsed() override;
  double StartTimeOfDay() override { return startTimeOfDay_; }
  void Present(const Machine& machine) override;
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;
  void PlayTone(const ToneEvent& tone) override { audio_.Add(tone); }
  void StopSound(double at) override { audio_.StopAfter(at); }
  void Click(double at) override { audio_.Click(at); }
  void EnterPhase(const char* name) override;

  // The page's side, called by its handlers while the program sleeps (or
  // waits for IndexedDB); they only leave work for the program's next read
  // or wait.
  // A key-down: true when it is a key of the program's (the page then keeps
  // it from the browser).
  bool KeyDown(const BrowserKey& key);
  // The import button: the puzzle text the page has put at `file`.
  void RequestImport(std::filesystem::path file);

  // What serves an import request, at the program's next wait.
  void OnImport(std::function<void(const std::filesystem::path&)> import) {
    import_ = std::move(import);
  }
  // The program has ended: the page says so; its buttons go on working.
  void Ended();

  // The frontend of this page, or nullptr before main makes it.
  static WebHost* Current();

 private:
  // Keys and requests the page left, taken in.
  void TakeWork(Machine& machine);
  // Tells the page where the program is.
  void ShowStatus(bool awaitingKey);
  // Tells the page the screen's text, when it differs from the last told.
  void ShowText(const Machine& machine);

  double startMs_ = 0;
  double startTimeOfDay_ = 0;
  WebAudio audio_;
  std::deque<PhysicalKey> keys_;
  std::optional<std::filesystem::path> importFile_;
  std::function<void(const std::filesystem::path&)> import_;
  std::string phase_ = "ProgramStart";
  bool awaitingKey_ = false;
  bool ended_ = false;

  // What the canvas shows now.
  ShownPicture picture_;
  std::vector<uint8_t> rgba_;  // the picture as the canvas takes it
  // The screen's text as last told to the page, and whether the picture
  // changed since it was read.
  std::string text_;
  bool textStale_ = true;
};

}  // namespace spin
