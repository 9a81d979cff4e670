// spinword --join on a real X display: the window takes a room's seat 2,
// shows the room's screen as the server has it, and its keys play seat 2's
// part. (Under the xvfb-run display that ctest gives WindowOnARealXDisplay.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "frontends/server/server.h"
#include "frontends/window/join_room.h"
#include "room_device.h"
#include "scripted_run.h"
#include "x_window.h"

namespace spin {
namespace {

using namespace testing;

// Each case pairs a room link, either a page URL carrying ?room= or a ws/wss URL, with the host,
// port, WebSocket target and secure flag that ParseRoomAddress must give. Every string in the bad
// list must give no address at all.
TEST(JoinAddress, TheLinkOrTheWebSocket) {
  // A sixteen-letter code. The bad cases with room=ABC differ from good ones only in their code.
  const std::string code = "abcdefghijklmnop";
  struct Case {
    std::string url;
    std::string host, port, target;
    bool secure = false;
  };
  // By these cases, a link without a port gets 80, or 443 for https. A page path is cut after its
  // last slash and "ws" is added, so "/spinword/index.html" gives "/spinword/ws". A bracketed IPv6
  // host loses its brackets.
  const Case cases[] = {
      {"http://127.0.0.1:8080/?room=" + code, "127.0.0.1", "8080", "/ws?room=" + code},
      {"http://games.example.org/?room=" + code, "games.example.org", "80", "/ws?room=" + code},
      {"http://example.org/spinword/?x=1&room=" + code, "example.org", "80",
       "/spinword/ws?room=" + code},
      {"http://example.org/spinword/index.html?room=" + code, "example.org", "80",
       "/spinword/ws?room=" + code},
      {"ws://[::1]:9000/ws?room=" + code, "::1", "9000", "/ws?room=" + code},
      {"http://example.org?room=" + code, "example.org", "80", "/ws?room=" + code},
      {"https://games.example.org/?room=" + code, "games.example.org", "443", "/ws?room=" + code,
       true},
      {"wss://games.example.org:8443/ws?room=" + code, "games.example.org", "8443",
       "/ws?room=" + code, true},
  };
  for (const Case& c : cases) {
    const std::optional<RoomAddress> a = ParseRoomAddress(c.url);
    ASSERT_TRUE(a) << c.url;
    EXPECT_EQ(a->host, c.host) << c.url;
    EXPECT_EQ(a->port, c.port) << c.url;
    EXPECT_EQ(a->target, c.target) << c.url;
    EXPECT_EQ(a->secure, c.secure) << c.url;
  }
  // Refused here: another scheme, a short code, no room, no scheme, a user part before the host,
  // and a port that is not a number.
  for (const std::string& bad : std::vector<std::string>{
           "ftp://example.org/?room=" + code, "wss://example.org/ws?room=ABC",
           std::string("http://example.org/?room=ABC"), std::string("http://example.org/"),
           "example.org/?room=" + code, "http://user@example.org/?room=" + code,
           "http://example.org:x/?room=" + code})
    EXPECT_FALSE(ParseRoomAddress(bad)) << bad;
}

// Ann holds seat 1 through a RoomDevice. The window, started with --join on the page's link, must
// then take seat 2, show her screen and type seat 2's answers.
TEST(WindowOnARealXDisplay, JoinsARoomAndPlaysItsSeat) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    GTEST_SKIP() << "No X display (DISPLAY is unset): --join in a window is not tested. "
                    "./test.sh runs the tests under xvfb-run, which gives them one.";
  if (!Found("xdotool") || !Found("import"))
    GTEST_SKIP() << "--join in a window is not tested: it needs xdotool and ImageMagick's import.";
  // Without this check, a DISPLAY that names a dead server would make every xdotool call below
  // fail instead of skipping the test.
  if (!Output("xdotool getdisplaygeometry >/dev/null 2>&1"))
    GTEST_SKIP() << "DISPLAY=" << display << " names no X server that answers.";

