// The rooms' server, over real sockets: devices open and join rooms and play
// from their seats; a key from the wrong seat changes nothing; a device that
// drops comes back to its seat; hostile clients are turned away without
// touching another room; the site is served from memory and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "frontends/server/server.h"
#include "room_device.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::RoomDevice;
using testing::TempDir;
namespace asio = testing::asio;
namespace beast = testing::beast;
namespace http = testing::http;
using testing::tcp;

class RoomServerTest : public ::testing::Test {
 protected:
  void Start(ServeOptions options = {}) {
    std::filesystem::copy_file(SPINWORD_STARTER_DAT, data_ / "SPINWORD.DAT");
    std::filesystem::create_directories(site_.path() / "icons");
    std::ofstream(site_ / "index.html") << "<!DOCTYPE html><p>SPINWORD</p>\n";
    std::ofstream(site_ / "page.js") << "'use strict';\n";
    std::ofstream(site_.path() / "icons" / "wheel.png") << "PNG";
    std::ofstream(site_ / "notes.secret") << "not served: no type of the site's\n";
    std::filesystem::create_symlink("/etc/hostname", site_ / "hostname.txt");
    options.bind = "127.0.0.1";
    options.port = 0;
    std::string error;
    auto site = Site::Load(site_.path());
    ASSERT_TRUE(std::holds_alternative<Site>(site)) << std::get<std::string>(site);
    server_ = RoomServer::Start(options, std::move(std::get<Site>(site)), data_.path(), &error);
    ASSERT_TRUE(server_) << error;
    thread_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    if (server_) {
      server_->Stop();
      thread_.join();
    }
  }
  int Port() const { return server_->Port(); }

  // A device in room `code`, welcomed to a seat and given its keyframe.
  std::unique_ptr<RoomDevice> Device(const std::string& code, bool open,
                                     const std::string& token = {}) {
    auto d = std::make_unique<RoomDevice>();
    EXPECT_TRUE(d->Connect(Port(), code));
    EXPECT_TRUE(open ? d->Open() : d->Join(token));
    EXPECT_TRUE(d->Until([&] { return d->seat >= 0 && d->frames > 0; })) << d->closing;
    return d;
  }

  // An HTTP request as bytes on a socket; the status line of the answer.
  std::string Http(const std::string& request) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(5));
    stream.connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(Port())));
    asio::write(stream, asio::buffer(request));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    beast::error_code ec;
    http::read(stream, buffer, response, ec);
    if (ec) return "no answer: " + ec.message();
    lastBody_ = response.body();
    lastType_ = std::string(response[http::field::content_type]);
    return std::to_string(response.result_int());
  }

  // Spins the wheel at the wait for a command; the phase the spin ends in
  // (the letter prompt, or another turn's wait when it landed on BANKRUPT
  // or LOSE TURN), or "" when it never spun.
  static std::string Spin(RoomDevice& device) {
    if (!device.Until(
            [&] { return device.phase == "AwaitCommand" && device.acting == device.seat; }, 30))
      return "";
    if (!device.Type("<F1>") || !device.Until([&] { return device.phase != "AwaitCommand"; }))
      return "";
    device.Until(
        [&] {
          return device.phase == "LetterPrompt" || device.phase == "AwaitCommand" ||
                 device.phase == "FreeSpinOffer";
        },
        30);
    return device.phase;
  }

  // Takes what comes to each of `devices` until `done` holds, for at most
  // `seconds`: devices that all keep reading.
  static bool Pump(const std::vector<RoomDevice*>& devices, const std::function<bool()>& done,
                   double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      for (RoomDevice* d : devices) d->Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  TempDir data_, site_;
  std::unique_ptr<RoomServer> server_;
  std::thread thread_;
  std::string lastBody_, lastType_;
};

