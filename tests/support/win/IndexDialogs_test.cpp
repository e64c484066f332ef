// Index builds with the windows connected as Vendrix connects them: a long build shows the
// progress window, and the question before an existing index is replaced is the
// file-exists dialog.
// The index headers come before Qt's, whose "slots" macro they would meet.
#include "engine/HDIbuild.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "common/vx_tmp.h"
#include "platform/qt/VxText.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/win/HWCount3.h"
#include "support/win/HWFEDLG.h"
#include "HWTxEcho2_test_util.h"
#include "win_drive.h"

namespace fs = std::filesystem;

namespace {
using txtwin::FindForm;
using txtwin::ModalWatch;

constexpr int kRecords = 40;

// NAME C 6 and CODE C 2, record i holding "N" + i and the code i mod 7.
void WriteTable(const fs::path &p) {
  std::string b(32 * 2 + 33, '\0');
  b[0] = 3;
  auto *h = reinterpret_cast<uint8_t *>(b.data());
  PutLE32(h + 4, kRecords);
  PutLE16(h + 8, 32 * 2 + 33);
  PutLE16(h + 10, 1 + 6 + 2);
  b.replace(32, 4, "NAME");
  b[32 + 11] = 'C';
  b[32 + 16] = 6;
  b.replace(64, 4, "CODE");
  b[64 + 11] = 'C';
  b[64 + 16] = 2;
  b[32 * 2 + 32] = '\r';
  for (int i = 1; i <= kRecords; ++i) {
    std::string name = "N" + std::to_string(kRecords + 1 - i), code = std::to_string(i % 7);
    b += " " + name + std::string(6 - name.size(), ' ') + code + std::string(2 - code.size(), ' ');
  }
  std::ofstream(p, std::ios::binary) << b;
}

struct IndexWindows : txtwin::ChannelWindows {
  fs::path dir, oldCwd;
  WorkArea *area = nullptr;
  IndexProgressService savedProgress{};
  IndexExistsQuestionFn savedQuestion = nullptr;
  int32_t savedCount = 0;

  void SetUp() override {
    ChannelWindows::SetUp();
    std::string tmpl = VxTempTemplate("vxixwin");
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl.c_str();
    oldCwd = fs::current_path();
    FreeErrorNames();  // the work-area table loads them anew
    ASSERT_EQ(InitWorkAreaTable(), 0);
    AllocTableBuffers();
    ASSERT_TRUE(InitSymbolTable());
    InitIndexBuilding();
    savedProgress = IndexProgressHooks;
    savedQuestion = IndexExistsQuestionHook;
    savedCount = IndexCount;
    ConnectIndexDialogs();
    IndexCount = 10;
    WriteTable(dir / "T.DBF");
    ASSERT_EQ(OpenTable((dir / "T").string(), area, false, false, nullptr, 0, 2), 0);
  }
  void TearDown() override {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    FreeTableBuffers();
    FreeSymbolTable();
    FreeErrorNames();
    IndexProgressHooks = savedProgress;
    IndexExistsQuestionHook = savedQuestion;
    IndexCount = savedCount;
    std::error_code ec;
    fs::remove_all(dir, ec);
    ChannelWindows::TearDown();
  }

  int32_t Build(int mode, const std::string &key) {
    IndexHandle *ix = nullptr;
    NExType *expr = nullptr;
    const int32_t r = BuildIndex(area, ix, expr, nullptr, mode, false, true, 0, (dir / "T.FIX").string(), key, false);
    CloseAreaIndex(area, ix, expr, true, true);
    return r;
  }
  std::string KeyOfIndex() {
    IndexHandle *ix = nullptr;
    NExType *expr = nullptr;
    if (OpenAreaIndex(area, ix, expr, true, false, (dir / "T.FIX").string(), false, true) != 0) return "<none>";
    const std::string k = IndexKeyExprText(ix->header);
    CloseAreaIndex(area, ix, expr, true, true);
    return k;
  }
};

TEST_F(IndexWindows, LongBuildShowsTheProgressWindow) {
  std::string caption;
  int shown = 0;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (TCount *c = FindForm<TCount>("TCount"); c && c->isVisible()) {
      ++shown;
      caption = c->Caption();
    }
  });
  poll.start();
  ASSERT_EQ(Build(1, "NAME"), 0);
  poll.stop();
  EXPECT_GT(shown, 0);
  EXPECT_EQ(caption, MsgText(164) + " " + MsgText(165) + ": T.FIX");
  QApplication::processEvents();
}

TEST_F(IndexWindows, ReplaceQuestionIsTheFileExistsDialog) {
  IndexCount = 1000;  // no progress window here
  ASSERT_EQ(Build(1, "NAME"), 0);
  // Cancel keeps the old index and reports the cancel id.
  {
    std::string question;
    ModalWatch w("TFileDialog", [&](QWidget *d) {
      auto *dlg = static_cast<TFileDialog *>(d);
      question = GetText(dlg->Label1);
      EXPECT_FALSE(dlg->UABut->isEnabled());  // another key: nothing to continue with
      wintest::DriveWindow::Click(dlg->AbbrBut);
    });
    EXPECT_EQ(Build(5, "CODE"), 25020805);
    EXPECT_TRUE(w.Seen());
    EXPECT_NE(question.find("T.FIX"), std::string::npos) << question;
    EXPECT_EQ(KeyOfIndex(), "NAME");
  }
  // Replace builds the index anew on the new key.
  {
    ModalWatch w("TFileDialog", [](QWidget *d) { wintest::DriveWindow::Click(static_cast<TFileDialog *>(d)->UebBut); });
    EXPECT_EQ(Build(5, "CODE"), 0);
    EXPECT_TRUE(w.Seen());
    EXPECT_EQ(KeyOfIndex(), "CODE");
  }
  ClearErrorStack();
}

}  // namespace
