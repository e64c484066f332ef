// Values between records and the form's controls through the real engine, and the three
// entry points that open the form window.
#include <gtest/gtest.h>

#include <set>

#include "forms/HDForm6_testutil.h"

using namespace formwin;

namespace {

// Objects of window/entry.FRM.
enum : int { oName = 2, oAmount = 4, oFound = 5, oAlive = 6, oKind = 7, oRef = 8, oColour = 9 };

// Moves values between a record and the controls' views without a window. Open loads the form,
// builds its layout and reads one record into buffer_. A test then calls RecordToControls, changes
// the views as typing would, calls ControlsToRecord and looks at buffer_ through Field. The
// session holds a plain pointer into buffer_ and a form that must be freed with FreeFormDef, so
// one session is in use at a time.
class FormValuesTest : public FormWindowTest {
 protected:
  // The record number counts from 1 and the record must already be in the table. An earlier
  // session's form is not freed here, so a test that opens twice frees it first.
  void Open(int32_t record, FormWindowMode mode = {}) {
    // The buffer gets its full size before the session takes its address; resizing it later could
    // leave the session with a stale pointer.
    buffer_.assign(static_cast<size_t>(area_->recordLength), ' ');
    s_ = std::make_unique<FormSession>();
    s_->area = area_;
    s_->buffer = buffer_.data();
    s_->mode = mode;
    ASSERT_EQ(LoadFormDef(area_, s_->form, nullptr, false, 0), 0);
    ASSERT_EQ(BuildFormLayout(s_->form, area_, mode, 1024, 768, 0, 0, nullptr, s_->layout), 0);
    ASSERT_EQ(ReadRecord(area_, record, buffer_.data()), 0);
  }
  // The form is freed before the base class closes the tables. A test may have freed it already:
  // FreeFormDef empties the reference and does nothing for an empty one.
  void TearDown() override {
    if (s_) FreeFormDef(s_->form);
    FormWindowTest::TearDown();
  }
  // The index is the object number of the form file itself, without a shift by one.
  FormControlView &V(int n) { return s_->view[static_cast<size_t>(n)]; }
  // Reads the buffer and not the file, so it shows what ControlsToRecord stored even when no
  // WriteRecord followed.
  std::string Field(int f) {
    std::string t;
    EXPECT_EQ(GetFieldText(area_, buffer_.data(), f, t, 255), 0);
    return t;
  }
  // The stored fields of a record as python's dbfread reads them (raw bytes, Latin-1 shown).
  std::vector<std::string> ReadWithDbfread(int record) {
    std::string out;
    // With raw=True the reader hands over the stored bytes unparsed, so padding and code page 437
    // characters arrive as they lie in the file. The record number counts from 1 and is lowered by
    // 1 for Python's list. The fields are joined with a bar, so a test value must not contain one.
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], raw=True, load=True)\n"
        "r = t.records[int(sys.argv[2]) - 1]\n"
        "sys.stdout.buffer.write(b'|'.join(r.values()))\n";
    int rc = tabletest::RunProgram({"/usr/bin/python3", "-c", script, Path("ENTRY.DBF"), std::to_string(record)}, out);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> fields;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    size_t start = 0;
    // Splits at the bars and keeps empty fields: "a||b" gives "a", "" and "b". The last piece has
    // no bar after it and ends the loop, so six bars give seven fields.
    while (true) {
      size_t bar = out.find('|', start);
      fields.push_back(out.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    return fields;
  }

  // The session's buffer pointer points in here, so it must outlive the session's use and keep its
  // size meanwhile.
  std::vector<uint8_t> buffer_;
  std::unique_ptr<FormSession> s_;
};

// Goes the whole way round: file, buffer, views, changed views, buffer, file, and last a reader
// that shares no code with the engine, so a mistake made alike in reading and writing would still
// show.
TEST_F(FormValuesTest, RecordToViewAndBackThroughTheEngine) {
  DateType = 1;
  // The byte 81h is the u with diaeresis in code page 437. The view must show it as FCh, its place
  // in Windows-1252.
  ASSERT_EQ(AddRecord({"M\x81ller", "2.25", "19991231", "T", "2", "42", "0000FF"}), 0);
  Open(1);
  ASSERT_EQ(s_->RecordToControls(), 0);
  EXPECT_TRUE(s_->ready);
  // The expected text is made by DateText too, so it follows the DateType set above and not a
  // layout fixed in the test.
  const std::string shownDate = DateText(DayNumber(31, 12, 1999));
  const struct {
    int object;
    std::string text;
  } shown[] = {{oName, "M\xFCller"}, {oAmount, "2.25"}, {oFound, shownDate}};
  for (const auto &c : shown) EXPECT_EQ(V(c.object).text, c.text) << "object " << c.object;
  EXPECT_EQ(V(oAlive).checked, 1);
  EXPECT_EQ(V(oKind).itemIndex, 2);
  // The reference's number is kept in the form object's RunValue and not in its view, so the
  // change below is made there as well.
  EXPECT_EQ(s_->form->Obj(oRef).RunValue, 42);
  EXPECT_TRUE(V(oColour).colourSet);
  EXPECT_EQ(V(oColour).colour, 0x0000FF);
  // For this colour the font gets the inverse, FFFFFFh - 0000FFh = FFFF00h.
  EXPECT_EQ(V(oColour).fontColour, 0xFFFF00);

  // What a user types, as the controls hand it over (Windows-1252).
  V(oName).text = "J\xE4ger";
  // A decimal comma must be accepted. AMOUNT is five wide with two decimals, so 1,5 is stored as "
  // 1.50".
  V(oAmount).text = "1,5";
  V(oAlive).checked = 1;
  V(oKind).itemIndex = 3;
  s_->form->Obj(oRef).RunValue = 7;
  // Object 0 transfers the whole form; a single object number, as in the next test, transfers that
  // control.
  s_->ControlsToRecord(0, false);
  EXPECT_FALSE(ErrorPending());
  // FOUND was not changed above, so its row proves that the shown date turns back into the same
  // eight digits.
  const struct {
    int field;
    std::string stored;
  } stored[] = {{fName, "J\x84ger"}, {fAmount, " 1.50"}, {fFound, "19991231"}, {fAlive, "T"}, {fKind, " 3"}, {fRef, "     7"}};
  for (const auto &c : stored) {
    std::string t;
    ASSERT_EQ(GetFieldText(area_, buffer_.data(), c.field, t, 255), 0);
    // Compares just the length of the expected text, so blanks padding the name to 20 characters
    // do not matter.
    EXPECT_EQ(t.substr(0, c.stored.size()), c.stored) << "field " << c.field;
  }
  ASSERT_EQ(WriteRecord(area_, 1, buffer_.data()), 0);
  // The form is freed while its table is still open, and the table is closed before the outside
  // program reads the file.
  FreeFormDef(s_->form);
  ASSERT_EQ(CloseWorkArea(area_, true), 0);
  auto fields = ReadWithDbfread(1);
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields[0].substr(0, 5), std::string("J\x84ger"));
  EXPECT_EQ(fields[1], " 1.50");
  EXPECT_EQ(fields[2], "19991231");
  EXPECT_EQ(fields[3], "T");
  EXPECT_EQ(fields[4], " 3");
  EXPECT_EQ(fields[5], "     7");
  EXPECT_EQ(fields[6], "0000FF");
}

