// Esc held down on a real desktop: the X server repeats it, and Qt marks only some repeats as
// such. One held Esc does what one press does: the window its first press closes goes, the
// windows under it stay (the start screen's cancel is Quit, which would end Vendrix).
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kCommandWindow = "CommandLine";
constexpr const char *kStartScreen = "^Vendrix [0-9.]+$";

class EscHeldDown : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s_.Ok());
    fs::create_directories(s_.Work());
    Session::WriteLines(s_.Work() / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    ASSERT_TRUE(KeyboardRepeats()) << "the X server does not repeat held keys";
    ASSERT_TRUE(s_.StartPastTheFonts());
    ASSERT_TRUE(s_.OpenCommandWindow());
  }
  void TearDown() override { EXPECT_EQ(s_.Stop(), 0) << s_.Log(); }

  // The X server repeats a key held down (as xset r on): turned on where it is off.
  bool KeyboardRepeats() {
    xcb_connection_t *c = xcb_connect(s_.Display().c_str(), nullptr);
    bool on = false;
    if (!xcb_connection_has_error(c)) {
      const uint32_t mode = XCB_AUTO_REPEAT_MODE_ON;
      xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &mode);
      xcb_get_keyboard_control_reply_t *r = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
      on = r && r->global_auto_repeat;
      free(r);
    }
    xcb_disconnect(c);
    return on;
  }
  // Esc held down through the keyboard for ms (far longer than the server's delay before
  // repeating, 660 ms unless set otherwise), then let go.
  void HoldEsc(int ms) { s_.HoldKey("Escape", ms); }
  // A line runs in the command window: its program writes the mark.
  bool LineRuns() {
    std::error_code ec;
    fs::remove(s_.Work() / "MARK.TXT", ec);
    s_.Line("CALL MARK.PRF", 60);
    return s_.WaitFile(s_.Work() / "MARK.TXT");
  }
  Session s_;
};

// Esc held in the command window: with a line typed its first press only empties the line;
// over an error box it closes the box; at rest it is QUIT and the start screen comes back.
// Then the window under it is still there and works (the keys after the repeats reach it, so
// it has read them all).
enum class Over { kLineTyped, kErrorBox, kRest };

class EscHeldRows : public EscHeldDown, public ::testing::WithParamInterface<Over> {};

TEST_P(EscHeldRows, OnlyTheWindowTheFirstPressReachedGoes) {
  const Over over = GetParam();
  if (over == Over::kLineTyped) s_.Type("? 1", 60);
  if (over == Over::kErrorBox) {
    s_.Line("USE NOSUCHFILE", 60);
    ASSERT_FALSE(s_.WaitWindow("^Error").empty());
    ASSERT_TRUE(s_.WaitActive("^Error"));
  }
  HoldEsc(1500);
  if (over == Over::kRest) {
    ASSERT_TRUE(s_.WaitGone(kCommandWindow));
    ASSERT_TRUE(Session::WaitFor([&] { return !s_.Windows(kStartScreen).empty() || !s_.Running(); }));
    ASSERT_TRUE(s_.Running()) << "Vendrix ended";
    ASSERT_TRUE(s_.WaitActive(kStartScreen));
    ASSERT_TRUE(s_.OpenCommandWindow());
  } else {
    ASSERT_TRUE(s_.WaitGone("^Error"));
    ASSERT_TRUE(s_.Running()) << "Vendrix ended";
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "the repeats closed the command window";
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
  }
  ASSERT_TRUE(LineRuns());
  EXPECT_TRUE(s_.Running());
}

INSTANTIATE_TEST_SUITE_P(Rows, EscHeldRows, ::testing::Values(Over::kLineTyped, Over::kErrorBox, Over::kRest),
                         [](const ::testing::TestParamInfo<Over> &i) {
                           return std::string(i.param == Over::kLineTyped ? "LineTyped"
                                              : i.param == Over::kErrorBox ? "ErrorBox"
                                                                           : "AtRest");
                         });

// A key read late is still the press it was: Esc typed on an error box amid far more keys than
// Vendrix keeps reports of, all while it is busy, closes the box. The Shifts before it are read
// first, and asking about them reads every report at once.
TEST_F(EscHeldDown, AnEscReadAfterManyKeysTypedSinceIsAPress) {
  s_.Line("USE NOSUCHFILE", 60);
  ASSERT_FALSE(s_.WaitWindow("^Error").empty());
  ASSERT_TRUE(s_.WaitActive("^Error"));
  s_.Pause();
  std::vector<std::string> keys{"xdotool", "key", "--delay", "0"};
  for (int i = 0; i < 700; ++i) keys.push_back(i == 100 ? "Escape" : "shift");
  desktop::Run(keys, {{"DISPLAY", s_.Display()}, {"XAUTHORITY", ""}});
  s_.Resume();
  ASSERT_TRUE(s_.WaitGone("^Error")) << "the Esc was taken for the keyboard's repeat";
  ASSERT_TRUE(s_.WaitActive(kCommandWindow));
  ASSERT_TRUE(LineRuns());
}

// Alt+F4 on the command window: the window manager asks for a close on each repeat of F4 held
// down, and the start screen under the window would end Vendrix. One hold closes one window;
// a close asked for anew (the keys pressed again, another program's request) is taken.
enum class CloseAgain { kNone, kF4PressedAgain, kAltF4TypedAgain, kAnotherProgramAsks };