TEST_F(RoomServerTest, TwoDevicesPlayARoundFromTheirSeats) {
  Start();
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  EXPECT_EQ(ann->seat, 1);
  EXPECT_TRUE(IsSeatToken(ann->token));
  auto bob = Device(code, false);
  EXPECT_EQ(bob->seat, 2);
  EXPECT_NE(bob->token, ann->token);
  ASSERT_TRUE(bob->Shows("Do you want instructions (Y/N) ?"));

  // The title's questions are seat 1's; the editor is out of reach.
  ASSERT_TRUE(bob->Type("N"));
  EXPECT_TRUE(bob->Heard("Player 1 answers here."));
  ASSERT_TRUE(ann->Type("N"));
  ASSERT_TRUE(ann->Shows("Do you want to edit the puzzles ?"));
  ASSERT_TRUE(ann->Type("Y"));
  EXPECT_TRUE(ann->Heard("The editor is not available in a room"));
  ASSERT_TRUE(ann->Type("N 2"));
  // Each name from its own seat.
  ASSERT_TRUE(ann->Shows("Player 1 what is your name"));
  ASSERT_TRUE(bob->Type("X"));
  EXPECT_TRUE(bob->Heard("Player 1 is typing a name."));
  ASSERT_TRUE(ann->Type("\"ANN\" <Enter>"));
  ASSERT_TRUE(bob->Shows("Player 2 what is your name"));
  ASSERT_TRUE(ann->Type("Z"));
  EXPECT_TRUE(ann->Heard("Player 2 is typing a name."));
  ASSERT_TRUE(bob->Type("\"BOB\" <Enter>"));
  // The game screen, on both devices alike; ANN's turn first (the set-up
  // and its tunes are player 1's too).
  ASSERT_TRUE(ann->Shows("Used Letters"));
  bool annsTurn = false;
  for (int i = 0; i < 20 && !annsTurn; ++i) {
    ASSERT_TRUE(bob->Type("<F1>"));
    annsTurn = bob->Heard("It is ANN's turn.", 1);
  }
  EXPECT_TRUE(annsTurn);
  const std::string spun = Spin(*ann);
  ASSERT_NE(spun, "");
  ASSERT_TRUE(bob->Until([&] { return bob->phase == spun; }));
  if (spun == "LetterPrompt") {
    ASSERT_TRUE(bob->Shows("What letter please"));
  }
  EXPECT_FALSE(ann->malformed || bob->malformed);
}

TEST_F(RoomServerTest, ADeviceThatDropsComesBackToItsSeatAndTheWholeScreen) {
  Start();
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  auto bob = Device(code, false);
  const std::string bobToken = bob->token;
  ASSERT_TRUE(ann->Type("N N 2 \"ANN\" <Enter>"));
  ASSERT_TRUE(bob->Shows("Player 2 what is your name"));
  ASSERT_TRUE(bob->Type("\"BO\""));
  ASSERT_TRUE(bob->Shows("name ? BO")) << ScreenText(bob->screen) << bob->notices.size()
                                       << (bob->notices.empty() ? "" : bob->notices.back());
  bob->Vanish();
  // A third device takes no seat of his: seat 3 is free.
  auto cat = Device(code, false);
  EXPECT_EQ(cat->seat, 3);
  // While seat 2 is empty, player 1 types for it.
  ASSERT_TRUE(ann->Type("B"));
  ASSERT_TRUE(ann->Shows("name ? BOB"));
  // Back with its token: seat 2 again, and the screen as it stands.
  auto back = Device(code, false, bobToken);
  EXPECT_EQ(back->seat, 2);
  EXPECT_EQ(back->token, bobToken);
  ASSERT_TRUE(back->Shows("name ? BOB"));
  ASSERT_TRUE(ann->Type("Y"));
  EXPECT_TRUE(ann->Heard("Player 2 is typing a name."));
  ASSERT_TRUE(back->Type("<Enter>"));
  ASSERT_TRUE(back->Shows("F1"));
  ASSERT_TRUE(ann->Shows("F1"));
  ASSERT_TRUE(cat->Shows("F1"));
  EXPECT_EQ(ScreenChecksum(back->screen), ScreenChecksum(ann->screen));
  // A fourth device watches.
  auto dan = Device(code, false);
  EXPECT_EQ(dan->seat, 0);
  ASSERT_TRUE(dan->Type("<F1>"));
  EXPECT_TRUE(dan->Heard("You are watching this game"));
}

TEST_F(RoomServerTest, ASeatLeftEmptyGoesToADeviceThatWatches) {
  ServeOptions options;
  options.seatMinutes = 0.01;  // 0.6 s
  Start(options);
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  auto bob = Device(code, false);
  auto cat = Device(code, false);
  auto dan = Device(code, false);
  ASSERT_EQ(dan->seat, 0);
  cat->Close();
  ASSERT_TRUE(dan->Heard("Player 3's seat was left empty: it is yours now."));
  EXPECT_EQ(dan->seat, 3);
  EXPECT_TRUE(IsSeatToken(dan->token));
  // The old token no longer holds it.
  auto late = Device(code, false, cat->token);
  EXPECT_EQ(late->seat, 0);
}