// Each row gives the stored character, the check state it must show, the state then set in the
// view, and the text that state must store. State 2 stores an empty value; 0 and 1 store F and T.
TEST_F(FormValuesTest, LogicalAndComboTable) {
  const struct {
    const char *alive;
    int checked;
    int viewChecked;
    const char *stored;
  } cases[] = {{"T", 1, 0, "F"}, {"F", 0, 1, "T"}, {"?", 0, 2, ""}, {" ", 0, 1, "T"}};
  for (const auto &c : cases) {
    // The mark byte and the fields as stored; "?" and " " are other writers' unknown values.
    std::string rec = " " + std::string(20, 'x') + " 1.00" + "20000101" + c.alive + " 1" + std::string(12, ' ');
    // Written straight from the string, so that "?" reaches the file without passing PutFieldText.
    // WriteRecord gets no length, so the string must fill the record: 1 + 20 + 5 + 8 + 1 + 2 + 12
    // = 49 bytes, the last 12 for REF and COLOUR.
    ASSERT_EQ(WriteRecord(area_, area_->recordCount + 1, reinterpret_cast<const uint8_t *>(rec.data())), 0);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].alive);
    // Open replaces the session, so the form of the round before is freed first. In the first
    // round there is no session yet.
    if (s_) FreeFormDef(s_->form);
    Open(static_cast<int32_t>(i + 1));
    ASSERT_EQ(s_->RecordToControls(), 0);
    EXPECT_EQ(V(oAlive).checked, cases[i].checked);
    V(oAlive).checked = cases[i].viewChecked;
    // Transfers the check box alone, so the other controls have no part in the result.
    s_->ControlsToRecord(oAlive, false);
    EXPECT_EQ(Field(fAlive), cases[i].stored);
  }
}