  TempDir data, site;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, data / "SPINWORD.DAT");
  std::ofstream(site / "index.html") << "<p>SPINWORD</p>\n";
  ServeOptions options;
  options.bind = "127.0.0.1";
  // Port 0 leaves the choice of a free port to the system. server->Port() reads it back for both
  // the device and the link.
  options.port = 0;
  std::string error;
  std::unique_ptr<RoomServer> server = RoomServer::Start(
      options, std::move(std::get<Site>(Site::Load(site.path()))), data.path(), &error);
  ASSERT_TRUE(server) << error;
  std::thread serving([&] { server->Run(); });
  // Built after the thread starts, so that any ASSERT's early return still stops the server and
  // joins the thread. A joinable std::thread that is destroyed calls std::terminate.
  struct Stop {
    RoomServer& server;
    std::thread& thread;
    ~Stop() {
      server.Stop();
      thread.join();
    }
  } stop{*server, serving};

  const std::string code = RandomName(kRoomCodeLength);
  RoomDevice ann;
  ASSERT_TRUE(ann.Connect(server->Port(), code));
  ASSERT_TRUE(ann.Open());
  // Seat 1 and at least one frame mean the room is open and Ann's screen holds something to
  // compare the window against.
  ASSERT_TRUE(ann.Until([&] { return ann.seat == 1 && ann.frames > 0; }));

  // The window, by the page's link.
  const std::string link = "http://127.0.0.1:" + std::to_string(server->Port()) + "/?room=" + code;
  const pid_t pid = ::fork();
  // Only the child runs this. It picks SDL's X11 driver and replaces itself with the window
  // program. _exit(127) is reached only if execl fails, and it skips the destructors of the copied
  // test state.
  if (pid == 0) {
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::execl(SPINWORD_WINDOW_BINARY, SPINWORD_WINDOW_BINARY, "--join", link.c_str(), "--scale", "1",
            "--mute", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // Kills and reaps the child on every way out of the test, so no window outlives it.
  struct Reap {
    pid_t pid;
    ~Reap() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{pid};
  // --sync waits for a visible window of that pid, and timeout bounds the wait at 30 seconds. Only
  // the first window id in the output is kept.
  const std::optional<std::string> found =
      Output("timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(pid));
  ASSERT_TRUE(found && !found->empty()) << "no window of spinword-window appeared";
  const std::string window = found->substr(0, found->find('\n'));

  // It shows the room's title screen, and its key at the title is refused.
  ASSERT_EQ(WaitForPicture(window, WindowPictures(ann.screen)), 0);
  ASSERT_TRUE(Output("xdotool key --window " + window + " n"));
  ASSERT_TRUE(ann.Type("N N 2 \"ANN\" <Enter>"));
  ASSERT_TRUE(ann.Shows("Player 2 what is your name"));
  // Its keys are seat 2's: the second name.
  ASSERT_TRUE(Output("xdotool type --window " + window + " --delay 50 bob"));
  // The letters typed in the window arrive upper-cased on Ann's screen as the second name, so the
  // window's keys reach the room as seat 2's.
  ASSERT_TRUE(ann.Shows("Player 2 what is your name ? BOB"));
  ASSERT_EQ(WaitForPicture(window, WindowPictures(ann.screen)), 0)
      << "pixels apart from the room's screen";
  ASSERT_TRUE(Output("xdotool key --window " + window + " Return"));
  ASSERT_TRUE(ann.Shows("Used Letters", 20));
  // The title says whose turn it is.
  EXPECT_TRUE(Output("timeout 10 sh -c 'until xdotool getwindowname " + window +
                     " | grep -q \"player 2 (player 1.s turn)\"; do sleep 0.2; done'"))
      << Output("xdotool getwindowname " + window).value_or("");
}

}  // namespace
}  // namespace spin