TEST_F(RoomServerTest, RoomsAreOpenedAndJoinedByTheirCodesAlone) {
  ServeOptions options;
  options.maxRooms = 1;
  Start(options);
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  // The same code again, a room that is not there, a full server.
  RoomDevice again, nowhere, more;
  ASSERT_TRUE(again.Connect(Port(), code));
  ASSERT_TRUE(again.Open());
  EXPECT_TRUE(again.Until([&] { return again.closed; }));
  EXPECT_EQ(again.closing, "A room of that code is open already: open another.");
  ASSERT_TRUE(nowhere.Connect(Port(), RandomName(kRoomCodeLength)));
  ASSERT_TRUE(nowhere.Join());
  EXPECT_TRUE(nowhere.Until([&] { return nowhere.closed; }));
  EXPECT_EQ(nowhere.closing, "There is no such room: it may have ended.");
  ASSERT_TRUE(more.Connect(Port(), RandomName(kRoomCodeLength)));
  ASSERT_TRUE(more.Open());
  EXPECT_TRUE(more.Until([&] { return more.closed; }));
  EXPECT_EQ(more.closing, "The server is full: try again later.");
  EXPECT_EQ(server_->Rooms(), 1);
  // A code that is not one is no room's: refused before the WebSocket.
  RoomDevice bad;
  EXPECT_FALSE(bad.Connect(Port(), "ABC/../x"));
  EXPECT_EQ(bad.HandshakeStatus(), 400u);
}

TEST_F(RoomServerTest, AnEmptyRoomEnds) {
  ServeOptions options;
  options.emptyMinutes = 0.01;
  Start(options);
  auto ann = Device(RandomName(kRoomCodeLength), true);
  EXPECT_EQ(server_->Rooms(), 1);
  ann->Close();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_->Rooms() != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(server_->Rooms(), 0);
}

TEST_F(RoomServerTest, HostileClientsAreDroppedAndAnotherRoomPlaysOn) {
  ServeOptions options;
  options.maxPerAddress = 12;
  options.maxRoomsPerAddress = 100;  // each of the many below opens a room
  Start(options);
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  ASSERT_TRUE(ann->Type("N N 1 \"ANN\" <Enter>"));
  ASSERT_TRUE(ann->Shows("Used Letters"));

  struct Case {
    const char* what;
    std::function<void(RoomDevice&)> act;
    const char* closing;  // "" for a connection cut without a word
  };
  const Case cases[] = {
      {"a message too large",
       [](RoomDevice& d) { d.Send("key " + std::string(kMaxClientMessageBytes + 1, 'A')); }, ""},
      {"garbage", [](RoomDevice& d) { d.Send("\x01\x02garbage"); },
       "That message is none of SPINWORD's."},
      {"a key before joining", [](RoomDevice& d) { d.Send(KeyMessage("A")); },
       "A device first opens or joins its room."},
      {"no key of the keyboard's",
       [](RoomDevice& d) {
         d.Open();
         d.Send(KeyMessage("<wait 5>"));
       },
       "That is no key of the keyboard's."},
      {"a flood",
       [](RoomDevice& d) {
         d.Open();
         for (int i = 0; i < 200; ++i) d.Send(KeyMessage("A"));
       },
       "Too many messages: slow down."},
  };
  for (const Case& c : cases) {
    RoomDevice hostile;
    ASSERT_TRUE(hostile.Connect(Port(), RandomName(kRoomCodeLength))) << c.what;
    c.act(hostile);
    EXPECT_TRUE(hostile.Until([&] { return hostile.closed; })) << c.what;
    EXPECT_EQ(hostile.closing, c.closing) << c.what;
  }
  // Raw bytes that are no HTTP.
  EXPECT_EQ(Http("\x16\x03\x01 not a request\r\n\r\n"), "400");
  // Many connections from one address: those past the limit are told so.
  std::vector<std::unique_ptr<RoomDevice>> many;
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    auto d = std::make_unique<RoomDevice>();
    if (!d->Connect(Port(), RandomName(kRoomCodeLength))) continue;
    d->Open();
    d->Until([&] { return d->closed || d->seat >= 0; }, 5);
    if (d->closing == "Too many connections come from your address.") ++refused;
    many.push_back(std::move(d));
  }
  EXPECT_GE(refused, 8);
  // Through all of it the game went on: a spin.
  EXPECT_NE(Spin(*ann), "");
}