// The edits and the check box are checked for being disabled, the reference for being read-only,
// as it has its own flag for that.
TEST_F(FormValuesTest, DisplayOnlyDisablesTheEdits) {
  ASSERT_EQ(AddRecord({"x", "1", "20000101", "T", "1"}), 0);
  FormWindowMode mode;
  mode.displayOnly = true;
  Open(1, mode);
  ASSERT_EQ(s_->RecordToControls(), 0);
  for (int n : {oName, oAmount, oFound, oAlive}) EXPECT_FALSE(V(n).enabled) << n;
  EXPECT_TRUE(V(oRef).readOnly);
}

// An unreadable date is shown as stored, marked, and kept; the other controls still fill.
TEST_F(FormValuesTest, UnreadableDateIsShownRawAndKept) {
  ASSERT_EQ(AddRecord({"A", "1", "20000101", "F", "1", "1", "00FF00"}), 0);
  // Month 13 and day 40 make the date unreadable, while the other fields hold values that differ
  // from the first record's.
  ASSERT_EQ(AddRecord({"B", "2", "19991340", "T", "2", "2", "FF0000"}), 0);
  Open(1);
  ASSERT_EQ(s_->RecordToControls(), 0);
  // The second record goes through the same session, so a control left unfilled after the date
  // error would still show the values of the first record.
  ASSERT_EQ(ReadRecord(area_, 2, buffer_.data()), 0);
  s_->RecordToControls();
  EXPECT_EQ(TopError(), 31031100);
  // The expected error is taken off the stack before saving.
  ClearErrorStack();
  EXPECT_TRUE(V(oFound).invalid);
  EXPECT_EQ(V(oFound).text, "19991340");
  EXPECT_EQ(V(oName).text, "B");
  EXPECT_EQ(V(oAlive).checked, 1);
  EXPECT_EQ(V(oKind).itemIndex, 2);
  EXPECT_EQ(V(oColour).colour, 0xFF0000);
  // The changed name proves that saving still works for the other fields while the date's eight
  // characters stay as they were.
  V(oName).text = "C";
  s_->ControlsToRecord(0, false);
  EXPECT_EQ(Field(fFound), "19991340");
  EXPECT_EQ(Field(fName).substr(0, 1), "C");
}

// A combo value outside its list disables the combo, and saving keeps the stored value.
TEST_F(FormValuesTest, ComboOutOfRangeKeepsTheStoredValue) {
  // A lambda used as a plain function pointer cannot capture, so the counter is static. It is set
  // to 0 here because it would keep its count if the test ran again in one process.
  static int boxes;
  boxes = 0;
  MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int {
    ++boxes;
    return kIdOk;
  };
  ASSERT_EQ(AddRecord({"A", "1", "20000101", "F", "7"}), 0);
  Open(1);
  ASSERT_EQ(s_->RecordToControls(), 0);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(V(oKind).enabled);
  s_->ControlsToRecord(0, false);
  // KIND is two wide, so 7 is stored with a blank before it.
  EXPECT_EQ(Field(fKind), " 7");
}