class AltF4Rows : public EscHeldDown, public ::testing::WithParamInterface<CloseAgain> {
 protected:
  // Another program (a taskbar, a pager) asks the window manager to close window.
  void AskToClose(const std::string &window) {
    xcb_connection_t *c = xcb_connect(s_.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const char name[] = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(a, nullptr);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = static_cast<xcb_window_t>(std::stoul(window));
    m.type = a->atom;
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = 2;  // from a pager
    free(a);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&m));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the request is with the server
    xcb_disconnect(c);
  }
  bool Ended() { return Session::WaitFor([&] { return !s_.Running(); }); }
};

TEST_P(AltF4Rows, OneHoldClosesOneWindow) {
  const CloseAgain again = GetParam();
  const desktop::Env env{{"DISPLAY", s_.Display()}, {"XAUTHORITY", ""}};
  if (again == CloseAgain::kF4PressedAgain) {
    // Alt stays down throughout; F4 held, let go, pressed once more.
    desktop::Run({"xdotool", "keydown", "alt+F4", "sleep", "1.5", "keyup", "F4"}, env);
  } else {
    desktop::Run({"xdotool", "keydown", "alt+F4", "sleep", "1.5", "keyup", "F4", "keyup", "alt"}, env);
  }
  ASSERT_TRUE(s_.WaitGone(kCommandWindow));
  ASSERT_TRUE(Session::WaitFor([&] { return !s_.Windows(kStartScreen).empty() || !s_.Running(); }));
  ASSERT_TRUE(s_.Running()) << "Vendrix ended: the repeats closed the start screen\n" << s_.Log();
  ASSERT_TRUE(s_.WaitActive(kStartScreen));
  switch (again) {
    case CloseAgain::kNone:
      ASSERT_TRUE(s_.OpenCommandWindow());
      ASSERT_TRUE(LineRuns());
      return;
    case CloseAgain::kF4PressedAgain:
      desktop::Run({"xdotool", "key", "F4", "keyup", "alt"}, env);
      break;
    case CloseAgain::kAltF4TypedAgain:
      s_.Keys({"alt+F4"});
      break;
    case CloseAgain::kAnotherProgramAsks:
      AskToClose(s_.Windows(kStartScreen).front());
      break;
  }
  EXPECT_TRUE(Ended()) << "a close asked for anew was dropped";
}

INSTANTIATE_TEST_SUITE_P(Rows, AltF4Rows,
                         ::testing::Values(CloseAgain::kNone, CloseAgain::kF4PressedAgain, CloseAgain::kAltF4TypedAgain,
                                           CloseAgain::kAnotherProgramAsks),
                         [](const ::testing::TestParamInfo<CloseAgain> &i) {
                           switch (i.param) {
                             case CloseAgain::kNone: return std::string("HeldOnce");
                             case CloseAgain::kF4PressedAgain: return std::string("ThenF4AgainWithAltStillDown");
                             case CloseAgain::kAltF4TypedAgain: return std::string("ThenAltF4Again");
                             default: return std::string("ThenAnotherProgramAsks");
                           }
                         });

// Enter held in the command window acts once: on a line it runs the line, and the error box
// that comes stays up to be read; on the error box it closes the box; the list of earlier lines
// does not open under either.
enum class EnterOver { kFailingLine, kErrorBox, kLineThatRuns };

class EnterHeldRows : public EscHeldDown, public ::testing::WithParamInterface<EnterOver> {};

TEST_P(EnterHeldRows, ActsOnlyWhereItsPressActed) {
  if (GetParam() == EnterOver::kLineThatRuns) {
    s_.Type("CALL MARK.PRF", 60);
    s_.HoldKey("Return", 1500);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    EXPECT_FALSE(s_.OpenPopup().shown) << "the repeats opened the list of earlier lines";
    return;
  }
  s_.Type("USE NOSUCHFILE", 60);
  if (GetParam() == EnterOver::kErrorBox) {
    s_.Keys({"Return"});
    ASSERT_FALSE(s_.WaitWindow("^Error").empty());
    ASSERT_TRUE(s_.WaitActive("^Error"));
  }
  s_.HoldKey("Return", 1500);
  if (GetParam() == EnterOver::kFailingLine) {
    // Still up once the key is let go: closed by the repeats, it would be gone by now.
    ASSERT_TRUE(s_.WaitActive("^Error")) << "the repeats closed the error box unread";
    s_.Keys({"Escape"});
  }
  ASSERT_TRUE(s_.WaitGone("^Error"));
  ASSERT_TRUE(s_.WaitActive(kCommandWindow));
  EXPECT_FALSE(s_.OpenPopup().shown) << "the repeats opened the list of earlier lines";
  ASSERT_TRUE(LineRuns());
}

INSTANTIATE_TEST_SUITE_P(Rows, EnterHeldRows, ::testing::Values(EnterOver::kFailingLine, EnterOver::kErrorBox, EnterOver::kLineThatRuns),
                         [](const ::testing::TestParamInfo<EnterOver> &i) {
                           return std::string(i.param == EnterOver::kFailingLine ? "FailingLine"
                                              : i.param == EnterOver::kErrorBox  ? "ErrorBox"
                                                                                 : "LineThatRuns");
                         });

}  // namespace