TEST_F(RoomServerTest, DevicesThatStopReadingAreDroppedAndTheRoomsPlayOn) {
  ServeOptions options;
  options.deviceSendBuffer = 4096;
  options.maxQueuedBytes = 32 << 10;  // the game screen's largest frame is some 25 KB
  Start(options);
  // Another room, which plays on through it all.
  auto eve = Device(RandomName(kRoomCodeLength), true);
  ASSERT_TRUE(eve->Type("N N 1 \"EVE\" <Enter>"));
  // In a room of its own, a player and a watcher stop reading, and a device
  // joins after each of them.
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  RoomDevice slowPlayer, slowWatcher;
  std::vector<std::unique_ptr<RoomDevice>> after;
  for (RoomDevice* slow : {&slowPlayer, &slowWatcher}) {
    ASSERT_TRUE(slow->Connect(Port(), code, {}, 4096));
    ASSERT_TRUE(slow->Join());
    ASSERT_TRUE(slow->Until([&] { return slow->seat >= 0 && slow->frames > 0; }));
    after.push_back(Device(code, false));
  }
  EXPECT_EQ(slowPlayer.seat, 2);
  EXPECT_EQ(slowWatcher.seat, 0);
  EXPECT_EQ(after.back()->seat, 0);
  std::vector<RoomDevice*> reading = {ann.get(), eve.get()};
  for (auto& d : after) reading.push_back(d.get());
  // From here the slow devices read nothing, while the game's screen comes
  // and the wheel spins, until the server has dropped them.
  std::vector<int> frames;
  for (RoomDevice* d : reading) frames.push_back(d->frames);
  const int connections = server_->Connections();
  ASSERT_TRUE(ann->Type("N N 1 \"ANN\" <Enter>"));
  const std::string letters = "TNSRLDCMHPBG";
  for (size_t spin = 0; server_->Connections() > connections - 2 && spin < letters.size(); ++spin) {
    ASSERT_TRUE(Pump(
        reading, [&] { return ann->phase == "AwaitCommand"; }, 30));
    ASSERT_TRUE(ann->Type("<F1>"));
    Pump(reading, [&] { return ann->phase == "LetterPrompt" || ann->phase == "FreeSpinOffer"; });
    if (ann->phase == "LetterPrompt") {
      ASSERT_TRUE(ann->Type(letters.substr(spin, 1)));
    } else if (ann->phase == "FreeSpinOffer") {
      ASSERT_TRUE(ann->Type("N"));
    }
  }
  EXPECT_EQ(server_->Connections(), connections - 2) << "they were not dropped";
  for (RoomDevice* slow : {&slowPlayer, &slowWatcher}) {
    slow->Until([&] { return false; }, 1);
    EXPECT_TRUE(slow->closed);
  }
  // Those that read had every frame since, and have the room's screen.
  EXPECT_TRUE(Pump(reading,
                   [&] {
                     for (size_t i = 1; i < reading.size(); ++i)
                       if (reading[i] != eve.get() &&
                           (reading[i]->frames - frames[i] != ann->frames - frames[0] ||
                            ScreenChecksum(reading[i]->screen) != ScreenChecksum(ann->screen)))
                         return false;
                     return true;
                   }))
      << ann->frames - frames[0] << " frames to player 1, " << after[0]->frames - frames[2]
      << " to the device after the slow player, " << after[1]->frames - frames[3]
      << " to the one after the slow watcher";
  EXPECT_NE(Spin(*ann), "");
  EXPECT_NE(Spin(*eve), "");
  for (RoomDevice* d : reading) EXPECT_FALSE(d->closed || d->malformed);
}

TEST_F(RoomServerTest, APageOfAnotherOriginIsTurnedAway) {
  ServeOptions options;
  options.origins = {"https://games.example.org"};
  Start(options);
  const std::string host = "http://127.0.0.1:" + std::to_string(Port());
  struct Case {
    std::string origin;
    bool taken;
  };
  const Case cases[] = {
      {host, true},
      {"https://127.0.0.1:" + std::to_string(Port()), true},  // behind a proxy that ends TLS
      {"https://games.example.org", true},
      {"https://evil.example.org", false},
      {"null", false},
      {"http://127.0.0.1:1", false},
  };
  for (const Case& c : cases) {
    RoomDevice d;
    EXPECT_EQ(d.Connect(Port(), RandomName(kRoomCodeLength), c.origin), c.taken) << c.origin;
    if (!c.taken) {
      EXPECT_EQ(d.HandshakeStatus(), 403u) << c.origin;
    }
  }
}