// An invalid number falls back to the text its own object had on entry.
TEST_F(FormValuesTest, EntryTextIsKeptPerObject) {
  ASSERT_EQ(AddRecord({"A", "2.25", "20000101", "F", "1"}), 0);
  Open(1);
  ASSERT_EQ(s_->RecordToControls(), 0);
  V(oName).text = "Zeta";
  // The name is entered after its text was changed, and the bad values then go to two other
  // objects. Each of these must fall back to its own text, 2.25 or the date, and not to "Zeta".
  s_->EnterObject(oName);
  V(oAmount).text = "abc";
  V(oFound).text = "99.99.9999";
  s_->ControlsToRecord(0, false);
  EXPECT_EQ(Field(fAmount), " 2.25");
  EXPECT_EQ(Field(fFound), "20000101");
  EXPECT_EQ(Field(fName).substr(0, 4), "Zeta");
}

// Without a work area the transfer ends with one error; with a work area but still no form or
// buffer it ends with another. The stack is cleared between the calls so that the second return
// value is judged on its own.
TEST_F(FormValuesTest, TransferErrors) {
  FormSession s;
  EXPECT_EQ(s.RecordToControls(), 31030101);
  ClearErrorStack();
  s.area = area_;
  EXPECT_EQ(s.RecordToControls(), 31030301);
  ClearErrorStack();
}

// ---------------------------------------------------------------- entry points

std::set<int32_t> &g_shown = ShownErrors();
// The window hook is a plain function pointer, so what it sees is left in variables outside the
// test class.
int g_windows;
FormSession *g_last;
FormWindowMode g_lastMode;

// Runs the entry points with a window hook that returns at once. The hook counts the windows,
// copies the mode, and turns a result still at -1 into 0, the cancelled result. Error ids are
// collected when the error dialog is called, because an entry point may have emptied the stack by
// the time it returns.
class FormEntryTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    // The set is static and would otherwise carry ids over from an earlier test.
    g_shown.clear();
    g_windows = 0;
    ErrorDialogHook = RecordShownErrors;
    ShowWarningErrors = 1;
    FormWindowHook = [](FormSession &s) {
      ++g_windows;
      g_lastMode = s.mode;
      if (s.result == -1) s.result = 0;
    };
  }
};

// The three rows are no work area, a work area without a table, and an open table without records.
// ShowTableForm returns true when it fails.
TEST_F(FormEntryTest, ShowTableFormErrors) {
  WorkArea *closed = nullptr;
  ASSERT_EQ(AllocWorkArea(closed, 0), 0);
  WorkArea *empty = area_;
  const struct {
    WorkArea *area;
    int32_t id;
  } cases[] = {{nullptr, 31060101}, {closed, 31060201}, {empty, 31060401}};
  for (const auto &c : cases) {
    // Cleared for each row, so an id shown for an earlier row cannot satisfy this one.
    g_shown.clear();
    EXPECT_TRUE(ShowTableForm(c.area, 0, 0, "ALL", nullptr, true, "", nullptr, 0, 0));
    EXPECT_TRUE(g_shown.count(c.id)) << c.id;
  }
  EXPECT_EQ(g_windows, 0);  // DISPLAY on an empty table opens no window
  // With a record in the table, the failure that follows comes from the missing form file and not
  // from the empty table.
  ASSERT_EQ(AddRecord({"A"}), 0);
  area_->formFile = "MISSING.FRM";
  g_shown.clear();
  EXPECT_TRUE(ShowTableForm(area_, 0, 0, "", nullptr, false, "", nullptr, 0, 0));
  EXPECT_TRUE(g_shown.count(31060700));
  EXPECT_EQ(g_windows, 0);
}

// The scope "2" must open record 2, with its values already in the views when the window hook
// runs. The return value false means success.
TEST_F(FormEntryTest, ShowTableFormOpensTheScopeRecord) {
  ASSERT_EQ(AddRecord({"A"}), 0);
  ASSERT_EQ(AddRecord({"B"}), 0);
  static std::string name;
  FormWindowHook = [](FormSession &s) {
    ++g_windows;
    g_lastMode = s.mode;
    name = s.view[oName].text;
    // This check runs inside the hook, so the window count after the call is needed to prove that
    // it ran at all.
    EXPECT_EQ(s.record, 2);
  };
  EXPECT_FALSE(ShowTableForm(area_, 0, 0, "2", nullptr, false, "", nullptr, 0, 0));
  EXPECT_EQ(g_windows, 1);
  EXPECT_EQ(name, "B");
  EXPECT_FALSE(g_lastMode.displayOnly);
  EXPECT_TRUE(g_lastMode.writeBack);
}

