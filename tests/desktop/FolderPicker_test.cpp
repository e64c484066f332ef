// The folder picker of the map program's options on a small screen: a click on the "..." of a
// folder opens it, over the options; Esc and Enter close it and the options have the keyboard
// again.
#include "desktop/desktop_session.h"

namespace {

using desktop::Session;

constexpr const char *kMain = "^Morvanta/Map — M/Map$";
constexpr const char *kOptions = "^Map options";
constexpr const char *kPicker = "^/ — M/Map$";  // it starts at the root folder

// The "..." of the folder of point files, in the options window's own pixels.
constexpr int kFolderButtonX = 572, kFolderButtonY = 295;

TEST(FolderPicker, MapOptionsOpenItByTheMouseOnASmallScreen) {
  Session s(1024, 768);
  ASSERT_TRUE(s.Ok());
  s.Start("mrvmap");
  s.WaitWindow(kMain);
  ASSERT_TRUE(s.WaitActive(kMain));
  for (const char *close : {"Escape", "Return"}) {
    SCOPED_TRACE(close);
    s.Keys({"alt+o"});
    const std::string options = s.WaitWindow(kOptions);
    ASSERT_TRUE(s.WaitActive(kOptions));
    s.Click(options, kFolderButtonX, kFolderButtonY);
    s.WaitWindow(kPicker);
    ASSERT_TRUE(s.WaitActive(kPicker));
    s.Keys({close});
    ASSERT_TRUE(s.WaitGone(kPicker));
    ASSERT_TRUE(s.WaitActive(kOptions));
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone(kOptions));
    ASSERT_TRUE(s.WaitActive(kMain));
  }
  EXPECT_EQ(s.Stop(), 0) << s.Log();
}

}  // namespace