TEST_F(RoomServerTest, TheSiteIsServedFromMemoryAndNothingElse) {
  Start();
  struct Case {
    std::string target;
    std::string status;
    std::string type;
  };
  const Case cases[] = {
      {"/", "200", "text/html; charset=utf-8"},
      {"/index.html", "200", "text/html; charset=utf-8"},
      {"/page.js", "200", "text/javascript; charset=utf-8"},
      {"/icons/wheel.png", "200", "image/png"},
      {"/icons/", "404", ""},
      {"/icons", "404", ""},
      {"/notes.secret", "404", ""},
      {"/hostname.txt", "404", ""},  // a link out of the site
      {"/../index.html", "404", ""},
      {"/icons/../index.html", "404", ""},
      {"/%2e%2e/index.html", "404", ""},
      {"/%2E%2E%2Fetc%2Fpasswd", "404", ""},
      {"/..%2findex.html", "404", ""},
      {"//etc/passwd", "404", ""},
      {"/index.html%00.png", "404", ""},
      {"/page.js?v=1", "200", "text/javascript; charset=utf-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Http("GET " + c.target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
              c.status)
        << c.target;
    if (c.status == "200") {
      EXPECT_EQ(lastType_, c.type) << c.target;
    }
  }
  EXPECT_EQ(Http("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"), "405");
  EXPECT_EQ(Http("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(10000, 'a') + "\r\n\r\n"),
            "400");
  EXPECT_EQ(Http("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"), "400");
}

TEST_F(RoomServerTest, EachGameIsRecordedAndReplaysHeadless) {
  TempDir records;
  ServeOptions options;
  options.recordRooms = records.path();
  Start(options);
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  auto bob = Device(code, false);
  ASSERT_TRUE(ann->Type("N N 2 \"ANN\" <Enter>"));
  ASSERT_TRUE(bob->Shows("Player 2 what is your name"));
  ASSERT_TRUE(bob->Type("\"BOB\" <Enter>"));
  if (Spin(*ann) == "LetterPrompt") {
    ASSERT_TRUE(ann->Type("T"));
  }
  server_->Stop();
  thread_.join();
  server_.reset();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(records.path()))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].string().find(code), std::string::npos) << "the room's code is its secret";
  EXPECT_NE(files[0].filename().string().find("room1-game1"), std::string::npos);
  // Played back headless, the same game to its end.
  TempDir copy;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, copy / "SPINWORD.DAT");
  const std::string command = std::string(SPINWORD_BINARY) + " --headless --replay " +
                              files[0].string() + " --dir " + copy.path().string() +
                              " --screen-text " + (copy / "end.txt").string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  std::string said;
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << said;
  std::ifstream end(copy / "end.txt");
  const std::string text((std::istreambuf_iterator<char>(end)), {});
  EXPECT_NE(text.find("ANN"), std::string::npos);
  EXPECT_NE(text.find("BOB"), std::string::npos);
}

TEST_F(RoomServerTest, AfterTheProgramEndsPlayerOneStartsANewGame) {
  Start();
  const std::string code = RandomName(kRoomCodeLength);
  auto ann = Device(code, true);
  auto bob = Device(code, false);
  ASSERT_TRUE(ann->Type("N N 1 \"ANN\" <Enter>"));
  ASSERT_TRUE(ann->Until([&] { return ann->phase == "AwaitCommand"; }, 30));
  ASSERT_TRUE(ann->Type("<F6>"));
  ASSERT_TRUE(ann->Shows("PRESS ANY KEY TO CONTINUE"));
  ASSERT_TRUE(ann->Type("<Enter>"));
  ASSERT_TRUE(ann->Shows("Play again (y/n) ?"));
  ASSERT_TRUE(ann->Type("N"));
  ASSERT_TRUE(bob->Heard("The game has ended. Player 1 starts a new one in this room"));
  ASSERT_TRUE(bob->Type("Y"));
  EXPECT_TRUE(bob->Heard("Player 1 starts the next game."));
  ASSERT_TRUE(ann->Type("<Enter>"));
  EXPECT_TRUE(bob->Shows("Do you want instructions (Y/N) ?"));
  EXPECT_TRUE(bob->Until([&] { return bob->phase == "InstructionsPrompt"; }));
}

TEST(RoomServerKeys, AKeyIsOneKeyOfAKeyScript) {
  EXPECT_TRUE(KeyFromToken("A"));
  EXPECT_TRUE(KeyFromToken("a"));
  EXPECT_TRUE(KeyFromToken("<F1>"));
  EXPECT_TRUE(KeyFromToken("<Enter>"));
  EXPECT_TRUE(KeyFromToken("<Quote>"));
  for (const char* bad : {"", "AB", "\"AB\"", "<wait 1>", "<wait 1> A", "<snap x>", "<clock 1.0>",
                          "<check 00000000>", "# A", "<Nope>", "<at 1.0> A"})
    EXPECT_FALSE(KeyFromToken(bad)) << bad;
}

}  // namespace
}  // namespace spin