// A table open read-only is shown, not edited.
TEST_F(FormEntryTest, ReadOnlyTableOpensDisplayOnly) {
  ASSERT_EQ(AddRecord({"A"}), 0);
  area_->fileMode = 0;
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  // Set back to 2, the mode given to OpenTable in SetUp, before the table is closed.
  area_->fileMode = 2;
  EXPECT_EQ(g_windows, 1);
  EXPECT_TRUE(g_lastMode.displayOnly);
  // The notice about the read-only table is shown as well, and the window opens in spite of it.
  EXPECT_TRUE(g_shown.count(31060301));
}

// Each failing row differs from a good call in one point: the work area, the file mode or the form
// file. None may open a window; the good call at the end opens one, although the table has no
// records.
TEST_F(FormEntryTest, AppendWithFormErrors) {
  WorkArea *closed = nullptr;
  ASSERT_EQ(AllocWorkArea(closed, 0), 0);
  const struct {
    WorkArea *area;
    uint8_t fileMode;
    const char *formFile;
    int32_t id;
  } cases[] = {{nullptr, 2, "", 31090101},
               {closed, 2, "", 31090201},
               {area_, 0, "", 31090301},
               {area_, 2, "MISSING.FRM", 31090500}};
  const std::string keepForm = area_->formFile;
  for (const auto &c : cases) {
    g_shown.clear();
    area_->fileMode = c.fileMode;
    // An empty name in the row stands for the fixture form, so a form name set for one row does
    // not stay for the next.
    area_->formFile = *c.formFile ? c.formFile : keepForm;
    AppendWithForm(c.area, "", nullptr, 0, 0);
    EXPECT_TRUE(g_shown.count(c.id)) << c.id;
  }
  area_->fileMode = 2;
  area_->formFile = keepForm;
  EXPECT_EQ(g_windows, 0);
  AppendWithForm(area_, "", nullptr, 0, 0);
  EXPECT_EQ(g_windows, 1);
  EXPECT_TRUE(g_lastMode.append);
}

TEST_F(FormEntryTest, EditRecordWithFormCancelledAndSaved) {
  ASSERT_EQ(AddRecord({"A", "1"}), 0);
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 1, buf.data()), 0);
  // Starts at a value that neither outcome gives, so the 0 below proves that the call has set it.
  int32_t result = 5;
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, false, true, false, 0, 0, 0,
                               nullptr),
            0);
  EXPECT_EQ(result, 0);
  // Cancelling still returns 0; it shows in the result and in this entry left on the stack.
  EXPECT_EQ(TopError(), 31080405);
  ClearErrorStack();

  // Plays a user who types a name and saves: the view is changed, transferred to the caller's
  // buffer, and the result set to 1.
  FormWindowHook = [](FormSession &s) {
    g_lastMode = s.mode;
    EXPECT_EQ(s.layout.buttonCaptions[fbSave], s.mode.query ? MsgText(293) : MsgText(227));
    s.view[oName].text = "Saved";
    s.ControlsToRecord(0, false);
    s.result = 1;
  };
  // These flags give query mode, on which the caption of the save button checked in the hook
  // depends.
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, true, false, false, 0, 0, 0,
                               nullptr),
            0);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(g_lastMode.query);  // query mode belongs to this window
  EXPECT_FALSE(ErrorPending());
  std::string t;
  // The new name is looked for in the caller's buffer, where the transfer put it.
  ASSERT_EQ(GetFieldText(area_, buf.data(), fName, t, 255), 0);
  EXPECT_EQ(t.substr(0, 5), "Saved");

  // A form that cannot be loaded is reported by the return value itself, unlike cancelling.
  area_->formFile = "MISSING.FRM";
  EXPECT_EQ(EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, false, true, false, 0, 0, 0,
                               nullptr),
            31080100);
  ClearErrorStack();
}

TEST_F(FormEntryTest, BreadcrumbPushedWhileTheWindowIsOpen) {
  ASSERT_EQ(AddRecord({"A"}), 0);
  BreadCrumb = true;
  static int depth;
  // The depth must be taken inside the hook, because the entry is gone again once the call
  // returns.
  FormWindowHook = [](FormSession &s) { depth = BreadcrumbDepth(); };
  ShowTableForm(area_, 0, 0, "ALL", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(BreadcrumbDepth(), 0);
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength), ' ');
  int32_t result = 0;
  EditRecordWithForm(area_, buf.data(), nullptr, "", result, 1, true, false, true, false, false, 0, 0, 0, nullptr);
  EXPECT_EQ(depth, 0);  // not in query mode
  ClearErrorStack();
}

}  // namespace

namespace {

// The picture description goes to "ImageInfo"; a failed assignment takes back only its own
// errors, so an earlier pending error survives it.
class FormPictureTest : public FormWindowTest {
 protected:
  // Builds by hand what reading a form file would give for one graphic field: the field object,
  // and from kFirstGraphSlot on its button, bevel and image. The hook stands in for loading the
  // picture and makes a description from the file name and the image's slot number.
  void SetUp() override {
    FormWindowTest::SetUp();
    FormPictureHook = [](FormSession &, int image, const std::string &file, std::string &info) {
      info = file + " 640 x 480 (" + std::to_string(image) + ")";
      return true;
    };
    form_ = new FormDef();
    FormObject &g = form_->Obj(1);
    g.ObjType = fotGraphField;
    g.FieldNo = fName;
    g.Page = 1;
    g.Width = 300;
    g.Height = 200;
    g.LinkedObject = kFirstGraphSlot;
    form_->Obj(kFirstGraphSlot).ObjType = fotGraphButton;
    form_->Obj(kFirstGraphSlot + 1).ObjType = fotBevel;
    form_->Obj(kFirstGraphSlot + 2).ObjType = fotImage;
    ASSERT_EQ(BuildFormLayout(form_, area_, {}, 1024, 768, 0, 0, nullptr, s_.layout), 0);
    buffer_.assign(static_cast<size_t>(area_->recordLength), ' ');
    ASSERT_EQ(PutFieldText(area_, buffer_.data(), fName, "BIRD.JPG", 255), 0);
    s_.area = area_;
    // The session only borrows the form and the buffer; the form is freed in TearDown through
    // form_.
    s_.form = form_;
    s_.buffer = buffer_.data();
  }
  void TearDown() override {
    FreeFormDef(form_);
    FormWindowTest::TearDown();
  }
  FormDef *form_ = nullptr;
  FormSession s_;
  std::vector<uint8_t> buffer_;
};

// ImageInfo is not defined in this test, so assigning the description fails. The first pass starts
// with an error pending, which must stay on top with its text; the second starts with an empty
// stack, which must be empty again afterwards.
TEST_F(FormPictureTest, FailedImageInfoKeepsOtherPendingErrors) {
  PushErr(31031100, 0, "earlier");
  EXPECT_EQ(s_.RecordToControls(), 0);
  ASSERT_TRUE(ErrorPending());
  EXPECT_EQ(TopError(), 31031100);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "earlier");
  ClearErrorStack();
  EXPECT_EQ(s_.RecordToControls(), 0);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(FormPictureTest, ImageInfoTakesTheDescription) {
  ASSERT_EQ(DefineSymbol(nullptr, "ImageInfo", "C", 0, kOwnerFormRuntime), 0);
  EXPECT_EQ(s_.RecordToControls(), 0);
  std::string t;
  // Asked for in capitals, although defined in mixed case. The number in brackets proves that the
  // hook was given the image's slot and not the field object.
  ASSERT_EQ(EvaluateTextOnce(nullptr, nullptr, "IMAGEINFO", t, 255), 0);
  EXPECT_EQ(t, "BIRD.JPG 640 x 480 (" + std::to_string(kFirstGraphSlot + 2) + ")");
}

}  // namespace
